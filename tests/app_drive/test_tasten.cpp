// The main window and its dialogs driven by key as a user works: the commands act on the row the user
// moved to, stored amounts stay, the help and service commands, the JPEG export over older files, the
// sample house's statement and a new house that is never saved.

#include "platform/ini/IniFile.h"
#include "tests/support/DriveOrdner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using Lauf = testsupport::DriveLauf;

class TastenTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen()); }

    // The shipped templates and the probe template of the tests, taken in by a first start (which
    // says so).
    void vorlagen() {
        ASSERT_EQ(QProcess::execute("cp", {"-r", TARVION_BUILD_DIR "/Daten/SKRIPTE", daten}), 0);
        ASSERT_TRUE(QFile::copy(TARVION_BUILD_DIR "/Probe/SKRIPTE/900.qr2", daten + "/SKRIPTE/900.qr2"));
        QFile probe(TARVION_BUILD_DIR "/Probe/SKRIPTE/QRREPORT.INI"), index(daten + "/SKRIPTE/QRREPORT.INI");
        ASSERT_TRUE(probe.open(QIODevice::ReadOnly) && index.open(QIODevice::Append));
        index.write("\n" + probe.readAll());
        index.close();
        const Lauf l = drive({"close"});
        ASSERT_EQ(l.rc, 0) << text(l);
        ASSERT_EQ(meldungen(l).size(), 1) << text(l);
    }

    static QStringList meldungen(const Lauf& l) { return Meldungen(l); }
    static std::string text(const Lauf& l) { return Text(l); }
    QStringList einheiten(int onr) const {
        return scalar(QStringLiteral("select list(ENR, ',') from (select ENR from WOHNUNG where ONR = %1 "
                                     "order by ENR)")
                          .arg(onr))
            .toString()
            .split(',', Qt::SkipEmptyParts);
    }
    // A second house before the sample house in the house list, without units and bank.
    void zweitesHaus() const {
        exec("insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, ART, BSONST, ARCHIVIERT, BKVON, BKBIS, "
             "VERWNR) select 5, 'Lindenhof', 'Lindenweg 3', '80331 München', 'Haus', 0, 'N', BKVON, BKBIS, "
             "VERWNR from OBJEKTE where ONR = 997");
    }
};

// "Löschen" of a tenant deletes the unit of the row moved to by key, also after a house switch by key.
TEST_F(TastenTest, TenantDeleteTakesTheRowMovedToByKey) {
    // The first row (Becker, flat 1) is current when the list opens; two rows down (Mieter Nr. 1, 2, 4)
    // is Murat Yilmaz of flat 4.
    const Lauf l = drive(
        {"command", "Mieter", "key", "cxGridDBTableViewMieter", "Down", "Down", "command", "Mieter/Löschen"},
        {"Ja"});
    ASSERT_EQ(l.rc, 0) << text(l);
    const QStringList m = meldungen(l);
    ASSERT_EQ(m.size(), 1) << text(l);
    EXPECT_TRUE(m[0].contains("Wenn Sie den Mieter Murat Yilmaz löschen")) << m[0].toStdString();
    EXPECT_EQ(einheiten(997), QStringList({"1", "2", "3", "5"}));

    // A copy of the sample house (number 1) comes before it in the selector. In the copy's list the
    // second tenant (Wagner, flat 2) is clicked, then the house is switched by key: the sample house's
    // list shows its first row (Becker, flat 1) highlighted, and that unit goes, not flat 2.
    const Lauf kopie = drive({"command", "Objektdaten/Kopieren", "click", "OKCloseBtn"}, {"Ja"});
    ASSERT_EQ(kopie.rc, 0) << text(kopie);
    ASSERT_EQ(einheiten(1), QStringList({"1", "2", "3", "5"}));
    const Lauf w = drive({"command", "Mieter", "choose", "cxGridDBTableViewMieter", "2", "key", "HausCBox",
                          "Down", "command", "Mieter/Löschen"},
                         {"Ja"});
    ASSERT_EQ(w.rc, 0) << text(w);
    ASSERT_EQ(meldungen(w).size(), 1) << text(w);
    EXPECT_TRUE(meldungen(w)[0].contains("Wenn Sie den Mieter Thomas und Anna Becker löschen")) << text(w);
    EXPECT_EQ(einheiten(1), QStringList({"1", "2", "3", "5"}));
    EXPECT_EQ(einheiten(997), QStringList({"2", "3", "5"}));
}

// The commands on the current house or tenant, each after a move by key.
TEST_F(TastenTest, CommandsOnTheCurrentRowFollowTheKeys) {
    vorlagen();
    zweitesHaus();
    const QString pdf = root.path() + "/liste.pdf";
    const struct {
        QStringList schritte;
        QStringList antworten;
        QString sql, erwartet;
    } faelle[] = {
        // The last of the five tenants (Mieter Nr. 1, 2, 4, 5, 6): Lea Schulz and Max Richter of flat 3.
        {{"command", "Mieter", "key", "cxGridDBTableViewMieter", "Down", "Down", "Down", "Down", "command",
          "Mieter/Bearbeiten", "set", "DBEditBNAME=Schulz-Richter", "click", "OKCloseBtn"},
         {},
         "select a.BNAME from BEWADR a join BEWOHNER b on b.BEWNR = a.BEWNR where b.ONR = 997 and b.KNR = "
         "100300",
         "Schulz-Richter"},
        // The sample house is current at each start; one row up is house 5.
        {{"key", "cxGridDBTableViewObjekte", "Up", "command", "Objektdaten/Bearbeiten", "set",
          "DBEditOBEZ=Ulmenhof", "click", "OKCloseBtn"},
         {},
         "select list(OBEZ, ';') from (select OBEZ from OBJEKTE where ONR in (5, 997) order by ONR)",
         "Ulmenhof;Muster-Mietshaus"},
        // A house without a direct-debit bank is copied and saved (number 1, the first free one).
        {{"key", "cxGridDBTableViewObjekte", "Up", "command", "Objektdaten/Kopieren", "click", "OKCloseBtn"},
         {"Ja"},
         "select OBEZ || '|' || OSTRASSE from OBJEKTE where ONR = 1",
         "Kopie Ulmenhof|Lindenweg 3"},
        {{"key", "cxGridDBTableViewObjekte", "Up", "command", "Objektdaten/Löschen"},
         {"OK", "Ja"},
         "select list(ONR, ';') from (select ONR from OBJEKTE where ONR > 0 order by ONR)",
         "1;997"},
    };
    auto musterhausVorn = [this] {
        ASSERT_TRUE(QDir().mkpath(home + "/Tarvion"));
        TIniFile(home + "/Tarvion/TARVION.INI").WriteInteger("START", "ObjNum", 997);
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.schritte.join(' ').toStdString());
        musterhausVorn();
        const Lauf l = drive(f.schritte, f.antworten);
        ASSERT_EQ(l.rc, 0) << text(l);
        EXPECT_EQ(scalar(f.sql).toString().trimmed(), f.erwartet) << text(l);
    }
    // The list of the house moved to: the copy (number 1) is one row up from the sample house.
    musterhausVorn();
    const Lauf liste = drive({"key", "cxGridDBTableViewObjekte", "Up", "command",
                              "Objektdaten/Objektdaten Ausdruck", "export", pdf, "close"});
    ASSERT_EQ(liste.rc, 0) << text(liste);
    const QString t = testsupport::PdfZeilen(pdf);
    EXPECT_TRUE(t.contains("Kopie Ulmenhof")) << t.toStdString();
    EXPECT_FALSE(t.contains("Muster-Mietshaus")) << t.toStdString();

    // The meter sheet of the tenant moved to: two rows down is Murat Yilmaz of flat 4.
    musterhausVorn();
    const QString bogen = root.path() + "/bogen.pdf";
    const Lauf z = drive({"command", "Mieter", "key", "cxGridDBTableViewMieter", "Down", "Down", "command",
                          "Mieter/Zählerauswertungsbogen", "export", bogen, "close"});
    ASSERT_EQ(z.rc, 0) << text(z);
    const QString b = testsupport::PdfZeilen(bogen);
    EXPECT_TRUE(b.contains("Yilmaz")) << b.toStdString();
    EXPECT_FALSE(b.contains("Becker")) << b.toStdString();
}

// A house deleted after moving to it by key goes whole or not at all: an address the database refuses to
// delete (not a lock of another user) ends the delete, says so and leaves every row of the house.
TEST_F(TastenTest, HouseDeleteThatFailsLeavesTheHouseWhole) {
    zweitesHaus();
    exec("create exception ADRESSE_BLEIBT 'Adresse gesperrt'");
    exec("create trigger BEWADR_BLEIBT for BEWADR before delete as begin exception ADRESSE_BLEIBT; end");
    const QString stand = "select (select count(*) from WOHNUNG where ONR = 997) || '|' || (select count(*) "
                          "from KONTEN where ONR = 997) || '|' || (select count(*) from BEWOHNER where ONR = "
                          "997 and BEWNR <> -1) || '|' || (select count(*) from BUCHUNG where ONRSOLL = 997 "
                          "or ONRHABEN = 997) || "
                          "'|' || (select count(*) from BEWADR) from RDB$DATABASE";
    const QString vorher = scalar(stand).toString();
    ASSERT_TRUE(QDir().mkpath(home + "/Tarvion"));
    TIniFile(home + "/Tarvion/TARVION.INI").WriteInteger("START", "ObjNum", 5);
    // House 5 is current at the start; one row down is the sample house.
    const Lauf l = drive({"key", "cxGridDBTableViewObjekte", "Down", "command", "Objektdaten/Löschen"},
                         {"OK", "Ja", "OK"});
    ASSERT_EQ(l.rc, 0) << text(l);
    const QStringList m = meldungen(l);
    ASSERT_FALSE(m.isEmpty()) << text(l);
    EXPECT_TRUE(m.last().contains("Das Objekt wurde nicht gelöscht.") &&
                m.last().contains("Adresse gesperrt"))
        << text(l);
    EXPECT_TRUE(m.join('\n').contains("Muster-Mietshaus")) << text(l);
    EXPECT_EQ(scalar("select count(*) from OBJEKTE where ONR in (5, 997)").toInt(), 2);
    EXPECT_EQ(scalar(stand).toString(), vorher);
}

// The amounts of "Kosten HD" stay when the house dialog later saves its cost rows.
TEST_F(TastenTest, HouseholdServiceAmountsSurviveALaterCostEdit) {
    const Lauf l = drive({"command",
                          "Objektdaten/Bearbeiten",
                          "click",
                          "KostenHDBtn",
                          "cell",
                          "cxGrid1",
                          "Hausreinigung",
                          "Kosten HD=1000",
                          "cell",
                          "cxGrid1",
                          "Gartenarbeiten",
                          "Kosten HD=500",
                          "click",
                          "OKBtn",
                          "click",
                          "BtnCancel",
                          "cell",
                          "cxGrid1",
                          "Gartenarbeiten",
                          "Kosten=900",
                          "set",
                          "InklGewCBox=J",
                          "click",
                          "OKCloseBtn"});
    ASSERT_EQ(l.rc, 0) << text(l);
    EXPECT_EQ(scalar("select list(KNR || ':' || KWBRUTTOALT || ':' || KUST, ' ') from (select * from KONTEN "
                     "where ONR = 997 and KNR in (40000, 40002) order by KNR)")
                  .toString(),
              "40000:900.00:500.00 40002:1380.00:1000.00");
    EXPECT_EQ(scalar("select INKLGEW from OBJEKTE where ONR = 997").toInt(), 1);
}

// F1 in the statement dialog, the letter dialog and "Kosten HD": the help, here switched off.
TEST_F(TastenTest, F1InTheDialogsOpensTheHelp) {
    const struct {
        QStringList schritte;
    } faelle[] = {
        {{"command", "Abrechnung/Abrechnung erstellen", "key", "IncAllBtn", "F1", "click", "BtnHelp",
          "close"}},
        {{"command", "Anschreiben/Brief schreiben mit LibreOffice", "key", "bkCBox", "F1", "click", "BtnHelp",
          "close"}},
        {{"command", "Objektdaten/Bearbeiten", "click", "KostenHDBtn", "key", "cxGrid1", "F1", "click",
          "BtnHelp2", "click", "BtnCancel", "click", "CancelBtn"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.schritte.join(' ').toStdString());
        const Lauf l = drive(f.schritte);
        ASSERT_EQ(l.rc, 0) << text(l);
        int hilfe = 0;
        for (const QString& m : meldungen(l))
            if (m.contains("Die Hilfe zu Tarvion steht online auf den Internetseiten von Tarvion. Diese sind "
                           "auf diesem PC abgeschaltet"))
                ++hilfe;
        EXPECT_EQ(hilfe, 2) << text(l);
    }
}

// "Info" › "Service-Datei" with the web site switched off: it says so and the program goes on; its
// close at the end stores the house shown.
TEST_F(TastenTest, ServiceFileWithTheWebSiteOffLeavesTheProgramOpen) {
    const Lauf l =
        drive({"command", "Hilfe / Service/Info", "command", "Hilfe / Service/Einstellungen", "close"},
              {"Service-Datei"});
    ASSERT_EQ(l.rc, 0) << text(l);
    const QStringList m = meldungen(l);
    ASSERT_EQ(m.size(), 2) << text(l);
    EXPECT_TRUE(m[1].contains("Der Download der Service-Datei ist auf diesem PC abgeschaltet")) << text(l);
    EXPECT_TRUE(l.out.contains("WINDOW: Voreinstellungen")) << text(l);
    EXPECT_EQ(TIniFile(home + "/Tarvion/TARVION.INI").ReadInteger("START", "ObjNum", 0), 997);
}

// A JPEG export over the pages of an older, longer report of that name asks once and leaves only the
// new report's pages; "Nein" leaves the older files as they were.
TEST_F(TastenTest, JpegExportOverOlderPagesAsksAndLeavesOnlyTheNewPages) {
    vorlagen();
    const QDir dir(root.path());
    auto alt = [&] {
        for (int i = 1; i <= 9; ++i) {
            QFile f(dir.filePath(QString("x-%1.jpg").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("alt");
        }
    };
    alt();
    const Lauf nein = drive({"preview", "900", "export", "x.jpg"}, {"Nein"});
    EXPECT_EQ(nein.rc, 2) << text(nein);
    ASSERT_EQ(meldungen(nein).size(), 1) << text(nein);
    EXPECT_TRUE(meldungen(nein)[0].contains("x-1.jpg bis x-9.jpg")) << text(nein);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(QFileInfo(dir.filePath(QString("x-%1.jpg").arg(i))).size(), 3) << i;

    const Lauf ja = drive({"preview", "900", "export", "x.jpg", "close"}, {"Ja"});
    ASSERT_EQ(ja.rc, 0) << text(ja);
    const QStringList m = meldungen(ja);
    ASSERT_EQ(m.size(), 2) << text(ja);
    EXPECT_TRUE(m[0].contains("Sollen sie durch die ")) << text(ja);
    const QStringList seiten = dir.entryList({"x-*.jpg"}, QDir::Files, QDir::Name);
    const int n = static_cast<int>(seiten.size());
    ASSERT_GE(n, 2);
    ASSERT_LT(n, 9);
    for (int i = 1; i <= n; ++i)
        EXPECT_FALSE(QImage(dir.filePath(QString("x-%1.jpg").arg(i))).isNull()) << i;
    EXPECT_TRUE(m[1].contains(QString("eine Datei je Seite: x-1.jpg bis x-%1.jpg").arg(n))) << text(ja);
}

// The sample house's statement shows each cost type's total beside the share, and no line whose total
// and share are both 0. The totals are the sums of the house's invoices of 2025:
//   Gartenarbeiten 4 × 210.00 = 840.00, Hausreinigung 12 × 115.00 = 1380.00,
//   Müllbeseitigung 4 × 281.70 = 1126.80, Schornsteinfeger 186.00, Allgemeinstrom 12 × 32.00 + 28.50
//   = 412.50, Gebäudeversicherung 1285.40, Haftpflichtversicherung 164.20, Wasser/Abwasser 4 × 560.00
//   + 124.60 = 2364.60, Grundsteuer 4 × 256.00 = 1024.00; together 8783.50.
TEST_F(TastenTest, SampleStatementShowsTheTotalCostsOfEachCostType) {
    vorlagen();
    const QString pdf = root.path() + "/s.pdf";
    const Lauf l = drive({"command", "Abrechnung/Abrechnung erstellen", "click", "IncAllBtn", "click",
                          "OKBtn", "export", pdf});
    ASSERT_EQ(l.rc, 0) << text(l);
    const QString t = testsupport::PdfZeilen(pdf);
    const QStringList zeilen = t.split('\n');
    const struct {
        const char* name;
        const char* gesamt;
    } kosten[] = {{"Gartenarbeiten", "840,00"},
                  {"Hausreinigung", "1.380,00"},
                  {"Müllbeseitigung", "1.126,80"},
                  {"Schornsteinfeger", "186,00"},
                  {"Allgemeinstrom", "412,50"},
                  {"Gebäudeversicherung", "1.285,40"},
                  {"Haftpflichtversicherung", "164,20"},
                  {"Wasser/Abwasser", "2.364,60"},
                  {"Grundsteuer", "1.024,00"}};
    const int briefe = static_cast<int>(t.count("Betriebs-/Nebenkostenabrechnung"));
    ASSERT_EQ(briefe, 6) << t.toStdString();
    EXPECT_GE(t.count("Gesamtkosten"), briefe) << t.toStdString();
    for (const auto& k : kosten) {
        const QString anfang = QString::fromUtf8(k.name) + ' ' + k.gesamt + ' ';
        int n = 0;
        for (const QString& z : zeilen)
            if (z.startsWith(anfang)) ++n;
        EXPECT_EQ(n, briefe) << anfang.toStdString() << "\n" << t.toStdString();
    }
    EXPECT_EQ(t.count("Summe Kosten 8.783,50 "), briefe) << t.toStdString();
    // No cost line with total 0,00 and share 0,00.
    const QRegularExpression leer("^\\D+ 0,00 .* 0,00$");
    for (const QString& z : zeilen)
        EXPECT_FALSE(leer.match(z).hasMatch()) << z.toStdString();
}

// A new house is written only by "Speichern": ended with the dialog open or cancelled, it leaves no
// house and no accounts behind.
TEST_F(TastenTest, NewHouseThatIsNeverSavedLeavesNothing) {
    const struct {
        QStringList schritte;
    } faelle[] = {
        {{"command", "Objektdaten/Neu", "set", "DBEditOBEZ=Lindenhof"}},
        {{"command", "Objektdaten/Neu", "set", "DBEditOBEZ=Lindenhof", "click", "CancelBtn"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.schritte.join(' ').toStdString());
        const Lauf l = drive(f.schritte);
        EXPECT_TRUE(l.out.contains("WINDOW: Neues Haus 1")) << text(l);
        EXPECT_EQ(scalar("select count(*) from OBJEKTE where ONR between 1 and 996").toInt(), 0);
        EXPECT_EQ(scalar("select count(*) from KONTEN where ONR = 1").toInt(), 0);
        EXPECT_EQ(scalar("select count(*) from BUSCHLU where ONR = 1").toInt(), 0);
    }
}

// The house switched by key is the one the next start opens; closing writes it to the settings file and
// leaves the database's settings row as the start left it (two PCs closing at once do not collide).
TEST_F(TastenTest, ClosingKeepsTheHouseChosenByKeyAndLeavesTheSettingsRow) {
    zweitesHaus();
    const Lauf erst = drive({"close"});
    ASSERT_EQ(erst.rc, 0) << text(erst);
    const QString sVersionen = "select list(rdb$record_version, ',') from STATUS";
    const QVariant vorher = scalar(sVersionen);
    const Lauf l = drive({"key", "HausCBox", "Up"});
    ASSERT_EQ(l.rc, 0) << text(l);
    EXPECT_EQ(TIniFile(home + "/Tarvion/TARVION.INI").ReadInteger("START", "ObjNum", 0), 5);
    EXPECT_EQ(scalar(sVersionen), vorher);
    const Lauf wieder = drive({"key", "HausCBox", "Down"});
    ASSERT_EQ(wieder.rc, 0) << text(wieder);
    EXPECT_EQ(TIniFile(home + "/Tarvion/TARVION.INI").ReadInteger("START", "ObjNum", 0), 997);
}

// Meter readings typed as a landlord reads a meter sheet, left to right: "Stand alt", Return, one to the
// right, "Stand neu", Return. The pair is checked when the dialog saves; what was typed stays, and the
// message says which meter is wrong. Negative readings are refused in both columns, an emptied reading
// is 0.
TEST_F(TastenTest, MeterReadingsTypedLeftToRightAreKept) {
    const auto zaehler = [this](int knr, const QString& name) {
        return scalar(
                   QStringLiteral("select z.ZANF || '/' || z.ZENDE from ZAEHLERSTAND z join ZAEHLERSTAMM s "
                                  "on s.ID = z.ID_ZAEHLER where z.ONR = 997 and z.KNR = %1 and "
                                  "s.ZAEHLNAM = '%2'")
                       .arg(knr)
                       .arg(name))
            .toString();
    };
    // The dialog on the tenant of flat 1 (Mieter Nr. 1), its meter "Kaltwasser" (412 / 530) in front.
    const QStringList kaltwasser = {"command",
                                    "Mieter",
                                    "choose",
                                    "cxGridDBTableViewMieter",
                                    "1",
                                    "command",
                                    "Mieter/Bearbeiten",
                                    "choose",
                                    "cxGridZaehler",
                                    "Kaltwasser"};
    // clang-format off
    // A new tenant (unit 6 after units 1 to 5), its first meter's readings 3 and 8, saved.
    const Lauf neu = drive({"command", "Mieter/Neu",
                            "set", "DBEditBVNAME=Neumann",
                            "set", "DBEditBBRIEFANREDE_BK=Hallo",
                            "set", "DBEditEBEZ=DG",
                            "choose", "cxGridZaehler", "Freier Zähler",
                            "key", ".", "Right",
                            "type", ".", "3",
                            "key", ".", "Return", "Right",
                            "type", ".", "8",
                            "key", ".", "Return",
                            "show", "cxGridZaehler",
                            "click", "OKCloseBtn"});
    // clang-format on
    ASSERT_EQ(neu.rc, 0) << text(neu);
    EXPECT_TRUE(neu.out.contains("SHOW: cxGridZaehler: Freier Zähler | 3,000 | 8,000 | 5,000")) << text(neu);
    EXPECT_EQ(meldungen(neu), QStringList()) << text(neu);
    EXPECT_EQ(scalar("select count(*) from ZAEHLERSTAND where ONR = 997 and KNR = 100600 and ZANF = 3 and "
                     "ZENDE = 8")
                  .toInt(),
              1);
    EXPECT_EQ(scalar("select count(*) from ZAEHLERSTAND where ONR = 997 and KNR = 100600").toInt(), 10);

    // A year on "Stand alt" 600 is typed, then the dialog is saved: it says why not and stores nothing;
    // "Stand alt" stays as typed and has the focus.
    // clang-format off
    const Lauf alt = drive(kaltwasser + QStringList{
                            "key", ".", "Right",
                            "type", ".", "600",
                            "key", ".", "Return",
                            "click", "OKCloseBtn",
                            "focus",
                            "show", "cxGridZaehler"});
    // clang-format on
    ASSERT_EQ(alt.rc, 0) << text(alt);
    ASSERT_EQ(meldungen(alt).size(), 1) << text(alt);
    EXPECT_TRUE(meldungen(alt)[0].contains("Stand alt größer als Stand neu: Zähler „Kaltwasser“ (Zeile 1), "
                                           "Stand alt 600,000, Stand neu 530,000."))
        << text(alt);
    EXPECT_TRUE(alt.out.contains("FOCUS: cxGridZaehler [Zeile 1, Stand alt]")) << text(alt);
    EXPECT_TRUE(alt.out.contains("SHOW: cxGridZaehler: Kaltwasser | 600,000 | 530,000 | -70,000"))
        << text(alt);
    EXPECT_EQ(zaehler(100100, "Kaltwasser"), "412.0000/530.0000");
    // Cancelled after the refusal, the typed reading is dropped, not stored by the program's end.
    // clang-format off
    const Lauf abbruch = drive(kaltwasser + QStringList{
                            "key", ".", "Right",
                            "type", ".", "600",
                            "key", ".", "Return",
                            "click", "OKCloseBtn",
                            "click", "CancelBtn",
                            "close"});
    // clang-format on
    ASSERT_EQ(abbruch.rc, 0) << text(abbruch);
    EXPECT_EQ(zaehler(100100, "Kaltwasser"), "412.0000/530.0000");

    // Leaving the row with the pair wrong moves on without a word; back on it and typed on to the right,
    // both are kept and saved.
    // clang-format off
    const Lauf weiter = drive(kaltwasser + QStringList{
                               "key", ".", "Right",
                               "type", ".", "600",
                               "key", ".", "Return", "Down",
                               "focus",
                               "key", ".", "Up", "Right",
                               "type", ".", "700",
                               "key", ".", "Return", "Down",
                               "click", "OKCloseBtn"});
    // clang-format on
    ASSERT_EQ(weiter.rc, 0) << text(weiter);
    EXPECT_EQ(meldungen(weiter), QStringList()) << text(weiter);
    EXPECT_TRUE(weiter.out.contains("FOCUS: cxGridZaehler [Zeile 2, Stand alt]")) << text(weiter);
    EXPECT_EQ(zaehler(100100, "Kaltwasser"), "600.0000/700.0000");

    // "-5" is refused with a message in "Stand alt" and in "Stand neu" and the readings stay; an emptied
    // "Stand neu" and "Stand alt" are stored as 0.
    // clang-format off
    const Lauf minus = drive(kaltwasser + QStringList{
                              "key", ".", "Right",
                              "type", ".", "-5",
                              "key", ".", "Return",
                              "show", "cxGridZaehler",
                              "key", ".", "Right",
                              "type", ".", "-5",
                              "key", ".", "Return",
                              "show", "cxGridZaehler",
                              "key", ".", "F2", "Backspace", "Return",
                              "Left", "F2", "Backspace", "Return",
                              "click", "OKCloseBtn"});
    // clang-format on
    ASSERT_EQ(minus.rc, 0) << text(minus);
    ASSERT_EQ(meldungen(minus).size(), 2) << text(minus);
    for (const QString& m : meldungen(minus))
        EXPECT_TRUE(m.contains("„-5“ ist negativ")) << text(minus);
    EXPECT_EQ(minus.out.filter("SHOW: cxGridZaehler: Kaltwasser | 600,000 | 700,000 | 100,000").size(), 2)
        << text(minus);
    EXPECT_EQ(zaehler(100100, "Kaltwasser"), "0.0000/0.0000");
}

// A number the tenant dialog refuses keeps the save from running: with a second field changed too, the
// dialog stays open with "-5" shown and nothing of the two is stored.
TEST_F(TastenTest, RefusedNumberStopsTheTenantSave) {
    const QString stand = "select a.BNAME || '|' || b.Z3 from BEWOHNER b join BEWADR a on a.BEWNR = b.BEWNR "
                          "where b.ONR = 997 and b.KNR = 100100";
    const QString vorher = scalar(stand).toString();
    // clang-format off
    const Lauf l = drive({"command", "Mieter",
                          "choose", "cxGridDBTableViewMieter", "1",
                          "command", "Mieter/Bearbeiten",
                          "type", "DBEditBNAME", "Zweitname",
                          "type", "DBEditZ3", "-5",
                          "click", "OKCloseBtn",
                          "show", "DBEditZ3",
                          "show", "DBEditBNAME"});
    // clang-format on
    ASSERT_EQ(l.rc, 0) << text(l);
    ASSERT_EQ(meldungen(l).size(), 1) << text(l);
    EXPECT_TRUE(meldungen(l)[0].contains("„-5“ ist negativ")) << text(l);
    EXPECT_TRUE(l.out.contains("SHOW: DBEditZ3: -5")) << text(l);
    EXPECT_TRUE(l.out.contains("SHOW: DBEditBNAME: Zweitname")) << text(l);
    EXPECT_EQ(scalar(stand).toString(), vorher);
    EXPECT_FALSE(vorher.startsWith("Zweitname")) << vorher.toStdString();
}

// Areas, counts, shares and amounts of the tenant dialog are never negative: each of the nine fields
// refuses "-1" typed into it, the save stays undone and the stored value stays.
TEST_F(TastenTest, EveryGuardedTenantFieldRefusesMinusOne) {
    // "Anzahl Personen + Räume:" shows when key 8 allots a cost account with costs.
    exec("update KONTEN set KUSCHLNR1 = 8 where ONR = 997 and KNR = 40000");
    const struct {
        const char* feld;
        const char* tabelle;
    } felder[] = {{"DBEditS3", "ANTEILE"},  {"DBEditS4", "ANTEILE"},  {"DBEditS8", "ANTEILE"},
                  {"DBEditS5", "ANTEILE"},  {"DBEditS6", "ANTEILE"},  {"DBEditS30", "ANTEILE"},
                  {"DBEditZ3", "BEWOHNER"}, {"DBEditZ4", "BEWOHNER"}, {"DBEditS9", "ANTEILE"}};
    for (const auto& f : felder) {
        SCOPED_TRACE(f.feld);
        const QString spalte = QString::fromLatin1(f.feld).mid(6);
        const QString sql =
            QStringLiteral("select coalesce(cast(%1 as varchar(30)), 'NULL') from %2 where ONR = "
                           "997 and KNR = 100100")
                .arg(spalte, QString::fromLatin1(f.tabelle));
        const QString vorher = scalar(sql).toString();
        const Lauf l =
            drive({"command", "Mieter", "choose", "cxGridDBTableViewMieter", "1", "command",
                   "Mieter/Bearbeiten", "type", f.feld, "-1", "click", "OKCloseBtn", "show", f.feld});
        ASSERT_EQ(l.rc, 0) << text(l);
        ASSERT_EQ(meldungen(l).size(), 1) << text(l);
        EXPECT_TRUE(meldungen(l)[0].contains("„-1“ ist negativ")) << text(l);
        EXPECT_TRUE(l.out.contains(QStringLiteral("SHOW: %1: -1").arg(f.feld))) << text(l);
        EXPECT_EQ(scalar(sql).toString(), vorher);
    }
}

// An amount cell of the tenant's direct costs and wage costs opened by F2 and taken over unchanged keeps
// its amount without a message; "12,5" typed into another is stored as 12,50, and that cell too keeps it
// when opened and taken over again.
TEST_F(TastenTest, AmountCellTakenOverUnchangedKeepsItsAmount) {
    // Flat 1's first direct cost (account 40027): 35,70 gross (its net column is not shown for a
    // private tenant).
    // Its first wage cost: 120,50.
    exec("update ANTEILE set S20 = 30, S10 = 35.70, S31 = 120.50 where ONR = 997 and KNR = 100100");
    const QString sql = "select S10 || '/' || S11 || '/' || S20 || '/' || S31 from ANTEILE where ONR = 997 "
                        "and KNR = 100100";
    // clang-format off
    const Lauf l = drive({"command", "Mieter",
                          "choose", "cxGridDBTableViewMieter", "1",
                          "command", "Mieter/Bearbeiten",
                          "key", "cxGridDirKosten", "Right",
                          "key", ".", "F2", "Return",
                          "focus",
                          "key", ".", "Down",
                          "type", ".", "12,5",
                          "key", ".", "Return", "F2", "Return",
                          "show", "cxGridDirKosten",
                          "click", "dxBarLargeButton1",
                          "key", "cxGrid1", "Right",
                          "key", ".", "F2", "Return",
                          "show", "cxGrid1",
                          "click", "ZurueckBtn",
                          "click", "OKCloseBtn"});
    // clang-format on
    ASSERT_EQ(l.rc, 0) << text(l);
    EXPECT_EQ(meldungen(l), QStringList()) << text(l);
    EXPECT_TRUE(l.out.contains("FOCUS: cxGridDirKosten [Zeile 1, Brutto]")) << text(l);
    EXPECT_TRUE(l.out.contains("SHOW: cxGridDirKosten: Sonstige Kosten1 | 35,70 €")) << text(l);
    EXPECT_TRUE(l.out.contains("SHOW: cxGridDirKosten: Sonstige Kosten2 | 12,50 €")) << text(l);
    EXPECT_TRUE(l.out.contains("SHOW: cxGrid1: Lohnkosten1 | 120,50 €")) << text(l);
    EXPECT_EQ(scalar(sql).toString(), "35.7000/12.5000/30.0000/120.5000");
}

// Tab walks the fields of the record a master-data dialog shows, in reading order, and comes round to
// the first again: never onto the bar, never through the cells of a list onto another record. Escape is
// the dialog's cancel, with its question where it has one.
TEST_F(TastenTest, TabWalksTheRecordShownAndEscapeCancels) {
    const QStringList mieter = {"command", "Mieter",  "choose",           "cxGridDBTableViewMieter",
                                "1",       "command", "Mieter/Bearbeiten"};
    const QStringList haus = {"command", "Objektdaten/Bearbeiten"};
    // The resident's page from "leer" on, group by group; the list of residents last.
    const QStringList seite = {"IstLeerCBox",
                               "cxDBTextEdit14",
                               "DBEditBVNAME",
                               "DBEditBNAME",
                               "DBEditBSTR",
                               "DBEditBPLZORT",
                               "DBEditBBRIEFANREDE_BK",
                               "DBEditVBEGINN",
                               "DBEditVENDE",
                               "cxButtonZeitraumAusObjekt",
                               "UStEdit",
                               "DBEditRECHNRSTR",
                               "DBMemoFLIESSTEXT",
                               "DBMemoNOTIZ",
                               "DBEditEBEZ",
                               "DBEditS3",
                               "PZahlBtn",
                               "DBEditS4",
                               "DBEditS5",
                               "DBEditS6",
                               "DBEditS30",
                               "DBEditZ3",
                               "DBEditZ4",
                               "DBEditS9",
                               "cxGridDirKosten [Zeile 1, Bezeichnung]",
                               "cxGridZaehler [Zeile 1, Zähler]",
                               "ZaehlUmszBitBtn",
                               "ZaehlDelBitBtn"};
    const struct {
        const char* dialog;
        QStringList oeffnen;
        QString start;     // the focus once the dialog is open
        QStringList runde; // the focus after each Tab, once round to where it began
        QStringList antworten;
        QString danach; // the focus after Escape, in the window under the dialog
    } faelle[] = {
        {"Stammdaten Mieter",
         mieter,
         "IstLeerCBox",
         seite.mid(1) + QStringList{"cxGridKtoAuswDBTableView2 [Zeile 1, Mieter Nr.]", "IstLeerCBox"},
         {},
         "cxGridDBTableViewMieter [Zeile 1, Mieter Nr.]"},
        // A new resident (the seventh row of the list) asks before Escape drops him.
        {"Stammdaten Mieter, neu",
         {"command", "Mieter/Neu"},
         "DBEditMIETERNR",
         seite + QStringList{"cxGridKtoAuswDBTableView2 [Zeile 7, Mieter Nr.]", "IstLeerCBox"},
         {"Abbruch"},
         "HausCBox"},
        {"Objektdaten",
         haus + QStringList{"type", "DBEditOBEZ", "Lindenhof"},
         "DBEditOBEZ",
         {"DBEditOSTRASSE",
          "DBEditOPLZORT",
          "DBEditBKVON",
          "DBEditBKBIS",
          "InklGewCBox",
          "DBEditVerwVERWNAME",
          "DBEditVerwVERWSTR",
          "DBEditVerwVERWORT",
          "DBEditVerwSONSTIGES",
          "DBEditVerwUSTID",
          "DBEditVerwFINANZAMT",
          "DBEditVerwVERWTEL",
          "DBEditVerwVERWFAX",
          "DBEditVerwVERWMAIL",
          "VerwAuswahlBitBtn",
          "cxButtonVerwNeuZuordnen",
          "DBEditINHABER",
          "DBEditIBAN",
          "DBEditBEZEICHNUNG",
          "cxButton1",
          "cxGrid1 [Zeile 1, Kostenart]",
          "cxGrid2 [Zeile 14, Kostenart]",
          "EditSummeKosten",
          "cxButton3",
          "KostenHDBtn",
          "PageControl1/QTabBar",
          "DBEditOBEZ"},
         {"Abbruch"},
         "HausCBox"},
        {"Stammdaten Vermieter",
         haus + QStringList{"click", "VerwAuswahlBitBtn"},
         "DBEditVERWNAME",
         {"DBEditVERWFIRMA", "DBEditVERWSTR", "DBEditVERWORT", "DBEditSONSTIGES", "DBEditUSTID",
          "DBEditFINANZAMT", "DBEditVERWTEL", "DBEditVERWFAX", "DBEditVERWMOB", "DBEditVERWMAIL",
          "DBEditVERWWWW", "PageControl1/QTabBar", "DBEditVERWNAME"},
         {},
         "DBEditOBEZ"},
        {"Bestandskonten",
         haus + QStringList{"click", "cxButton1"},
         "cxGridBankList [Zeile 1, B-Konto]",
         {"cxGridBankList [Zeile 1, B-Konto]", "cxGridBankList [Zeile 1, B-Konto]"},
         {},
         "DBEditOBEZ"},
        // The account's fields in reading order from the account number on, where the dialog starts.
        {"Bestandskonto",
         haus + QStringList{"click", "cxButton1", "click", "EditBitBtn"},
         "DBEditKNR",
         {"DBEditBIC", "DBEditIBAN", "DBEditINHABER", "DBEditKURZBEZ", "DBEditBEZEICHNUNG", "DBEditBLZ",
          "DBEditKNR"},
         {},
         "cxGridBankList [Zeile 1, B-Konto]"},
        {"Kosten HD",
         haus + QStringList{"click", "KostenHDBtn", "key", "cxGrid1", "Home"},
         "cxGrid1 [Zeile 1, Kostenart]",
         {"cxGrid2 [Zeile 14, Kostenart]", "EditSummeKosten", "cxGrid1 [Zeile 1, Kostenart]"},
         {},
         "DBEditOBEZ"},
        {"Personenzahl Bewohner",
         mieter + QStringList{"click", "PersZahlBtn"},
         "-",
         {"cxGrid1 [Zeile 1, Anzahl]", "PageControl1/QTabBar", "cxGrid1 [Zeile 1, Anzahl]"},
         {},
         "IstLeerCBox"},
        {"Anzahl Personen",
         mieter + QStringList{"click", "PersZahlBtn", "click", "NeuBtn"},
         "DBEditANZ",
         {"DBDateEditAB", "HeuteBtn", "DBEditANZ"},
         {},
         "PageControl1/QTabBar"},
        {"Ausnahmen",
         mieter + QStringList{"click", "AusnahmenBtn"},
         "-",
         {"cxGrid1", "cxGrid1"},
         {},
         "IstLeerCBox"},
        {"Lohnkosten",
         mieter + QStringList{"click", "dxBarLargeButton1"},
         "-",
         {"cxGrid1 [Zeile 1, Bezeichnung]", "cxGrid1 [Zeile 1, Bezeichnung]"},
         {},
         "IstLeerCBox"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.dialog);
        QStringList schritte = f.oeffnen + QStringList{"focus"};
        for (qsizetype i = 0; i < f.runde.size(); ++i)
            schritte << "key"
                     << "."
                     << "Tab"
                     << "focus";
        schritte << "key"
                 << "."
                 << "Escape"
                 << "focus";
        const Lauf l = drive(schritte, f.antworten);
        ASSERT_EQ(l.rc, 0) << text(l);
        QStringList fokus;
        for (const QString& z : l.out)
            if (z.startsWith("FOCUS: ")) fokus << z.mid(7);
        const QStringList erwartet = QStringList{f.start} + f.runde + QStringList{f.danach};
        EXPECT_EQ(fokus.join(" > ").toStdString(), erwartet.join(" > ").toStdString()) << text(l);
        EXPECT_EQ(meldungen(l).size(), f.antworten.size()) << text(l);
    }
    // Escape dropped the new resident and the house's new name.
    EXPECT_EQ(einheiten(997), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(scalar("select OBEZ from OBJEKTE where ONR = 997").toString(), "Muster-Mietshaus");
}

} // namespace
