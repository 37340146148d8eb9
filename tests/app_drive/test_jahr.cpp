// A landlord's year from a database without own houses, typed into the windows as a user does: the
// house with its own landlord and costs, four flats (one tenant change on 01.07., one vacancy), the
// advance payments of each tenancy, the statement, the certificate, a letter, a backup and its restore.
// After each part the program still answers a command.

#include "tests/support/DriveOrdner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using Lauf = testsupport::DriveLauf;

class JahrTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen(true)); }

    // The statement of one recipient: from its account line to the next one's.
    static QString brief(const QString& text, const QString& konto, const QString& naechstes = {}) {
        const qsizetype a = text.indexOf(konto);
        if (a < 0) return {};
        const qsizetype b = naechstes.isEmpty() ? -1 : text.indexOf(naechstes, a);
        return b < 0 ? text.mid(a) : text.mid(a, b - a);
    }
};

// The year 2025, 365 days; living area 60 + 40 + 50 + 50 = 200 m², four units.
//   Gartenarbeiten 2000.00 by living area, Hausreinigung 800.00 by units:
//   Schmidt (EG links, 60 m², whole year):  2000 × 60/200 = 600.00;           800/4 = 200.00
//   Meier (EG rechts, 40 m², 01.01.–30.06., 181 days):
//                                           2000 × 40/200 × 181/365 = 198.356… → 198.36;
//                                           200 × 181/365 = 99.178… → 99.18;   together 297.54
//   Wolf (EG rechts, 01.07.–31.12., 184 days):
//                                           400 × 184/365 = 201.643… → 201.64;
//                                           200 × 184/365 = 100.821… → 100.82; together 302.46
//   vacancy (OG links, 50 m²):              500.00 + 200.00 = 700.00
//   Berg (OG rechts, 50 m²):                500.00 + 200.00 = 700.00
// Advance payments for each tenancy's period: Schmidt 12 × 120 = 1440.00, Meier 6 × 95 = 570.00,
// Wolf 6 × 110 = 660.00, Berg 12 × 50 = 600.00. Results: Schmidt 1440.00 − 800.00 = 640.00 credit;
// Meier 570.00 − 297.54 = 272.46 credit; Wolf 660.00 − 302.46 = 357.54 credit; Berg 700.00 − 600.00 =
// 100.00 to pay.
TEST_F(JahrTest, AYearTypedIntoTheWindowsEndsInTheFiguresWorkedOutByHand) {
    const QString s = root.path() + "/s.pdf", c = root.path() + "/c.pdf";
    const QStringList antwortet = {"command", "Hilfe / Service/Info"};
    auto mieter = [](const QString& nr, const QString& anrede, const QString& name, const QString& brief,
                     const QString& lage, const QString& flaeche, const QString& vz) {
        return QStringList{"type",
                           "DBEditMIETERNR",
                           nr,
                           "type",
                           "cxDBTextEdit14",
                           anrede,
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
                           vz};
    };
    QStringList schritte = {
        "command", "Objektdaten/Neu", "type", "DBEditOBEZ", "Ahornhof", "type", "DBEditOSTRASSE",
        "Ahornweg 7", "type", "DBEditOPLZORT", "50667 Köln", "type", "DBEditBKVON", "01.01.2025", "type",
        "DBEditBKBIS", "31.12.2025",
        // the landlord of this house, with the company the letterhead prints
        "click", "VerwAuswahlBitBtn", "type", "DBEditVERWNAME", "Petra Ahorn", "type", "DBEditVERWFIRMA",
        "Hausverwaltung Ahorn GmbH", "type", "DBEditVERWSTR", "Ulmenstr. 2", "type", "DBEditVERWORT",
        "50668 Köln", "type", "DBEditVERWTEL", "0221 998877", "click", "OKBtn",
        // costs on the house's cost grid
        "cell", "cxGrid1", "Gartenarbeiten", "Kosten=2000", "cell", "cxGrid1", "Hausreinigung", "Kosten=800",
        "cell", "cxGrid1", "Hausreinigung", "Verteilerschlüssel=Wohneinheiten",
        // the labour share of the garden work for the certificate
        "click", "KostenHDBtn", "cell", "cxGrid1", "Gartenarbeiten", "Kosten HD=1500", "click", "OKBtn",
        "close", "click", "OKCloseBtn"};
    schritte << antwortet;
    schritte << QStringList{"command", "Mieter/Neu"}
             << mieter("1", "Frau", "Anna Schmidt", "Sehr geehrte Frau Schmidt,", "EG links", "60", "1440")
             << QStringList{"click", "OKCloseBtn"} << antwortet;
    // Meier moves out on 30.06.; the Wolfs move in on 01.07.
    schritte << QStringList{"command", "Mieter/Neu"}
             << mieter("2", "Herrn", "Karl Meier", "Sehr geehrter Herr Meier,", "EG rechts", "40", "570")
             << QStringList{"type", "DBEditVENDE", "30.06.2025", "click", "OKBtn", "click", "MieterNeuBtn"}
             << QStringList{"type",
                            "DBEditMIETERNR",
                            "5",
                            "type",
                            "cxDBTextEdit14",
                            "Frau und Herrn",
                            "type",
                            "DBEditBVNAME",
                            "Eva Wolf",
                            "type",
                            "DBEditBNAME",
                            "Jan Wolf",
                            "type",
                            "DBEditBBRIEFANREDE_BK",
                            "Sehr geehrte Frau Wolf, sehr geehrter Herr Wolf,",
                            "type",
                            "DBEditZ3",
                            "660",
                            "click",
                            "OKCloseBtn"}
             << antwortet;
    schritte << QStringList{"command", "Mieter/Neu",  "type", "DBEditMIETERNR", "3",
                            "click",   "IstLeerCBox", "type", "DBEditEBEZ",     "OG links",
                            "type",    "DBEditS3",    "50",   "click",          "OKCloseBtn"}
             << antwortet;
    schritte << QStringList{"command", "Mieter/Neu"}
             << mieter("4", "Herrn", "Paul Berg", "Lieber Herr Berg,", "OG rechts", "50", "600")
             << QStringList{"click", "OKCloseBtn"} << antwortet;
    schritte << testsupport::AbrechnungExportieren(s) << "close" << antwortet
             << QStringList{"command", "Abrechnung/§35a - Haushaltsnahe Dienstleistungen erstellen", "export",
                            c, "close"}
             << antwortet << QStringList{"command", "Anschreiben/Brief schreiben mit LibreOffice",
                                         "click",   "IncAllBtn",
                                         "click",   "OKBtn",
                                         "close"}
             << antwortet;
    EXPECT_EQ(schritte.count("set"), 0);

    // Writer is not started here: the letter is checked as a file.
    umgebung.insert("TARVION_SOFFICE", "/bin/true");
    // In order: the start takes in the templates, the house is saved without a bank, two program
    // informations, the tenant change is confirmed.
    const Lauf l = drive(schritte, {"OK", "Ja", "OK", "OK", "OK"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();
    QStringList antworten;
    for (const QString& z : l.out)
        if (z.startsWith("MSG: Information: Tarvion Version")) antworten << z;
    EXPECT_EQ(antworten.size(), 8) << l.out.join('\n').toStdString();

    const QString text = testsupport::PdfZeilen(s);
    const struct {
        const char *konto, *naechstes;
        QStringList zeilen;
    } briefe[] = {
        // in the order of the accounts: the unit's current tenant before the former one
        {"Mietkonto: B.001.00",
         "Mietkonto: B.002.00",
         {"Sehr geehrte Frau Schmidt,", "Gartenarbeiten 2.000,00 Wohnfläche 200,00 m² 60,00 365 600,00",
          "Hausreinigung 800,00 Wohneinheiten 4,00 Einh. 1,00 365 200,00", "Guthaben 640,00 €"}},
        {"Mietkonto: B.002.00",
         "Mietkonto: B.002.01",
         {"Sehr geehrte Frau Wolf, sehr geehrter Herr Wolf,",
          "Gartenarbeiten 2.000,00 Wohnfläche 200,00 m² 40,00 184 201,64",
          "Hausreinigung 800,00 Wohneinheiten 4,00 Einh. 1,00 184 100,82", "Guthaben 357,54 €"}},
        {"Mietkonto: B.002.01",
         "Mietkonto: B.003.00",
         {"Sehr geehrter Herr Meier,", "Gartenarbeiten 2.000,00 Wohnfläche 200,00 m² 40,00 181 198,36",
          "Hausreinigung 800,00 Wohneinheiten 4,00 Einh. 1,00 181 99,18", "Guthaben 272,46 €"}},
        {"Mietkonto: B.003.00",
         "Mietkonto: B.004.00",
         {"Sehr geehrte Damen und Herren,", "Summe Kosten 2.800,00 700,00", "Nachzahlung 700,00 €"}},
        {"Mietkonto: B.004.00",
         "",
         {"Lieber Herr Berg,", "Gartenarbeiten 2.000,00 Wohnfläche 200,00 m² 50,00 365 500,00",
          "Nachzahlung 100,00 €"}},
    };
    for (const auto& b : briefe) {
        SCOPED_TRACE(b.konto);
        const QString teil = brief(text, b.konto, b.naechstes);
        ASSERT_FALSE(teil.isEmpty()) << text.toStdString();
        for (const QString& z : b.zeilen)
            EXPECT_TRUE(teil.split('\n').contains(z)) << z.toStdString() << "\n" << teil.toStdString();
    }
    // The letterhead is the house's own landlord's.
    EXPECT_TRUE(text.contains("Hausverwaltung Ahorn GmbH")) << text.toStdString();
    EXPECT_FALSE(text.contains("Brandt"));
    // The certificate: the labour share of the garden work, 1500.00 by living area:
    // Schmidt 1500 × 60/200 = 450.00; Meier 300 × 181/365 = 148.767… → 148.77.
    const QString hd = testsupport::PdfZeilen(c);
    const QString hdSchmidt = brief(hd, "Anna Schmidt", "Karl Meier"), hdMeier = brief(hd, "Karl Meier");
    EXPECT_TRUE(hdSchmidt.contains("Gartenarbeiten Wohnfläche 2.000,00 1.500,00 450,00")) << hd.toStdString();
    EXPECT_TRUE(hdSchmidt.contains("Summe Ihres Anteils 450,00 €"));
    EXPECT_TRUE(hdMeier.contains("Sehr geehrter Herr Meier,"));
    EXPECT_TRUE(hdMeier.contains("Summe Ihres Anteils 148,77 €")) << hdMeier.toStdString();
    EXPECT_TRUE(hd.contains("Hausverwaltung Ahorn GmbH"));
    // No letter opens with the bare name.
    for (const QString& t : {text, hd})
        for (const char* name : {"Anna Schmidt,", "Karl Meier,", "Eva Wolf,", "Paul Berg,"})
            EXPECT_FALSE(t.split('\n').contains(QString::fromUtf8(name))) << name;

    QFile csv(home + "/Tarvion/serienbr.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString daten = QString::fromUtf8(csv.readAll());
    for (const char* name : {"Anna Schmidt", "Eva Wolf", "Paul Berg"})
        EXPECT_TRUE(daten.contains(QString::fromUtf8(name))) << name;
    EXPECT_EQ(QDir(home + "/Tarvion").entryList({"Serienbrief_*.odt"}).size(), 1);
    // The sample house keeps its landlord.
    EXPECT_EQ(
        scalar("select v.VERWFIRMA from VERWALTER v join OBJEKTE o on o.VERWNR = v.NR where o.ONR = 997")
            .toString(),
        "Hausverwaltung Brandt");

    // The year's end: a backup to a chosen folder, then, in a later session, a restore of that
    // archive. What was written between the two is gone, the year's house and tenants are there.
    const QString ziel = root.path() + "/stick";
    ASSERT_TRUE(QDir().mkpath(ziel));
    const QString hausZaehlen = "select count(*) from OBJEKTE where OBEZ = 'Ahornhof'";
    const int bewohner = scalar("select count(*) from BEWOHNER").toInt();
    const Lauf b = drive(QStringList{"command", "Hilfe / Service/Datensicherung", "click", "DirButton",
                                     "file", ziel, "click", "OKBtn", "close"} +
                         antwortet);
    ASSERT_EQ(b.rc, 0) << b.err.toStdString() << b.out.join('\n').toStdString();
    const QStringList archive = QDir(ziel).entryList({"Tarvion26_*.zip"}, QDir::Files);
    ASSERT_EQ(archive.size(), 1);
    const QString archiv = ziel + "/" + archive[0];
    EXPECT_TRUE(
        b.out.contains("MSG: Information: Die Daten wurden erfolgreich gesichert in die Datei: " + archiv))
        << b.out.join('\n').toStdString();
    EXPECT_TRUE(b.out.last().startsWith("MSG: Information: Tarvion Version"))
        << b.out.join('\n').toStdString();
    exec("insert into NACHWEIS (NR, BETREFF) values (90002, 'nach der Sicherung')");
    const Lauf r = drive(QStringList{"command", "Hilfe / Service/Datenwiederherstellung", "click",
                                     "DirButton", "file", archiv, "click", "OKBtn"} +
                             antwortet,
                         {"Ja"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString() << r.out.join('\n').toStdString();
    EXPECT_TRUE(r.out.contains(
        "MSG: Information: Die Daten wurden erfolgreich wiederhergestellt aus der Datei: " + archiv +
        " in die Datenbankdatei: " + testsupport::TDriveOrdner::daten + "/TARVION.FDB"))
        << r.out.join('\n').toStdString();
    EXPECT_TRUE(r.out.last().startsWith("MSG: Information: Tarvion Version"))
        << r.out.join('\n').toStdString();
    EXPECT_EQ(scalar("select count(*) from NACHWEIS where NR = 90002").toInt(), 0);
    EXPECT_EQ(scalar(hausZaehlen).toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from BEWOHNER").toInt(), bewohner);
}

} // namespace
