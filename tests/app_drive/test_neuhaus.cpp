// A small house typed into the windows once (house, landlord, costs, two tenants); each test works on a
// copy of its databases through the windows as a user does and checks the stored rows or the PDF.

#include "tests/support/DriveOrdner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using Lauf = testsupport::DriveLauf;

// The typed-in house "Birkenhof" (number 1), living area 60 + 40 = 100 m²:
//   Gartenarbeiten 1234.56 by living area, its labour share for the certificate 400.00;
//   Hausreinigung 300.00 by units.
class NeuHaus : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override {
        const QString vorlage = Vorlage();
        ASSERT_FALSE(vorlage.isEmpty());
        ASSERT_TRUE(root.isValid());
        daten = root.path() + "/daten";
        home = root.path() + "/home";
        runtime = root.path() + "/run";
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_EQ(QProcess::execute("cp", {"-a", vorlage + "/daten", daten}), 0);
        ASSERT_EQ(QProcess::execute("cp", {"-a", vorlage + "/home", home}), 0);
    }

    static QString text(const Lauf& l) { return l.err + "\n" + l.out.join('\n'); }
    static QStringList meldungen(const Lauf& l) {
        QStringList m;
        for (const QString& z : l.out)
            if (z.startsWith("MSG: ")) m << z;
        return m;
    }

private:
    // The typed-in house of this build: typed once, kept in the build folder for every test process.
    static QString Vorlage() {
        // Stamped with the program, the databases and the templates it was typed with.
        qint64 stempel = 0;
        QFileInfoList dateien = QDir(TARVION_BUILD_DIR "/Daten/SKRIPTE").entryInfoList(QDir::Files);
        dateien << QFileInfo(TARVION_BUILD_DIR "/tarvion-drive")
                << QFileInfo(testsupport::BuiltDatabase("TARVION.FDB"))
                << QFileInfo(testsupport::BuiltDatabase("BERICHTE.FDB"));
        for (const QFileInfo& f : dateien)
            stempel = std::max(stempel, f.lastModified().toMSecsSinceEpoch());
        const QString basis = TARVION_BUILD_DIR "/tests/neuhaus";
        const QString ordner = basis + "/" + QString::number(stempel);
        if (QFileInfo::exists(ordner + "/fertig")) return ordner;
        if (!QDir().mkpath(basis)) return {};
        QLockFile sperre(basis + "/lock");
        sperre.setStaleLockTime(0);
        if (!sperre.lock()) return {};
        if (QFileInfo::exists(ordner + "/fertig")) return ordner;
        for (const QString& alt : QDir(basis).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(basis + "/" + alt).removeRecursively();
        testsupport::TDriveOrdner t;
        if (!t.Anlegen(true)) return {};
        const Lauf l = t.drive(Eintippen(), {"OK", "Ja"});
        EXPECT_EQ(l.rc, 0) << text(l).toStdString();
        if (l.rc != 0 || t.scalar("select count(*) from WOHNUNG where ONR = 1").toInt() != 2) return {};
        if (!QDir().mkpath(ordner) || QProcess::execute("cp", {"-a", t.daten, t.home, ordner}) != 0)
            return {};
        QFile f(ordner + "/fertig");
        if (!f.open(QIODevice::WriteOnly)) return {};
        return ordner;
    }

    static QStringList Eintippen() {
        const QStringList antwortet = {"command", "Hilfe / Service/Info"};
        auto mieter = [](const QString& nr, const QString& name, const QString& brief, const QString& lage,
                         const QString& flaeche, const QString& vz) {
            return QStringList{"command",
                               "Mieter/Neu",
                               "type",
                               "DBEditMIETERNR",
                               nr,
                               "type",
                               "DBEditBVNAME",
                               name,
                               "type",
                               "DBEditBBRIEFANREDE_BK",
                               brief,
                               "type",
                               "DBEditEBEZ",
                               lage,
                               "type",
                               "DBEditS3",
                               flaeche,
                               "type",
                               "DBEditZ3",
                               vz,
                               "click",
                               "OKCloseBtn"};
        };
        QStringList s = {"command", "Objektdaten/Neu", "type", "DBEditOBEZ", "Birkenhof", "type",
                         "DBEditOSTRASSE", "Birkenweg 4", "type", "DBEditOPLZORT", "04109 Leipzig", "type",
                         "DBEditBKVON", "01.01.2025", "type", "DBEditBKBIS", "31.12.2025",
                         // a landlord of its own, without fax number
                         "click", "VerwAuswahlBitBtn", "type", "DBEditVERWNAME", "Jana Birke", "type",
                         "DBEditVERWSTR", "Eichenstr. 9", "type", "DBEditVERWORT", "04109 Leipzig", "type",
                         "DBEditVERWTEL", "0341 123456", "click", "OKBtn", "cell", "cxGrid1",
                         "Gartenarbeiten", "Kosten=1234,56", "cell", "cxGrid1", "Hausreinigung", "Kosten=300",
                         "cell", "cxGrid1", "Hausreinigung", "Verteilerschlüssel=Wohneinheiten", "click",
                         "KostenHDBtn", "cell", "cxGrid1", "Gartenarbeiten", "Kosten HD=400", "click",
                         "OKBtn", "close", "click", "OKCloseBtn"};
        s << antwortet
          << mieter("1", "Peter und Maria Schäfer", "Sehr geehrte Familie Schäfer,", "OG links", "60", "600")
          << antwortet
          << mieter("2", "Elisabeth Wagner", "Sehr geehrte Frau Wagner,", "EG rechts", "40", "480")
          << antwortet;
        return s;
    }
};

// The "Texte" tab: the information text shows the one the new house took from the sample house (a
// blank and "ok" typed at its end), the note is typed; both are stored.
TEST_F(NeuHaus, TextsTabShowsAndStoresBothMemos) {
    const QString muster = scalar("select WIPLABSCHLTEXT from OBJEKTE where ONR = 997").toString();
    ASSERT_FALSE(muster.isEmpty());
    const Lauf l =
        drive({"command", "Objektdaten/Bearbeiten", "key", "DBMemoWIPLABSCHLTEXT", "Ctrl+End", "Space", "O",
               "K", "type", "DBMemoABRNOTIZ", "Schlüssel bei Frau Wagner", "click", "OKCloseBtn"});
    ASSERT_EQ(l.rc, 0) << text(l).toStdString();
    EXPECT_TRUE(meldungen(l).filter("Fehler").isEmpty()) << text(l).toStdString();
    EXPECT_EQ(scalar("select WIPLABSCHLTEXT from OBJEKTE where ONR = 1").toString(), muster + " ok");
    EXPECT_EQ(scalar("select ABRNOTIZ from OBJEKTE where ONR = 1").toString(), "Schlüssel bei Frau Wagner");
}

// "Kosten HD": an amount saved there is rolled back with the house dialog's "Abbruch" and stored with
// its save; the dialog shows the sum of each half and the total with the thousands separator.
TEST_F(NeuHaus, HouseholdServiceAmountsFollowTheHouseDialog) {
    const QString kust = "select KUST from KONTEN k where ONR = 1 and KBEZ = 'Gartenarbeiten'";
    const struct {
        const char* knopf;
        const char* kust;
    } faelle[] = {{"CancelBtn", "400"}, {"OKCloseBtn", "1500.5"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.knopf);
        const Lauf l = drive({"command", "Objektdaten/Bearbeiten", "click", "KostenHDBtn", "cell", "cxGrid1",
                              "Gartenarbeiten", "Kosten HD=1500,50", "click", "OKBtn", "show", "FooterHD1",
                              "show", "FooterHD2", "show", "EditSummeKosten", "close", "click", f.knopf});
        ASSERT_EQ(l.rc, 0) << text(l).toStdString();
        EXPECT_EQ(scalar(kust).toString(), f.kust);
        // Left half 1500.50 (the only amount), right half none.
        EXPECT_TRUE(l.out.contains("SHOW: FooterHD1: Summe Kosten HD: 1.500,50 €")) << text(l).toStdString();
        EXPECT_TRUE(l.out.contains("SHOW: FooterHD2: Summe Kosten HD: 0,00 €")) << text(l).toStdString();
        EXPECT_TRUE(l.out.contains("SHOW: EditSummeKosten: 1.500,50 €")) << text(l).toStdString();
    }
}

// The house dialog's cost grid: amounts with the thousands separator as the reports print them,
// the cost-type names whole; the sum 1234.56 + 300.00 = 1534.56.
TEST_F(NeuHaus, CostGridShowsAmountsWithThousandsSeparator) {
    const Lauf l = drive({"command", "Objektdaten/Bearbeiten", "show", "cxGrid1", "show", "EditSummeKosten",
                          "click", "CancelBtn"});
    ASSERT_EQ(l.rc, 0) << text(l).toStdString();
    EXPECT_TRUE(l.out.contains("SHOW: cxGrid1: Gartenarbeiten | 1.234,56 € | Wohnfläche"))
        << text(l).toStdString();
    EXPECT_TRUE(l.out.contains("SHOW: cxGrid1: Hausreinigung | 300,00 € | Wohneinheiten"))
        << text(l).toStdString();
    EXPECT_TRUE(l.out.contains("SHOW: EditSummeKosten: 1.534,56 €")) << text(l).toStdString();
}

// Right after the tenants were entered no unit is current: the meter sheet says so and prints nothing;
// with a tenant chosen it is that unit's sheet.
TEST_F(NeuHaus, MeterSheetWithoutCurrentUnitSaysSo) {
    const QString pdf = root.path() + "/bogen.pdf";
    const Lauf ohne = drive({"command", "Mieter/Zählerauswertungsbogen"});
    ASSERT_EQ(ohne.rc, 0) << text(ohne).toStdString();
    EXPECT_TRUE(ohne.out.contains("MSG: Information: Bitte wählen Sie zuerst in der Mieterliste den Mieter "
                                  "aus, dessen Zählerauswertungsbogen gedruckt werden soll."))
        << text(ohne).toStdString();
    EXPECT_FALSE(ohne.out.contains("WINDOW: Vorschau")) << text(ohne).toStdString();

    const Lauf mit = drive({"command", "Mieter", "choose", "cxGridDBTableViewMieter", "2", "command",
                            "Mieter/Zählerauswertungsbogen", "export", pdf, "close"});
    ASSERT_EQ(mit.rc, 0) << text(mit).toStdString();
    const QString t = testsupport::PdfZeilen(pdf);
    EXPECT_TRUE(t.contains("Wagner")) << t.toStdString();
    EXPECT_FALSE(t.contains("Schäfer")) << t.toStdString();
}

// The house data sheet of the typed-in house: no stored living area, so the units' 60 + 40 = 100 m².
TEST_F(NeuHaus, HouseDataSheetShowsTheUnitsLivingArea) {
    ASSERT_TRUE(scalar("select OFLAECHE from OBJEKTE where ONR = 1").isNull());
    const QString pdf = root.path() + "/objekt.pdf";
    const Lauf l = drive({"command", "Objektdaten/Objektdaten Ausdruck", "export", pdf, "close"});
    ASSERT_EQ(l.rc, 0) << text(l).toStdString();
    const QString t = testsupport::PdfZeilen(pdf);
    EXPECT_TRUE(t.split('\n').contains("Wohnfläche 100,00 m²")) << t.toStdString();
}

// The results list prints names and units whole. Year 2025, 365 days, both tenants the whole year:
//   Schäfer (60 m²): 1234.56 × 60/100 = 740.736 → 740.74; 300.00 / 2 = 150.00; costs 890.74;
//                    advance payments 600.00, result 600.00 − 890.74 = −290.74
//   Wagner (40 m²):  1234.56 × 40/100 = 493.824 → 493.82; 150.00; costs 643.82;
//                    advance payments 480.00, result −163.82
//   arrears 290.74 + 163.82 = 454.56, no credits.
TEST_F(NeuHaus, ResultsListPrintsNamesAndUnitsWhole) {
    const QString pdf = root.path() + "/ergebnisse.pdf";
    const Lauf l =
        drive({"command", "Abrechnung/Abrechnung erstellen", "click", "IncAllBtn", "click", "OKBtn", "close",
               "command", "Abrechnung/Liste der Abrechnungsergebnisse", "export", pdf, "close"});
    ASSERT_EQ(l.rc, 0) << text(l).toStdString();
    const QString t = testsupport::PdfZeilen(pdf);
    const QStringList zeilen = t.split('\n');
    auto zeile = [&](const QString& teil) {
        for (const QString& z : zeilen)
            if (z.contains(teil)) return z;
        return QString();
    };
    EXPECT_TRUE(zeile("Peter und Maria Schäfer OG links").endsWith("890,74 600,00 -290,74"))
        << t.toStdString();
    EXPECT_TRUE(zeile("Elisabeth Wagner EG rechts").endsWith("643,82 480,00 -163,82")) << t.toStdString();
    EXPECT_TRUE(zeile("Summe der Nachzahlungen").endsWith("454,56 €")) << t.toStdString();
    EXPECT_TRUE(zeile("Summe der Guthaben").endsWith("0,00 €")) << t.toStdString();
}

// A balance account made in the house dialog's list: the footer counts every row shown, also the new one.
TEST_F(NeuHaus, BalanceAccountsFooterCountsTheRowsShown) {
    const int vorher = scalar("select count(*) from BANKEN where ART = 0").toInt();
    const Lauf l = drive({"command",
                          "Objektdaten/Bearbeiten",
                          "click",
                          "cxButton1",
                          "show",
                          "dxStatusBar1",
                          "click",
                          "NeuBitBtn",
                          "type",
                          "DBEditKURZBEZ",
                          "Giro",
                          "type",
                          "DBEditBEZEICHNUNG",
                          "Sparkasse Leipzig",
                          "type",
                          "DBEditINHABER",
                          "Jana Birke",
                          "type",
                          "DBEditIBAN",
                          "DE02120300000000202051",
                          "click",
                          "OKBtn",
                          "show",
                          "dxStatusBar1",
                          "show",
                          "cxGridBankList",
                          "click",
                          "OKBtn",
                          "click",
                          "OKCloseBtn"});
    ASSERT_EQ(l.rc, 0) << text(l).toStdString();
    EXPECT_EQ(scalar("select count(*) from BANKEN where ART = 0").toInt(), vorher + 1);
    EXPECT_TRUE(l.out.contains(QString("SHOW: dxStatusBar1:  %1 Bestandskonten").arg(vorher)))
        << text(l).toStdString();
    EXPECT_TRUE(l.out.contains(QString("SHOW: dxStatusBar1:  %1 Bestandskonten").arg(vorher + 1)))
        << text(l).toStdString();
    EXPECT_EQ(l.out.filter("SHOW: cxGridBankList: ").size(), vorher + 1) << text(l).toStdString();
}

} // namespace
