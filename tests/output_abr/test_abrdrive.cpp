// The statement commands of the main window through the acceptance driver, on a copy of the shipped
// data with its templates: the statement of every resident of house 997 and the certificate as PDF,
// the check of the percent shares before the dialog, the certificate without a statement.

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "tests/support/DriveOrdner.h"
#include "tests/support/TestDb.h"
#include "tests/support/Warten.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AbrDrive : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen(true)); }

    // Exit code and standard output of the driver.
    std::pair<int, QString> drive(const QStringList& schritte) {
        const testsupport::DriveLauf l = TDriveOrdner::drive(schritte);
        if (l.rc != 0) ADD_FAILURE() << l.err.toStdString();
        return {l.rc, l.out.join('\n')};
    }

    static int pdfa(const QString& pdf) {
        QProcess p;
        p.start("bash", {TARVION_SOURCE_DIR "/tools/check-pdfa1b.sh", pdf});
        p.waitForFinished(testsupport::kWarteGrenzeMs);
        return p.exitCode();
    }
    // The text of a PDF, blanks and line breaks folded to one blank.
    static QString text(const QString& pdf) {
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        p.waitForFinished(testsupport::kWarteGrenzeMs);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
};

// Every resident of house 997 chosen: one statement each with name, street, cost lines and result;
// then the certificate with the household-service parts.
TEST_F(AbrDrive, StatementOfEveryResidentAndTheCertificate) {
    const QString s = root.path() + "/s.pdf", c = root.path() + "/c.pdf";
    const auto [rc, out] = drive({"command", "Abrechnung/Abrechnung erstellen", "click", "IncAllBtn", "click",
                                  "OKBtn", "export", s, "close", "command",
                                  "Abrechnung/§35a - Haushaltsnahe Dienstleistungen erstellen", "export", c});
    ASSERT_EQ(rc, 0) << out.toStdString();
    EXPECT_EQ(pdfa(s), 0);
    EXPECT_EQ(pdfa(c), 0);
    const QString t = text(s);
    EXPECT_EQ(t.count("Veilchenstr. 10, 80200 München"), 6);
    // The letter texts of the house whole, though longer than a text line of the statement.
    EXPECT_EQ(
        t.count("Umlageschlüsseln auf die Wohnungen verteilt; Ihre Vorauszahlungen sind berücksichtigt."), 6);
    EXPECT_EQ(t.count("Für Rückfragen stehen wir Ihnen gern zur Verfügung."), 4);
    EXPECT_EQ(t.count("Die Belege können Sie nach Terminabsprache in unserem Büro einsehen."), 2);
    // Name and result of every resident, worked out by hand for 2025.
    const char* ergebnis[][2] = {{"Thomas und Anna Becker", "Guthaben 56,85 €"},
                                 {"Elisabeth Wagner", "Guthaben 71,92 €"},
                                 {"Lea Schulz", "Guthaben 30,24 €"},
                                 {"Jonas Hoffmann", "Nachzahlung 29,77 €"},
                                 {"Murat Yilmaz", "Guthaben 23,47 €"},
                                 {"Sabine und Peter Neumann", "Nachzahlung 116,24 €"}};
    int iVon = 0;
    for (auto& e : ergebnis) {
        const int iName = t.indexOf(QString::fromUtf8(e[0]), iVon);
        ASSERT_GE(iName, 0) << e[0];
        const int iErg = t.indexOf(QString::fromUtf8(e[1]), iName);
        EXPECT_GT(iErg, iName) << e[1];
        iVon = iErg;
    }
    // The cost lines of Thomas and Anna Becker, each with the house's total cost first (68.50 of 320 m², 1 of
    // 5 units, 1095 of 4137 person-days, 118 of 440 m³, 21.40 %): 840.00 → 179.81, 1380.00 → 276.00, 1126.80
    // → 298.25, 186.00 → 37.20, 412.50 → 88.30, 1285.40 → 275.16, 164.20 → 35.15, 2364.60 → 634.14, 1024.00 →
    // 219.14; together 2043.15.
    const QString becker = t.mid(t.indexOf("Thomas und Anna Becker"),
                                 t.indexOf("Elisabeth Wagner") - t.indexOf("Thomas und Anna Becker"));
    for (const char* z :
         {"Gartenarbeiten 840,00 Wohnfläche 320,00 m² 68,50 365 179,81",
          "Hausreinigung 1.380,00 Wohneinheiten 5,00 Einh. 1,00 365 276,00",
          "Müllbeseitigung 1.126,80 Personentage 4.137,00 PxT 1.095,00 365 298,25",
          "Schornsteinfeger 186,00 Wohneinheiten 5,00 Einh. 1,00 365 37,20",
          "Allgemeinstrom 412,50 Wohnfläche 320,00 m² 68,50 365 88,30",
          "Gebäudeversicherung 1.285,40 Wohnfläche 320,00 m² 68,50 365 275,16",
          "Haftpflichtversicherung 164,20 Wohnfläche 320,00 m² 68,50 365 35,15",
          "Wasser/Abwasser 2.364,60 Verbrauch 440,00 m³ 118,00 365 634,14",
          "Grundsteuer 1.024,00 Prozent 100,00 % 21,40 365 219,14", "Ihre Kosten: 2.043,15 €"})
        EXPECT_TRUE(becker.contains(QString::fromUtf8(z))) << z;
    // Certificate: labour shares of 620.00 × 68.5 / 320 = 132.72, 1380.00 / 5 = 276.00, 112.00 / 5 = 22.40.
    const QString h = text(c);
    EXPECT_TRUE(h.contains("Gartenarbeiten Wohnfläche 840,00 620,00 132,72")) << h.left(3000).toStdString();
    EXPECT_TRUE(h.contains("Summe Ihres Anteils 431,12 €"));
}

// The dialog worked by keys: the statement date typed with dots (the field moves on to the next part after
// two digits, and the dot typed then stays in that part), every resident chosen and the run started with
// the space bar. Each statement carries the typed
// date and the results worked out by hand for 2025 (as above).
TEST_F(AbrDrive, DialogWorkedByKeysStatesTheTypedDate) {
    const QString s = root.path() + "/s.pdf";
    const auto [rc, out] = drive({"command", "Abrechnung/Abrechnung erstellen", "type", "HeuteMEdit", "03.11.2026",
                                  "key", "IncAllBtn", "Space", "key", "OKBtn", "Space", "export", s});
    ASSERT_EQ(rc, 0) << out.toStdString();
    const QString t = text(s);
    EXPECT_EQ(t.count("Datum: 03.11.2026"), 6) << t.left(2000).toStdString();
    EXPECT_EQ(t.count(QDate::currentDate().toString("dd.MM.yyyy")), 0);
    for (const char* e : {"Guthaben 56,85 €", "Guthaben 71,92 €", "Guthaben 30,24 €", "Nachzahlung 29,77 €",
                          "Guthaben 23,47 €", "Nachzahlung 116,24 €"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(e))) << e;
}

// The statement made twice by keys, the garden costs raised from 840.00 to 940.00 in between: the second
// run writes its lines over the first's and shows the new figures, worked out by hand for the Beckers
// (68.50 of 320.00 m²): 840.00 → 179.81, 940.00 × 68.5 / 320 = 201.22; their costs 2,043.15 + 21.41 =
// 2,064.56 against 2,100.00 paid, so the credit falls from 56.85 to 35.44. No statement twice.
TEST_F(AbrDrive, SecondRunByKeysShowsTheChangedCosts) {
    const QString s1 = root.path() + "/s1.pdf", s2 = root.path() + "/s2.pdf";
    const auto lauf = [this](const QString& sDatum, const QString& sPdf) {
        return drive({"command", "Abrechnung/Abrechnung erstellen", "type", "HeuteMEdit", sDatum, "key",
                      "IncAllBtn", "Space", "key", "OKBtn", "Space", "export", sPdf});
    };
    const auto [rc1, out1] = lauf("03.11.2026", s1);
    ASSERT_EQ(rc1, 0) << out1.toStdString();
    // The year's garden costs of the house's data; the dialog's booking step books them anew.
    exec("update KONTEN set KWBRUTTOALT = 940.00 where ONR = 997 and KNR = 40000");
    const auto [rc2, out2] = lauf("04.11.2026", s2);
    ASSERT_EQ(rc2, 0) << out2.toStdString();
    const QString t1 = text(s1), t2 = text(s2);
    EXPECT_TRUE(t1.contains(QString::fromUtf8("Gartenarbeiten 840,00 Wohnfläche 320,00 m² 68,50 365 179,81")));
    EXPECT_TRUE(t1.contains(QString::fromUtf8("Guthaben 56,85 €")));
    EXPECT_EQ(t2.count("Datum: 04.11.2026"), 6) << t2.left(2000).toStdString();
    EXPECT_TRUE(t2.contains(QString::fromUtf8("Gartenarbeiten 940,00 Wohnfläche 320,00 m² 68,50 365 201,22")))
        << t2.left(3000).toStdString();
    EXPECT_FALSE(t2.contains("Gartenarbeiten 840,00"));
    EXPECT_TRUE(t2.contains(QString::fromUtf8("Guthaben 35,44 €")));
    EXPECT_EQ(t2.count("Thomas und Anna Becker"), t1.count("Thomas und Anna Becker"));
    EXPECT_EQ(t2.count("Gartenarbeiten"), t1.count("Gartenarbeiten"));
}

// Percent shares of key 6 adding up to 99.5: the warning shows the unit accounts' sum as "0" (100),
// then the dialog opens. The certificate before any statement says so and opens no dialog.
TEST_F(AbrDrive, PercentWarningAndCertificateWithoutStatement) {
    exec("update ANTEILE set S6 = 22.80 where ONR = 997 and KNR = 100500");
    const auto [rc, out] = drive({"command", "Abrechnung/§35a - Haushaltsnahe Dienstleistungen erstellen",
                                  "command", "Abrechnung/Abrechnung erstellen", "click", "BtnCancel"});
    ASSERT_EQ(rc, 0) << out.toStdString();
    const int iHD = out.indexOf("MSG: Information: Bitte zuerst \"1. Nebenkostenabrechnung\" durchführen. "
                                "Bescheinigung kann nicht erstellt werden.");
    const int iProzent =
        out.indexOf("MSG: Information: Bitte überprüfen Sie die Prozente der Wohnungen. Die Summe "
                    "der Prozent-Angabe darf nicht weniger als 100 % betragen. (100%)");
    const int iDialog = out.indexOf("WINDOW: Abrechnung");
    EXPECT_GE(iHD, 0) << out.toStdString();
    EXPECT_GT(iProzent, iHD) << out.toStdString();
    EXPECT_GT(iDialog, iProzent) << out.toStdString();
}

} // namespace
