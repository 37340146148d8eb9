// The load of the earlier version's database into IOBJEKTE/IMIETER, over fixtures of the Jet 4 writer.

#include "tests/support/ImportEnv.h"

#include "platform/ini/IniFile.h"
#include "tests/support/Warten.h"

#include <QDir>
#include <QProcess>
#include <QWidget>
#include <cmath>

using namespace jet4;

namespace {

// Returns a reference into the vector, valid until tables are added or removed. Adding rows to one
// table leaves references to the others intact, which the tests rely on when they hold several.
// The name must match exactly; an unknown one throws and so fails the test.
JetTable& table(std::vector<JetTable>& t, const QString& name) {
    for (JetTable& x : t)
        if (x.name == name) return x;
    throw std::invalid_argument("table");
}

} // namespace

// Adds nothing to ImportEnv, it only gives these tests their own suite name.
class Load : public ImportEnv {};

TEST_F(Load, EmptyTablesLoadNothing) {
    // All four tables have to be there even when empty, since a missing one makes the load fail.
    std::vector<JetTable> t{ImportTabelle("Kostenarten"), ImportTabelle("KostenartenHausnahe"),
                            ImportTabelle("Mieter-Stammdaten"), ImportTabelle("Mieter-StammdatenHausnahe")};
    EXPECT_TRUE(load(t));
    EXPECT_EQ(count("IOBJEKTE"), 0);
    EXPECT_EQ(count("IMIETER"), 0);
    // An empty source is no error and shows no message.
    EXPECT_EQ(rec.count(), 0);
}

TEST_F(Load, ObjectsAndTenantsWithMarksAndHouseholdRows) {
    std::vector<JetTable> t = EinHaus();
    JetTable& ko = table(t, "Kostenarten");
    // Added after "Haus A" but sorted before it. The double 2.675 lies slightly below 2.675, so
    // rounding its exact binary value would give 2.67; the load is expected to give 2.68. Its
    // lower neighbour, 2.6749999999999994, must give 2.67. -0.125 goes away from zero to -0.13,
    // and the consumption keeps three decimals: 1.0005 becomes 1.001.
    AddRow(ko, {{"Objektnummer", "Haus 0"},
                {"Bemerkung", QString(300, 'b')},
                {"kosten1", 1234.5599999999999},
                {"kosten2", 2.675},
                {"kosten3", -0.125},
                {"kosten4", std::nextafter(2.675, 0.0)}, // 2.6749999999999994
                {"Gesamtwasserverbrauch", 1.0005}});
    // Looks up the position of the column and moves its memo to a long-value page. The column must
    // exist, or the index would lie behind the last one.
    ko.columns[size_t(std::find_if(ko.columns.begin(), ko.columns.end(),
                                   [](const JetColumn& c) { return c.name == "Bemerkung"; }) -
                      ko.columns.begin())]
        .memo = MemoPlace::LongValue;
    JetTable& kh = table(t, "KostenartenHausnahe");
    AddRow(kh, {{"Objektnummer", "Haus A"}, {"kostentext1", "Reinigung"}, {"kosten1", 12.5}});
    // Two household rows for the same object, so it is not clear which one applies. Neither is
    // taken, and the object's columns stay NULL.
    AddRow(kh, {{"Objektnummer", "Haus 0"}, {"kostentext1", "eins"}});
    AddRow(kh, {{"Objektnummer", "Haus 0"}, {"kostentext1", "zwei"}});
    JetTable& mi = table(t, "Mieter-Stammdaten");
    // Nachname1 is empty while Nachname2 is not given at all and so is NULL. The checks at the end
    // tell these two apart.
    AddRow(mi, {{"Objektnummer", "Haus 0"},
                {"Mieternummer", "7"},
                {"Nachname1", ""},
                {"Tage", 30.5},
                {"Straße", QString::fromUtf8("Āpfelweg 1")},
                {"Zeitraumvon", QDate(2023, 2, 1)}});
    // Differs from "Haus A" only in case. Tenants are matched to objects by exact spelling, so
    // this one finds none.
    AddRow(mi, {{"Objektnummer", "haus a"}, {"Mieternummer", "9"}});
    JetTable& mh = table(t, "Mieter-StammdatenHausnahe");
    // Belongs to tenant 1 of "Haus A". It has a first cost with text and amount, and a third one
    // with a blank text and no amount.
    AddRow(mh, {{"Objektnummer", "Haus A"},
                {"Mieternummer", "1"},
                {"Sonstigekostentext", "Garten"},
                {"Sonstigekosten", 45.0},
                {"Sonstigekostentext3", "  "}});
    ASSERT_TRUE(load(t));

    // objects numbered in the order of Objektnummer, marked for import
    EXPECT_EQ(q("select list(ONR || '=' || OBJEKTNUMMER, ';') from (select * from IOBJEKTE order by ONR)"),
              "1=Haus 0;2=Haus A");
    EXPECT_EQ(q("select count(*) from IOBJEKTE where IMP = 1 and IMPORTIERT = 0"), 2);
    // a memo of 300 characters on a long-value page keeps its first 255
    EXPECT_EQ(q("select char_length(BEMERKUNG) from IOBJEKTE where ONR = 1"), 255);
    // amounts rounded half away from zero on their decimal value
    EXPECT_EQ(
        q("select KOSTEN1 || ' ' || KOSTEN2 || ' ' || KOSTEN3 || ' ' || GESAMTWASSERVERBRAUCH from IOBJEKTE "
          "where ONR = 1"),
        "1234.56 2.68 -0.13 1.001");
    // one ulp below the tie: the lower cent, as when the amount is stored anywhere else
    EXPECT_EQ(q("select '' || KOSTEN4 from IOBJEKTE where ONR = 1"), "2.67");
    // household-related costs: one row fills the columns, two rows leave them NULL
    EXPECT_EQ(q("select KOSTENTEXT1HD || ' ' || KOSTEN1HD from IOBJEKTE where ONR = 2"), "Reinigung 12.50");
    // NULL arrives as an invalid QVariant, unlike an empty text.
    EXPECT_FALSE(q("select KOSTENTEXT1HD from IOBJEKTE where ONR = 1").isValid());

    // the tenant of "haus a" matches no object: not staged, named
    EXPECT_EQ(count("IMIETER"), 2);
    ASSERT_EQ(ex->ieOhneObjekt.size(), 1);
    EXPECT_TRUE(ex->ieOhneObjekt[0].contains("haus a"));
    // The load succeeds and still shows one message, about the row it left out.
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().Text.contains(QString::fromUtf8("1 Mieterzeile(n) ohne passendes Objekt")));

    // Read as MNR:ONR:MIETERNUMMER. The tenant of "Haus A" has MNR 1 although its object has ONR
    // 2, so tenants are not numbered by object.
    EXPECT_EQ(q("select list(MNR || ':' || ONR || ':' || MIETERNUMMER, ';') from (select * from IMIETER "
                "order by MNR)"),
              "1:2:1;2:1:7");
    // In SQL a comparison with NULL is not true, so counting both rows also proves that both have
    // a ZEITRAUMVON.
    EXPECT_EQ(q("select count(*) from IMIETER where ENR = 0 and IMPSTATUS = 0 and IMP = 0 and IMPORTIERT = 0 "
                "and TMNR is null and MIETERART is null and TMPZEITRAUMVON = ZEITRAUMVON"),
              2);
    // direct costs from the tenant's household row: blank text and NULL amount give the defaults
    EXPECT_EQ(q("select DIREKTEKOSTENTEXT || '|' || DIREKTEKOSTEN || '|' || DIREKTEKOSTENTEXT3 || '|' || "
                "DIREKTEKOSTEN3 || '|' || DIREKTEKOSTENTEXT5 from IMIETER where MNR = 1"),
              "Garten|45.00|Direkte Kosten3|0.00|Direkte Kosten5");
    // NULL stays NULL, "" stays ""; a character outside WIN1252 is transliterated; Tage rounded
    EXPECT_FALSE(q("select NACHNAME2 from IMIETER where MNR = 2").isValid());
    // Joining NULL to a text gives NULL in SQL, so "[]" can only come from a real empty string.
    EXPECT_EQ(q("select '[' || NACHNAME1 || ']' from IMIETER where MNR = 2"), "[]");
    EXPECT_EQ(q("select STRASSE from IMIETER where MNR = 2"), "Apfelweg 1");
    // 30.5 days round up to 31.
    EXPECT_EQ(q("select TAGE from IMIETER where MNR = 2"), 31);
    // This tenant has no household row at all and gets the default text as well.
    EXPECT_EQ(q("select DIREKTEKOSTENTEXT from IMIETER where MNR = 2"), "Direkte Kosten");
}

// Each case breaks the source in one way after a good load. The load must return false, show
// exactly one message with the reason, and leave the rows of the good load as they were.
TEST_F(Load, FailedLoadShowsReasonAndKeepsStaging) {
    ASSERT_TRUE(load(EinHaus()));
    // Marks the staged object by hand. A successful load sets the mark back to 0, so finding 1
    // afterwards shows that the old row is still there.
    data->exec("update IOBJEKTE set IMPORTIERT = 1");
    struct Fall {
        const char* name;
        // Gets the whole source by reference, so a case may change rows, columns or the list of
        // tables.
        std::function<void(std::vector<JetTable>&)> change;
        const char* reason;
    } faelle[] = {
        {"duplicate object number",
         [](auto& t) {
             // EinHaus already has an object with this number.
             AddRow(table(t, "Kostenarten"), {{"Objektnummer", "Haus A"}});
         },
         "Die Objektnummer „Haus A“ kommt in der Tabelle „Kostenarten“ mehrfach vor."},
        {"missing column", [](auto& t) { DropColumn(table(t, "Kostenarten"), "Baujahr"); },
         "In der Tabelle „Kostenarten“ fehlt die Spalte „Baujahr“."},
        {"missing bound-only column",
         [](auto& t) {
             DropColumn(table(t, "Mieter-Stammdaten"), QString::fromUtf8("StromZählerVerbrauchgesamtSumme"));
         },
         "fehlt die Spalte „StromZählerVerbrauchgesamtSumme“"},
        {"value too long",
         [](auto& t) {
             JetTable& ko = table(t, "Kostenarten");
             // Widens the column in the source so that four characters can be written at all. The
             // limit of 3 in the message is therefore that of the target, not of the source.
             for (JetColumn& c : ko.columns)
                 if (c.name == "Teilkostenart") c.size = 10;
             // The second row of the table after the one from EinHaus, hence "Zeile 2" in the
             // message: rows are counted from 1.
             AddRow(ko, {{"Objektnummer", "Haus B"}, {"Teilkostenart", "ABCD"}});
         },
         "Der Text der Spalte „Teilkostenart“ in Zeile 2 der Tabelle „Kostenarten“ ist länger als 3 "
         "Zeichen."},
        {"missing table", [](auto& t) { t.pop_back(); }, "Mieter-StammdatenHausnahe"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        std::vector<JetTable> t = EinHaus();
        // A second tenant, so that a load that got through by mistake would leave two rows in
        // IMIETER instead of one.
        AddRow(table(t, "Mieter-Stammdaten"), {{"Objektnummer", "Haus A"}, {"Mieternummer", "2"}});
        f.change(t);
        // Makes the count of one message below hold for this case alone.
        rec.clear();
        EXPECT_FALSE(load(t));
        ASSERT_EQ(rec.count(), 1);
        EXPECT_TRUE(
            rec.last().Text.startsWith(QString::fromUtf8("Die Daten konnten nicht geladen werden:\r\r")));
        EXPECT_TRUE(rec.last().Text.contains(QString::fromUtf8(f.reason))) << rec.last().Text.toStdString();
        EXPECT_EQ(count("IOBJEKTE"), 1);
        EXPECT_EQ(count("IMIETER"), 1);
        EXPECT_EQ(q("select IMPORTIERT from IOBJEKTE"), 1);
    }
}

TEST_F(Load, ARefusedStagingRowIsNamedInGerman) {
    data->exec(QStringLiteral("create exception E_PROBE 'Für den Test gesperrt'"));
    // Refuses the first tenant row inserted, so the failure comes from the database and not from
    // reading the source.
    data->exec(
        QStringLiteral("create trigger T_PROBE for IMIETER before insert as begin exception E_PROBE; end"));
    // Rules take effect for new connections.
    int a = 0, b = 0, c = 0, e = 0, f = 0;
    // Closes the connection and opens it again on the same database file.
    allg->ImpDisconnect(1, a, b, c, e, f);
    const QString d = dir.path() + '/';
    ASSERT_TRUE(
        allg->ImpConnect(1, 0, 0, 0, 0, 0, data->path(), d, d, d, d, d, d, QStringLiteral("TARVION.INI")));
    rec.clear();
    EXPECT_FALSE(load(EinHaus()));
    ASSERT_EQ(rec.count(), 1);
    const QString text = rec.last().Text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Die Daten konnten nicht geladen werden:\r\r")))
        << text.toStdString();
    // The rule's own (German) text is the cause; the engine's words and names are not shown.
    EXPECT_TRUE(text.contains(QString::fromUtf8("Für den Test gesperrt"))) << text.toStdString();
    // Searched without regard to case, so "Exception" or "LINE:" would be found too.
    for (const char* englisch : {"exception", "E_PROBE", "trigger", "T_PROBE", "line:"})
        EXPECT_FALSE(text.contains(QLatin1String(englisch), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(count("IMIETER"), 0);
}

TEST_F(Load, AConnectionThatFailsSaysWhyInGerman) {
    int a = 0, b = 0, c = 0, e = 0, f = 0;
    // Ends the connection of the fixture first; the next call then tries a path whose directory
    // does not exist.
    allg->ImpDisconnect(1, a, b, c, e, f);
    const QString d = dir.path() + '/';
    EXPECT_FALSE(allg->ImpConnect(1, 0, 0, 0, 0, 0, d + "fehlt/TARVION.FDB", d, d, d, d, d, d,
                                  QStringLiteral("TARVION.INI")));
    // The reason is read from this field after ImpConnect has returned false.
    const QString text = allg->ieVerbindungsFehler;
    EXPECT_FALSE(text.isEmpty());
    // Words of the engine's own English error text, none of which may reach the user.
    for (const char* englisch : {"error", "I/O", "open", "file"})
        EXPECT_FALSE(text.contains(QLatin1String(englisch), Qt::CaseInsensitive)) << text.toStdString();
}

TEST_F(Load, SecondLoadReplacesRowsAndResetsMarks) {
    ASSERT_TRUE(load(EinHaus()));
    data->exec("update IOBJEKTE set IMPORTIERT = 1, IMP = 0");
    // Sets every mark to something a fresh load does not write, so that the query after the second
    // load can tell new rows from old ones.
    data->exec("update IMIETER set IMPORTIERT = 1, ENR = 3, IMPSTATUS = 2, MIETERART = 1, TMNR = 1");
    ASSERT_TRUE(load(EinHaus()));
    // IMP 1 and IMPORTIERT 0 joined into one text.
    EXPECT_EQ(q("select IMP || IMPORTIERT from IOBJEKTE"), "10");
    EXPECT_EQ(q("select count(*) from IMIETER where IMPORTIERT = 0 and ENR = 0 and IMPSTATUS = 0 and "
                "MIETERART is null and TMNR is null"),
              1);
}

TEST_F(Load, SourceThatCannotBeOpenedIsReported) {
    // Called directly and not through load(), since no source file is to be written here.
    EXPECT_FALSE(ex->TarvionDatenLoad(dir.path() + "/gibtsnicht.mdb", nullptr, nullptr));
    ASSERT_EQ(rec.count(), 1);
    // Another opening than for a load that fails halfway: here the file could not be opened at
    // all.
    EXPECT_TRUE(rec.last().Text.startsWith(
        QString::fromUtf8("Die Daten konnten aufgrund des folgenden Fehlers nicht importiert werden:\r\r")));
    EXPECT_EQ(rec.last().Type, TMsgDlgType::mtInformation);
}

TEST_F(Load, EarlierDatabaseFoundFromSettings) {
    // alt1 gets the directory but no database file, so it must be missing from the choices even
    // though the settings name it.
    QDir(dir.path()).mkpath("alt1/Daten");
    QDir(dir.path()).mkpath("alt2/Daten");
    QDir(dir.path()).mkpath("wine/dosdevices/c:/Prog/Tarvion/Daten");
    write(EinHaus(), "alt2/Daten/Daten10.mdb");
    write(EinHaus(), "wine/dosdevices/c:/Prog/Tarvion/Daten/Daten10.mdb");
    {
        // The block ends the life of the ini object before the search below reads the same file.
        TIniFile ini(ImpVars->ieIniDatei);
        ini.WriteString("ImpStatus", "Tarvion10", dir.path() + "/alt1");
        // Ends with a slash, unlike the entry above. The resulting path must not contain a double
        // one.
        ini.WriteString("ImpStatus", "Tarvion11", dir.path() + "/alt2/");
        ini.WriteString("ImpStatus", "WinePrefix", dir.path() + "/wine");
    }
    QFile reg(dir.path() + "/wine/system.reg");
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    // Backslashes are doubled once for C++ and once for the registry file. The path read is
    // C:\Prog\Tarvion\, which under the prefix becomes dosdevices/c:/Prog/Tarvion.
    reg.write("WINE REGISTRY Version 2\n\n[Software\\\\WOW6432Node\\\\Brennik\\\\Tarvion12] 1700000000\n"
              "\"Application_Path\"=\"C:\\\\Prog\\\\Tarvion\\\\\"\n");
    reg.close();
    QStringList choices;
    ASSERT_TRUE(ex->GetTarvionAltDBvReg(choices));
    // The order counts: entries from the settings come before the one found through Wine.
    EXPECT_EQ(choices, (QStringList{dir.path() + "/alt2/Daten/Daten10.mdb",
                                    dir.path() + "/wine/dosdevices/c:/Prog/Tarvion/Daten/Daten10.mdb"}));
    // The first choice is also taken as the path in use.
    EXPECT_EQ(ex->ieTarvionAltPfad, choices.first());
}

TEST_F(Load, ContextAfterConnect) {
    EXPECT_EQ(ImpVars->ieImpApp, 1);
    EXPECT_EQ(ImpVars->ieIniDatei, dir.path() + "/TARVION.INI");
    EXPECT_EQ(allg->ImpIBDatabase.Param("lc_ctype"), "UTF8");
    // the rates of the settings row: 1 = 19 %, 2 = 7 %, 5 = tax-free
    EXPECT_EQ(ImpVars->impGetMwStIndex(19), 1);
    EXPECT_EQ(ImpVars->impGetMwStIndex(7), 2);
    EXPECT_EQ(ImpVars->impGetMwStIndex(0), 5);
    EXPECT_FALSE(allg->IsFirstImport());
    struct {
        int knr, enr;
        bool alt;
    } whg[] = {{99999, -1, false}, {100000, 0, false}, {100101, 1, true}, {200503, 5, true}};
    // The expected numbers equal (knr % 100000) / 100: 200503 leaves 503 and gives 5. Below 100000
    // there is none, which is -1, and alt is then not checked.
    for (auto w : whg) {
        bool alt = false;
        int enr = 0;
        TImpVars::impGetWhgNr(w.knr, alt, enr);
        EXPECT_EQ(enr, w.enr) << w.knr;
        if (w.knr >= 100000) EXPECT_EQ(alt, w.alt) << w.knr;
    }
    // From 60000 on the values equal (knr % 100) / 10 + 1: 60010 gives 2, 60099 gives 10, and
    // 60100 starts again at 1. Below 60000 the position is 1.
    const std::pair<int, int> pos[] = {{59999, 1},  {60000, 1}, {60010, 2},
                                       {60099, 10}, {60100, 1}, {60190, 10}};
    for (auto [knr, p] : pos)
        EXPECT_EQ(TImpVars::impGetPos(knr), p) << knr;
    // The message consists of five lines separated by \r, with the code passed in at the end of
    // the last.
    ImpVars->impFehlerMeldung("0002");
    ASSERT_EQ(rec.count(), 1);
    const QStringList zeilen = rec.last().Text.split('\r');
    ASSERT_EQ(zeilen.size(), 5);
    EXPECT_EQ(zeilen[1],
              QString::fromUtf8("Bitte stellen Sie über Register \"Verwaltung\" - Register \"Datenbank\" - "
                                "\"Wiederherstellung\""));
    EXPECT_TRUE(zeilen[4].endsWith("0002"));
    // A correct IBAN leaves remainder 1 when divided by 97; blanks do not matter. The next line
    // has one check digit changed.
    EXPECT_EQ(TImpAllg_DM::mCalculateIBANPruefsumme("DE89 3704 0044 0532 0130 00"), 1);
    EXPECT_NE(TImpAllg_DM::mCalculateIBANPruefsumme("DE88370400440532013000"), 1);
    // The program's check: country, its length and structure count too; only a leading word IBAN goes.
    EXPECT_EQ(TImpAllg_DM::mCalculateIBANPruefsumme("GB13IBAN60161331926819"), 1);
    // Refused for their form, these must give exactly 0, whereas a wrong check digit only has to
    // give something other than 1.
    for (const char* s : {"1", "0001", "XX431234", "AD48 0001 2030 2003 5910 01", "NL56 3003 0A17 1643 00"})
        EXPECT_EQ(TImpAllg_DM::mCalculateIBANPruefsumme(s), 0) << s;
    // Letters become capitals, and the last group may be shorter than four characters.
    EXPECT_EQ(TImpAllg_DM::mFormatIBAN_mit_Blanks("de89370400440532013000"), "DE89 3704 0044 0532 0130 00");
}

TEST(ImpCli, LoadsTheExampleFile) {
    QTemporaryDir dir;
    const QString mdb = dir.path() + "/x.mdb", fdb = dir.path() + "/TARVION.FDB";
    ASSERT_EQ(QProcess::execute(TARVION_BUILD_DIR "/mkjet4", {mdb}), 0);
    // The program writes into the database, so it works on a copy and leaves the built one as it
    // is.
    ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase(), fdb));
    // QFile::copy takes over the permissions of the source, so the copy could be read-only without
    // this.
    QFile::setPermissions(fdb, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess p;
    p.start(TARVION_BUILD_DIR "/impcli", {"load", mdb, fdb});
    ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
    // The streamed part runs only when the check fails. On success the output is therefore still
    // unread and available to the next check.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString()
                               << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().contains("Geladen: 2 Objekte, 7 Mieterzeilen"));
    // The same process object is started again once the first run has ended. A missing source must
    // show in the exit code.
    p.start(TARVION_BUILD_DIR "/impcli", {"load", dir.path() + "/fehlt.mdb", fdb});
    ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
    EXPECT_EQ(p.exitCode(), 1);
}

TEST_F(Load, ObjectsNumberedInTheOrderOfTheirNumberWithoutRegardToCase) {
    std::vector<JetTable> t = EinHaus();
    // Empties two tables by their position and not by name, so this depends on the order in which
    // EinHaus builds them.
    t[0].rows.clear();
    t[2].rows.clear();
    for (const char* o : {"Birne", "apfel", "Zwetschge", "Äpfel"})
        AddRow(t[0], {{"Objektnummer", QString::fromUtf8(o)}});
    ASSERT_TRUE(load(t));
    // Ordering by character code would put "Birne" and "Zwetschge" before "apfel", and "Äpfel"
    // last. Expected is the dictionary order, with Ä next to a.
    EXPECT_EQ(q("select list(OBJEKTNUMMER, ';') from (select * from IOBJEKTE order by ONR)"),
              QString::fromUtf8("apfel;Äpfel;Birne;Zwetschge"));
}

TEST_F(Load, WindowPositionsInTheImportsSettingsFile) {
    QWidget w;
    w.setGeometry(40, 50, 400, 300);
    ImpVars->impWriteFormPosition("Imp", &w);
    {
        TIniFile ini(ImpVars->ieIniDatei);
        // The default of -1 cannot be mistaken for a stored width, so a missing entry fails the
        // check. For the same reason the Boolean below is read with the default true.
        EXPECT_EQ(ini.ReadInteger("Imp", "Width", -1), 400);
        EXPECT_EQ(ini.ReadInteger("Imp", "Height", -1), 300);
        EXPECT_FALSE(ini.ReadBool("Imp", "wsMaximized", true));
        ini.WriteInteger("ImpAst", "Width", 500);
        ini.WriteInteger("ImpAst", "Height", 250);
        // Left of the screen edge: reading must bring it to 0 while Top keeps its 30.
        ini.WriteInteger("ImpAst", "Left", -5);
        ini.WriteInteger("ImpAst", "Top", 30);
    }
    // A fresh widget, so the size and position checked below can only come from the settings.
    QWidget v;
    ImpVars->impReadFormPosition("ImpAst", &v);
    EXPECT_EQ(v.size(), QSize(500, 250));
    EXPECT_EQ(v.pos(), QPoint(0, 30));
    // Without a window the call must simply return.
    ImpVars->impReadFormPosition("ImpAst", nullptr);
}
