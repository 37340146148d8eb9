// A server PC and a workstation at once on one database of the test server: two drivers, each with its
// own program folder, user folder, runtime folder and deployment.ini, kept in step through files.

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "tests/support/DriveOrdner.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using Lauf = testsupport::DriveLauf;

// The probe: what the other user stored, read through the program's own report query.
constexpr int kStand = 961;
// Tenant no. 2 of the sample house.
const char* const kKonto = "100200";

// English words of the engine's texts that a German message must not hold.
const QRegularExpression kEnglisch("\\b(lock|conflict|deadlock|update|concurrent|transaction|violation|"
                                   "constraint|permission|unable|error)\\b",
                                   QRegularExpression::CaseInsensitiveOption);

class NetzTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    static std::string text(const Lauf& l) { return (l.err + "\n" + l.out.join('\n')).toStdString(); }

    static QStringList meldungen(const Lauf& l) {
        QStringList out;
        for (const QString& z : l.out)
            if (z.startsWith("MSG: ")) out << z;
        return out;
    }

    // The line of the probe in an exported text: "STAND|statement rows of house 1|name|salutation".
    static QString stand(const QString& datei) {
        QFile f(datei);
        if (!f.open(QIODevice::ReadOnly)) return "<keine Datei " + datei + ">";
        const auto m = QRegularExpression("STAND\\|[^\\n]*").match(QString::fromUtf8(f.readAll()));
        return m.hasMatch() ? m.captured(0).trimmed() : "<kein Stand in " + datei + ">";
    }

    // A deployment.ini of the build with the test server's user and the given way of working.
    QString deployment(const QString& datei, const QString& betrieb) const {
        if (!QFile::copy(TARVION_BUILD_DIR "/deployment.ini", datei)) return QString();
        TIniFile ini(datei);
        const QString user = qEnvironmentVariable("TARVION_TEST_FB_USER");
        const QString pw = qEnvironmentVariable("TARVION_TEST_FB_PASSWORD");
        ini.WriteString("Zugang", "FirebirdUsername", user);
        ini.WriteString("Zugang", "FirebirdPasswordBK", pw);
        ini.WriteString("Zugang", "FirebirdPassword", pw);
        ini.WriteString("Netzwerk", "Betrieb", betrieb);
        ini.WriteString("Netzwerk", "Port", qEnvironmentVariable("TARVION_TEST_FB_PORT"));
        QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return datei;
    }

    // The data folder's databases for the test server's user and this PC in server mode on them.
    bool serverPc() {
        if (!Anlegen(true)) return false;
        for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"})
            testsupport::GrantAll(daten + "/" + f, qEnvironmentVariable("TARVION_TEST_FB_USER"));
        optionen = {"--deployment", deployment(root.path() + "/serverpc.ini", "Server")};
        if (optionen.last().isEmpty()) return false;
        // The first start (it brings the templates of the data folder up to date and says so).
        const Lauf l = drive({"close"});
        EXPECT_EQ(l.rc, 0) << text(l);
        return l.rc == 0;
    }

    // A connection of another user through the test server whose transaction holds a row it changed
    // and did not commit.
    struct Halter {
        TIBDatabase db;
        TIBTransaction tr{&db};
    };
    std::unique_ptr<Halter> halten(const QString& sql) const {
        auto h = std::make_unique<Halter>();
        h->db.DatabaseName =
            "127.0.0.1/" + qEnvironmentVariable("TARVION_TEST_FB_PORT") + ":" + daten + "/TARVION.FDB";
        h->db.Params << "user_name=" + qEnvironmentVariable("TARVION_TEST_FB_USER")
                     << "password=" + qEnvironmentVariable("TARVION_TEST_FB_PASSWORD") << "lc_ctype=UTF8";
        h->db.DefaultTransaction = &h->tr;
        h->db.Open();
        TIBSQL q(&h->db, &h->tr);
        q.SetSQL(sql);
        q.ExecQuery();
        return h;
    }

    // Waits while the driver runs until the file exists; false when the driver ended before.
    static bool warten(QProcess& p, const QString& datei) {
        while (!QFile::exists(datei))
            if (p.waitForFinished(50) || p.state() == QProcess::NotRunning) return QFile::exists(datei);
        return true;
    }

    static void touch(const QString& datei) {
        QFile f(datei);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << datei.toStdString();
    }

    // The two messages of a cell and then a save refused by another user's work: German, and both say
    // that the input stays.
    static void zelleUndSpeichernAbgelehnt(const Lauf& l) {
        const QStringList m = meldungen(l);
        ASSERT_EQ(m.size(), 2) << text(l);
        EXPECT_TRUE(m[1].contains("Die Daten konnten nicht gespeichert werden.")) << text(l);
        for (const QString& t : m) {
            EXPECT_TRUE(t.contains("bleiben erhalten")) << text(l);
            EXPECT_FALSE(kEnglisch.match(t).hasMatch()) << text(l);
        }
    }

    // A value of the database, read through the test server as its user.
    QString gespeichert(const QString& sql) const {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DatabaseName =
            "127.0.0.1/" + qEnvironmentVariable("TARVION_TEST_FB_PORT") + ":" + daten + "/TARVION.FDB";
        db.Params << "user_name=" + qEnvironmentVariable("TARVION_TEST_FB_USER")
                  << "password=" + qEnvironmentVariable("TARVION_TEST_FB_PASSWORD") << "lc_ctype=UTF8";
        db.DefaultTransaction = &tr;
        db.Open();
        TIBQuery q(&db);
        q.SetSQL(sql);
        q.Open();
        const QString v = q.Eof() ? QString() : q.Fields(0).AsString().trimmed();
        q.Close();
        tr.Commit();
        db.Close();
        return v;
    }
};

// Both PCs open the data at once. The workstation types a tenant's name while the server PC runs the
// statement of another house; both saves land and each side reads the other's change once it is
// stored. Then both edit that tenant: the second save gets the German conflict message, the first save
// stays stored, the second user's typing stays in the dialog and a second "Speichern" stores it beside
// the first user's other change.
TEST_F(NetzTest, ServerPcAndWorkstationWorkOnOneDatabaseAtOnce) {
    TARVION_NEEDS_TEST_SERVER();
    // The server PC's program folder: its data folder "Daten", the shipped templates, the probe, and a
    // copy of the sample house (house 1), made by the program as a single PC.
    ASSERT_TRUE(Anlegen(true));
    const QString programm = root.path() + "/serverpc";
    ASSERT_TRUE(QDir().mkpath(programm));
    ASSERT_TRUE(QDir().rename(daten, programm + "/Daten"));
    daten = programm + "/Daten";
    vorlage(kStand,
            "select (select count(*) from ABRANTEILE where ONR = 1) as ANTEILE, coalesce(a.BNAME, '') as "
            "NAME, coalesce(a.BBRIEFANREDE_BK, '') as ANREDE from BEWADR a join BEWOHNER b on b.BEWNR = "
            "a.BEWNR where b.ONR = 997 and b.KNR = " +
                QString(kKonto),
            {"'STAND|' + STR(Abfrage.ANTEILE) + '|' + Abfrage.NAME + '|' + Abfrage.ANREDE"});
    const Lauf einzel = drive({"command", "Objektdaten/Kopieren", "click", "OKCloseBtn"}, {"OK", "Ja"});
    ASSERT_EQ(einzel.rc, 0) << text(einzel);
    for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"})
        testsupport::GrantAll(daten + "/" + f, qEnvironmentVariable("TARVION_TEST_FB_USER"));
    const QString anrede =
        gespeichert("select a.BBRIEFANREDE_BK from BEWADR a join BEWOHNER b on b.BEWNR = a.BEWNR where "
                    "b.ONR = 997 and b.KNR = " +
                    QString(kKonto));
    const QString vorher = gespeichert("select a.BNAME from BEWADR a join BEWOHNER b on b.BEWNR = a.BEWNR "
                                       "where b.ONR = 997 and b.KNR = " +
                                       QString(kKonto));
    ASSERT_EQ(gespeichert("select count(*) from ABRANTEILE where ONR = 1"), "0");

    // The server PC works through its server from now on.
    optionen = {"--deployment", deployment(root.path() + "/serverpc.ini", "Server")};
    ASSERT_FALSE(optionen.last().isEmpty());
    // The workstation: an empty data folder of its own, the server PC's program folder in its INI file.
    TDriveOrdner ap;
    ASSERT_TRUE(ap.root.isValid());
    ap.daten = ap.root.path() + "/daten";
    ap.home = ap.root.path() + "/home";
    ap.runtime = ap.root.path() + "/run";
    for (const QString& d : {ap.daten, ap.home + "/Tarvion", ap.runtime})
        ASSERT_TRUE(QDir().mkpath(d));
    QFile::setPermissions(ap.runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        TIniFile ini(ap.home + "/Tarvion/TARVION.INI");
        ini.WriteString("START", "DBIP", "127.0.0.1");
        ini.WriteString("START", "DBPath", programm);
        ini.WriteInteger("START", "ObjNum", 997);
    }
    ap.optionen = {"--deployment", deployment(ap.root.path() + "/arbeitsplatz.ini", "Einzelplatz")};
    ASSERT_FALSE(ap.optionen.last().isEmpty());

    const QString sig = root.path() + "/sig/";
    ASSERT_TRUE(QDir().mkpath(sig));
    const QString w = root.path() + "/w", s = root.path() + "/s";
    auto stand_ = [](const QString& datei) {
        return QStringList{"preview", QString::number(kStand), "export", datei, "close"};
    };
    const QStringList arbeitsplatz = stand_(w + "0.txt") +
                                     QStringList{"command",
                                                 "Mieter",
                                                 "choose",
                                                 "cxGridDBTableViewMieter",
                                                 "2",
                                                 "command",
                                                 "Mieter/Bearbeiten",
                                                 "type",
                                                 "DBEditBNAME",
                                                 "Paula Wagner",
                                                 "signal",
                                                 sig + "w-tippt",
                                                 "wait",
                                                 sig + "s-abgerechnet",
                                                 "click",
                                                 "OKCloseBtn",
                                                 "signal",
                                                 sig + "w-gespeichert"} +
                                     stand_(w + "1.txt") +
                                     QStringList{"command",
                                                 "Mieter/Bearbeiten",
                                                 "type",
                                                 "DBEditBNAME",
                                                 "Paula Lang",
                                                 "type",
                                                 "DBEditBBRIEFANREDE_BK",
                                                 "Liebe Frau Lang,",
                                                 "signal",
                                                 sig + "w-offen",
                                                 "wait",
                                                 sig + "s-tippt",
                                                 "click",
                                                 "OKCloseBtn",
                                                 "signal",
                                                 sig + "w-gespeichert2",
                                                 "wait",
                                                 sig + "s-fertig"} +
                                     stand_(w + "2.txt");
    const QStringList serverpc = QStringList{"wait", sig + "w-tippt"} + stand_(s + "0.txt") +
                                 QStringList{"command",
                                             "Abrechnung/Abrechnung erstellen",
                                             "click",
                                             "IncAllBtn",
                                             "click",
                                             "OKBtn",
                                             "export",
                                             s + ".pdf",
                                             "close",
                                             "signal",
                                             sig + "s-abgerechnet",
                                             "wait",
                                             sig + "w-gespeichert"} +
                                 stand_(s + "1.txt") +
                                 QStringList{"wait",
                                             sig + "w-offen",
                                             "key",
                                             "HausCBox",
                                             "Down",
                                             "command",
                                             "Mieter",
                                             "choose",
                                             "cxGridDBTableViewMieter",
                                             "2",
                                             "command",
                                             "Mieter/Bearbeiten",
                                             "type",
                                             "DBEditBNAME",
                                             "Paula Schmidt",
                                             "signal",
                                             sig + "s-tippt",
                                             "wait",
                                             sig + "w-gespeichert2",
                                             "click",
                                             "OKCloseBtn"} +
                                 QStringList{"signal", sig + "s-konflikt", "wait",   sig + "t-geprueft",
                                             "click",  "OKCloseBtn",       "signal", sig + "s-fertig"};

    auto pa = ap.starten(arbeitsplatz);
    auto ps = starten(serverpc);
    // While the server PC's dialog holds its refused input, the workstation's save is stored whole.
    QString zwischen;
    auto laeuft = [&] { return pa->state() != QProcess::NotRunning && ps->state() != QProcess::NotRunning; };
    while (laeuft() && !QFile::exists(sig + "s-konflikt"))
        pa->waitForFinished(50) || ps->waitForFinished(50);
    if (QFile::exists(sig + "s-konflikt")) {
        zwischen = gespeichert("select a.BNAME || '|' || a.BBRIEFANREDE_BK from BEWADR a join BEWOHNER b on "
                               "b.BEWNR = a.BEWNR where b.ONR = 997 and b.KNR = " +
                               QString(kKonto));
        QFile f(sig + "t-geprueft");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    } else {
        // one side failed: the other would wait for it in vain
        pa->kill();
        ps->kill();
    }
    const Lauf la = abwarten(*pa);
    const Lauf ls = abwarten(*ps);
    EXPECT_EQ(la.rc, 0) << text(la);
    ASSERT_EQ(ls.rc, 0) << text(ls);
    ASSERT_EQ(la.rc, 0);
    EXPECT_TRUE(meldungen(la).isEmpty()) << text(la);

    // Each side read the other's stored change, and only that: typed input is not seen before its save.
    EXPECT_EQ(stand(w + "0.txt"), "STAND|0|" + vorher + "|" + anrede);
    EXPECT_EQ(stand(s + "0.txt"), "STAND|0|" + vorher + "|" + anrede);
    const QString anteile = gespeichert("select count(*) from ABRANTEILE where ONR = 1");
    EXPECT_NE(anteile, "0");
    EXPECT_EQ(stand(s + "1.txt"), "STAND|" + anteile + "|Paula Wagner|" + anrede);
    EXPECT_EQ(stand(w + "1.txt"), "STAND|" + anteile + "|Paula Wagner|" + anrede);
    EXPECT_EQ(zwischen, "Paula Lang|Liebe Frau Lang,");
    // The second "Speichern" stored the server PC's typing beside the workstation's salutation.
    EXPECT_EQ(stand(w + "2.txt"), "STAND|" + anteile + "|Paula Schmidt|Liebe Frau Lang,");

    // The server PC's messages: the file its PDF export wrote, then the conflict of its first save of the
    // tenant.
    const QStringList m = meldungen(ls);
    ASSERT_EQ(m.size(), 2) << text(ls);
    EXPECT_EQ(m[0], "MSG: Information: Der Bericht wurde als PDF-Datei gespeichert: " + s + ".pdf.");
    EXPECT_TRUE(m[1].contains("Ein anderer Benutzer hat diesen Datensatz inzwischen geändert")) << text(ls);
    EXPECT_TRUE(m[1].contains("Ihre Eingaben wurden noch nicht gespeichert und bleiben erhalten"))
        << text(ls);
}

// A resident save that meets a row another user's transaction holds is refused in German; the dialog
// keeps the typed name, nothing is stored, and once the row is free the second "Speichern und
// Schließen" stores it. The row held is the address (the first row the save posts) or the tenant's
// account (written by a statement of the save after the address was posted).
TEST_F(NetzTest, AResidentSaveAgainstAHeldRowKeepsTheInputForASecondSave) {
    TARVION_NEEDS_TEST_SERVER();
    const struct {
        const char* zeile;
        const char* halten;
    } faelle[] = {
        {"Anschrift", "update BEWADR set BNAME = BNAME where BEWNR = (select BEWNR from BEWOHNER where ONR = "
                      "997 and KNR = 100200)"},
        {"Mieterkonto", "update KONTEN set KBEZ = KBEZ where ONR = 997 and KNR = 100200"},
    };
    ASSERT_TRUE(serverPc());
    const QString name =
        "select a.BNAME from BEWADR a join BEWOHNER b on b.BEWNR = a.BEWNR where b.ONR = 997 "
        "and b.KNR = " +
        QString(kKonto);
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeile);
        const QString sig = root.path() + "/" + f.zeile + "-";
        const QString vorher = gespeichert(name);
        const QString neu = QString("Paula ") + f.zeile;
        auto p = starten({"command",
                          "Mieter",
                          "choose",
                          "cxGridDBTableViewMieter",
                          "2",
                          "command",
                          "Mieter/Bearbeiten",
                          "type",
                          "DBEditBNAME",
                          neu,
                          "signal",
                          sig + "getippt",
                          "wait",
                          sig + "gehalten",
                          "click",
                          "OKCloseBtn",
                          "signal",
                          sig + "versucht",
                          "wait",
                          sig + "frei",
                          "click",
                          "OKCloseBtn"});
        ASSERT_TRUE(warten(*p, sig + "getippt")) << text(abwarten(*p));
        auto h = halten(f.halten);
        touch(sig + "gehalten");
        ASSERT_TRUE(warten(*p, sig + "versucht")) << text(abwarten(*p));
        EXPECT_EQ(gespeichert(name), vorher);
        h->tr.Rollback();
        touch(sig + "frei");
        const Lauf l = abwarten(*p);
        // The second click found the dialog still open and stored the typing.
        ASSERT_EQ(l.rc, 0) << text(l);
        EXPECT_EQ(gespeichert(name), neu);
        const QStringList m = meldungen(l);
        ASSERT_EQ(m.size(), 1) << text(l);
        EXPECT_TRUE(m[0].contains("Die Daten konnten nicht gespeichert werden.")) << text(l);
        EXPECT_TRUE(m[0].contains("bleiben erhalten")) << text(l);
        EXPECT_FALSE(kEnglisch.match(m[0]).hasMatch()) << text(l);
    }
}

// The house dialog's cost grid meets a cost row another user's transaction holds: the typed amount is
// refused in German and stays in the grid; a save while the row is still held is refused the same
// way; once it is free, "Speichern und Schließen" stores the amount typed before with its net amount.
TEST_F(NetzTest, ACostAmountRefusedByAHeldRowIsStoredByALaterSave) {
    TARVION_NEEDS_TEST_SERVER();
    ASSERT_TRUE(serverPc());
    const QString art = gespeichert("select KBEZ from KONTEN where ONR = 997 and KNR = 40000");
    ASSERT_FALSE(art.isEmpty());
    const QString betrag =
        "select KWBRUTTOALT || '|' || KWBRUTTO from KONTEN where ONR = 997 and KNR = 40000";
    const QString vorher = gespeichert(betrag);
    ASSERT_NE(vorher, "119.00|100.00");
    const QString sig = root.path() + "/";
    auto p = starten({"command", "Objektdaten/Bearbeiten", "signal", sig + "offen", "wait", sig + "gehalten",
                      "cell", "cxGrid1", art, "Kosten=119,00", "click", "OKBtn", "signal", sig + "versucht",
                      "wait", sig + "frei", "click", "OKCloseBtn"});
    ASSERT_TRUE(warten(*p, sig + "offen")) << text(abwarten(*p));
    auto h = halten("update KONTEN set KBEZ = KBEZ where ONR = 997 and KNR = 40000");
    touch(sig + "gehalten");
    ASSERT_TRUE(warten(*p, sig + "versucht")) << text(abwarten(*p));
    EXPECT_EQ(gespeichert(betrag), vorher);
    h->tr.Rollback();
    touch(sig + "frei");
    const Lauf l = abwarten(*p);
    ASSERT_EQ(l.rc, 0) << text(l);
    // gross 119.00 typed on the left half; net 119.00 / 1.19 = 100.00
    EXPECT_EQ(gespeichert(betrag), "119.00|100.00");
    // the refused amount and the refused save
    zelleUndSpeichernAbgelehnt(l);
}

// A meter reading typed while another PC holds its row: the grid keeps the typed reading and says why
// in German; a save while the row is still held is refused the same way; once it is free, "Speichern
// und Schließen" stores the reading typed before.
TEST_F(NetzTest, AMeterReadingRefusedByAHeldRowIsStoredByALaterSave) {
    TARVION_NEEDS_TEST_SERVER();
    ASSERT_TRUE(serverPc());
    // "Kaltwasser" of the tenant, 188,5 / 226,5
    const QString zeile = " from ZAEHLERSTAND where ONR = 997 and KNR = " + QString(kKonto) +
                          " and ID_ZAEHLER = (select ID from ZAEHLERSTAMM where ONR = 997 and ENR = 2 and "
                          "SORTIERUNG = 1)";
    const QString zaehler = "select ZENDE" + zeile;
    ASSERT_EQ(gespeichert(zaehler), "226,5");
    const QString sig = root.path() + "/";
    // clang-format off
    auto p = starten({"command", "Mieter",
                      "choose", "cxGridDBTableViewMieter", "2",
                      "command", "Mieter/Bearbeiten",
                      "signal", sig + "offen",
                      "wait", sig + "gehalten",
                      "choose", "cxGridZaehler", "Kaltwasser",
                      "key", ".", "Right", "Right",
                      "type", ".", "600",
                      "key", ".", "Return",
                      "show", "cxGridZaehler",
                      "click", "OKBtn",
                      "signal", sig + "versucht",
                      "wait", sig + "frei",
                      "click", "OKCloseBtn"});
    // clang-format on
    ASSERT_TRUE(warten(*p, sig + "offen")) << text(abwarten(*p));
    auto h = halten("update ZAEHLERSTAND set ZENDE = ZENDE" + zeile.mid(zeile.indexOf(" where")));
    touch(sig + "gehalten");
    ASSERT_TRUE(warten(*p, sig + "versucht")) << text(abwarten(*p));
    h->tr.Rollback();
    touch(sig + "frei");
    const Lauf l = abwarten(*p);
    ASSERT_EQ(l.rc, 0) << text(l);
    EXPECT_TRUE(l.out.contains("SHOW: cxGridZaehler: Kaltwasser | 188,500 | 600,000 | 411,500")) << text(l);
    // the refused reading and the refused save
    zelleUndSpeichernAbgelehnt(l);
    EXPECT_EQ(gespeichert(zaehler), "600");
}

} // namespace

// Both PCs press "Objektdaten/Neu" at the same moment: the server PC's house 1 is written but not yet
// committed, so the workstation's program finds 1 free as well; it makes house 2 without a word. A
// program started while the server PC's new house is open (stored by the landlord's save, the house not
// saved yet) leaves it alone. Both houses are saved with their names.
TEST_F(NetzTest, TwoPcsMakingANewHouseAtOnceGetTwoNumbers) {
    TARVION_NEEDS_TEST_SERVER();
    ASSERT_TRUE(serverPc());
    // A second PC on the same database through the server, and a third one started in between.
    TDriveOrdner ap, dritter;
    for (TDriveOrdner* o : {&ap, &dritter}) {
        ASSERT_TRUE(o->root.isValid());
        o->daten = daten;
        o->home = o->root.path() + "/home";
        o->runtime = o->root.path() + "/run";
        for (const QString& d : {o->home, o->runtime})
            ASSERT_TRUE(QDir().mkpath(d));
        QFile::setPermissions(o->runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        o->optionen = optionen;
    }
    const QString sig = root.path() + "/sig/";
    ASSERT_TRUE(QDir().mkpath(sig));
    auto haus = [](const QString& vermieter, const QString& name, const QString& strasse) {
        return QStringList{"click",         "VerwAuswahlBitBtn",
                           "type",          "DBEditVERWNAME",
                           vermieter,       "click",
                           "OKBtn",         "type",
                           "DBEditOBEZ",    name,
                           "type",          "DBEditOSTRASSE",
                           strasse,         "type",
                           "DBEditOPLZORT", "04109 Leipzig"};
    };
    QStringList server = {"command", "Objektdaten/Neu", "signal", sig + "s-neu", "wait", sig + "w-neu"};
    server << haus("Jana Birke", "Birkenhof", "Birkenweg 4");
    server << "signal" << sig + "s-vermieter"
           << "wait" << sig + "t-gestartet"
           << "click"
           << "OKCloseBtn";
    QStringList arbeitsplatz = {"wait", sig + "s-neu", "command", "Objektdaten/Neu", "signal", sig + "w-neu"};
    arbeitsplatz << haus("Karl Linde", "Lindenhof", "Lindenweg 2") << "click"
                 << "OKCloseBtn";

    auto ps = starten(server, {"Ja"});
    auto pa = ap.starten(arbeitsplatz, {"Ja"});
    // A workstation that ended before its new house would leave the server PC waiting for it in vain.
    auto vergebens = [&] { return pa->state() == QProcess::NotRunning && !QFile::exists(sig + "w-neu"); };
    while (!QFile::exists(sig + "s-vermieter") && ps->state() != QProcess::NotRunning && !vergebens())
        ps->waitForFinished(25) || pa->waitForFinished(25);
    if (QFile::exists(sig + "s-vermieter")) {
        const Lauf l = dritter.drive({"close"});
        EXPECT_EQ(l.rc, 0) << text(l);
        EXPECT_EQ(gespeichert("select count(*) from objekte where onr = 1"), "1");
    } else if (vergebens()) {
        ps->kill();
    }
    touch(sig + "t-gestartet");
    const Lauf ls = abwarten(*ps);
    const Lauf la = abwarten(*pa);
    ASSERT_EQ(la.rc, 0) << text(la);
    ASSERT_EQ(ls.rc, 0) << text(ls);
    EXPECT_TRUE(ls.out.contains("WINDOW: Neues Haus 1")) << text(ls);
    EXPECT_TRUE(la.out.contains("WINDOW: Neues Haus 2")) << text(la);
    for (const Lauf* l : {&ls, &la}) {
        // Only the question about the missing bank.
        const QStringList m = meldungen(*l);
        ASSERT_EQ(m.size(), 1) << text(*l);
        EXPECT_TRUE(m[0].contains("keine Bankverbindung")) << m[0].toStdString();
    }
    EXPECT_EQ(gespeichert("select list(onr || ' ' || obez || ' ' || coalesce(in_anlage, 0), ', ') from "
                          "(select onr, obez, in_anlage from objekte where onr in (1, 2) order by onr)"),
              "1 Birkenhof 0, 2 Lindenhof 0");
    EXPECT_EQ(gespeichert("select count(*) from buschlu where onr = 2"), "49");
}
