// A key whose house total is 0 (every living area of house 997 is 0) through the main window's
// statement command (acceptance driver): before the run goes on, the accounts on that key are named
// with their amounts; going on makes the statement as before and the list of the statement results
// shows the sum that nobody was charged; not going on stores nothing of the run.

#include "tests/support/DriveOrdner.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

class AbrNullSchluessel : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    // The first start tells which templates it took over (answered "OK"), then comes the question.
    void SetUp() override {
        ASSERT_TRUE(Anlegen(true));
        exec("update ANTEILE set S3 = 0 where ONR = 997");
    }

    testsupport::DriveLauf lauf(const QStringList& schritte, const QStringList& antworten) {
        const testsupport::DriveLauf l = drive(schritte, antworten);
        EXPECT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
        return l;
    }

    static QString frage(const testsupport::DriveLauf& l) {
        for (const QString& z : l.out)
            if (z.contains("Summe des Umlageschlüssels ist 0")) return z;
        return {};
    }

    int zeilen(const char* tabelle) const {
        return scalar(QString("select count(*) from %1 where ONR = 997").arg(tabelle)).toInt();
    }
};

// The four accounts on key 3 (Wohnfläche) with the costs of 2025 of the house's data: 840.00 + 412.50 +
// 1285.40 + 164.20 = 2702.10 charged to nobody.
TEST_F(AbrNullSchluessel, AccountsOnAKeyWithoutSharesAreNamedAndTheirSumIsInTheResultsList) {
    const QString s = root.path() + "/s.pdf", liste = root.path() + "/liste.pdf";
    const auto l =
        lauf({"command", "Abrechnung/Abrechnung erstellen", "click", "IncAllBtn", "click", "OKBtn", "export",
              s, "close", "command", "Abrechnung/Liste der Abrechnungsergebnisse", "export", liste, "close"},
             {"OK", "Ja"});
    const QString f = frage(l);
    ASSERT_FALSE(f.isEmpty()) << l.out.join('\n').toStdString();
    int iVon = 0;
    for (const char* z :
         {"40000 Gartenarbeiten (Wohnfläche): 840,00 €", "40015 Allgemeinstrom (Wohnfläche): 412,50 €",
          "40016 Gebäudeversicherung (Wohnfläche): 1.285,40 €",
          "40017 Haftpflichtversicherung (Wohnfläche): 164,20 €", "Nicht verteilt: 2.702,10 €",
          "Möchten Sie die Abrechnung trotzdem erstellen?"}) {
        const int i = f.indexOf(QString::fromUtf8(z), iVon);
        EXPECT_GE(i, iVon) << z << "\n" << f.toStdString();
        iVon = std::max(i, iVon);
    }
    // The other cost accounts are not named.
    EXPECT_FALSE(f.contains("Hausreinigung")) << f.toStdString();
    // The statement as before without the four lines: the Beckers' costs 2043.15 - (179.81 + 88.30 +
    // 275.16 + 35.15) = 1464.73 against 2100.00 paid, a credit of 635.27.
    const QString t = testsupport::PdfZeilen(s);
    EXPECT_TRUE(t.contains(QString::fromUtf8("Ihre Kosten: 1.464,73 €"))) << t.left(3000).toStdString();
    EXPECT_TRUE(t.contains(QString::fromUtf8("Guthaben 635,27 €")));
    EXPECT_EQ(zeilen("NKNICHTVERTEILT"), 4);
    EXPECT_TRUE(testsupport::PdfZeilen(liste).contains(
        QString::fromUtf8("Nicht verteilte Kosten (Umlageschlüssel ohne Anteile): 2.702,10 €")));
}

TEST_F(AbrNullSchluessel, NotGoingOnStoresNothingOfTheRun) {
    const char* tabellen[] = {"NKMASTER", "NKDETAIL", "NKGUTNA", "NKNICHTVERTEILT"};
    QList<int> vorher;
    for (const char* t : tabellen)
        vorher << zeilen(t);
    const auto l =
        lauf({"command", "Abrechnung/Abrechnung erstellen", "click", "IncAllBtn", "click", "OKBtn"},
             {"OK", "Nein"});
    EXPECT_FALSE(frage(l).isEmpty()) << l.out.join('\n').toStdString();
    QList<int> nachher;
    for (const char* t : tabellen)
        nachher << zeilen(t);
    EXPECT_EQ(nachher, vorher);
    EXPECT_EQ(nachher.last(), 0);
}

} // namespace
