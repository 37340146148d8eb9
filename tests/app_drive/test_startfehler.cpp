// Starts that cannot go on: another program's database in place of the program's, damaged or locked
// databases, a wrong database user, an invalid port, a lock folder without rights, a workstation with
// data of its own or without its server. Each start ends with its cause in German and what to do; the
// engine's own text goes to the service log; a foreign database gets nothing written.

#include "platform/db/IBDatabase.h"
#include "platform/ini/IniFile.h"
#include "tests/support/DriveOrdner.h"
#include "tests/support/Warten.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Lauf = testsupport::DriveLauf;

// Words of the engine's English texts; none belongs in a message.
const QRegularExpression kEnglisch(
    "\\b(error|Error|failed|Unable|permission|shutdown|Missing|attempted|plugin|conflict|deadlock|Dynamic|"
    "unsuccessful|access|directory|database|denied|network|request)\\b");

class StartFehlerTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen()); }

    QString datei() const { return daten + "/TARVION.FDB"; }

    static QStringList meldungen(const Lauf& l) {
        QStringList out;
        for (const QString& z : l.out)
            if (z.startsWith("MSG: ")) out << z;
        return out;
    }

    QString serviceLog() const {
        QFile f(home + "/Tarvion/service_datei.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The build's deployment.ini with changes, passed to the driver.
    void deployment(const QMap<QString, QString>& werte) {
        const QString d = root.path() + "/deployment.ini";
        QFile::remove(d);
        ASSERT_TRUE(QFile::copy(TARVION_BUILD_DIR "/deployment.ini", d));
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        TIniFile ini(d);
        for (auto it = werte.begin(); it != werte.end(); ++it) {
            const QStringList k = it.key().split('/');
            ini.WriteString(k[0], k[1], it.value());
        }
        optionen = {"--deployment", d};
    }

    void neueDatenbank(const QStringList& sql = {}) {
        QFile::remove(datei());
        TIBDatabase::CreateDatabase(datei(), "SYSDBA", "");
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DatabaseName = datei();
        db.Params << "user_name=SYSDBA"
                  << "password=";
        db.DefaultTransaction = &tr;
        db.Open();
        for (const QString& s : sql)
            db.ExecuteImmediate(s, &tr);
        if (tr.InTransaction()) tr.Commit();
        db.Close();
    }

    QStringList tabellen() const {
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DatabaseName = datei();
        db.Params << "user_name=SYSDBA"
                  << "password=";
        db.DefaultTransaction = &tr;
        db.Open();
        QStringList t = db.TableNames();
        db.Close();
        t.sort();
        return t;
    }

    static void gfix(const QStringList& args) {
        QProcess p;
        p.start("gfix", QStringList{"-user", "SYSDBA"} + args);
        ASSERT_TRUE(p.waitForFinished(testsupport::kWarteGrenzeMs));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    // The encrypted-page flag on every data page: the engine reads them as pages of an encrypted
    // database whose key it lacks.
    void seitenVerschluesseln() {
        QFile f(datei());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray d = f.readAll();
        const int seite = static_cast<unsigned char>(d[16]) | static_cast<unsigned char>(d[17]) << 8;
        ASSERT_GE(seite, 1024);
        int n = 0;
        for (qsizetype off = seite; off + 1 < d.size(); off += seite)
            if (d[off] == 5) {
                d[off + 1] = static_cast<char>(static_cast<unsigned char>(d[off + 1]) | 0x80);
                ++n;
            }
        ASSERT_GT(n, 10);
        f.seek(0);
        f.write(d);
        f.close();
    }

    void arbeitsplatzOhneServer(const QString& ip, QString& port);
};

struct Fall {
    const char* name;
    std::function<void()> vorbereiten;
    QStringList erwartet; // parts of the message
    QString nicht;        // a part the message must not have
    QString imProtokoll;  // the engine's text in the service log
    bool bFremd = false;  // another program's file: nothing is written to it
};

} // namespace

TEST_F(StartFehlerTest, EachCauseIsNamedInGermanAndAForeignFileStaysUntouched) {
    const QString f = datei();
    const QString sperre = root.path() + "/sperre";
    const Fall faelle[] = {
        {"leere Firebird-Datenbank",
         [this] { neueDatenbank(); },
         {"Die Datei \"" + f + "\" ist keine Tarvion-Datenbank", "OBJEKTE, BEWOHNER, KONTEN, STATUS",
          "Datensicherung zurück"},
         "beschädigt",
         "",
         true},
        {"Datenbank mit der Tabelle KUNDEN",
         [this] { neueDatenbank({"CREATE TABLE KUNDEN (NR INTEGER, NAME VARCHAR(40))"}); },
         {"Die Datei \"" + f + "\" ist keine Tarvion-Datenbank"},
         "beschädigt",
         "",
         true},
        {"BERICHTE.FDB statt TARVION.FDB",
         [this] {
             QFile::remove(datei());
             ASSERT_TRUE(QFile::copy(daten + "/BERICHTE.FDB", datei()));
         },
         {"Die Datei \"" + f + "\" ist keine Tarvion-Datenbank"},
         "beschädigt",
         "",
         true},
        {"verschlüsselt wirkende Seiten",
         [this] { seitenVerschluesseln(); },
         {"Die Datenbankdatei \"" + f + "\" ist beschädigt", "Bitte spielen Sie eine Datensicherung zurück."},
         "",
         "Missing crypt plugin"},
        {"heruntergefahren",
         [f] {
             gfix({"-shut", "full", "-force", "0", f});
         },
         {"Die Datenbankdatei \"" + f + "\" ist zur Wartung heruntergefahren", "gfix -online " + f},
         "",
         "shutdown"},
        {"nur lesen",
         [f] {
             gfix({"-mode", "read_only", f});
         },
         {"Die Datenbankdatei \"" + f + "\" ist auf \"nur lesen\" gestellt", "gfix -mode read_write " + f},
         "",
         "read-only"},
        {"fremder Benutzer",
         [this] {
             deployment({{"Zugang/FirebirdUsername", "FREMD"}});
         },
         {"Der Datenbankbenutzer \"FREMD\" hat kein Recht, die Tabelle STATUS zu lesen", "deployment.ini"},
         "",
         "no permission for SELECT"},
        {"Port=99999",
         [this] {
             deployment({{"Netzwerk/Betrieb", "Server"}, {"Netzwerk/Port", "99999"}});
         },
         {"Die Einstellung \"Port=99999\"", "ist ungültig", "1 bis 65535"},
         "3060",
         ""},
        {"Sperrordner ohne Schreibrecht",
         [this, sperre] {
             ASSERT_TRUE(QDir().mkpath(sperre));
             QFile::setPermissions(sperre, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             umgebung["FIREBIRD_LOCK"] = sperre;
             // root may write anywhere: the driver runs without that right
             if (geteuid() == 0) vorsatz = {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
         },
         {"Sperrordner \"" + sperre + "\"", "fehlt das Schreibrecht", "Die Datenbank selbst ist in Ordnung"},
         "beschädigt",
         "Permission denied"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // each case on fresh copies
        QDir(daten).removeRecursively();
        QDir(home).removeRecursively();
        ASSERT_TRUE(Anlegen());
        optionen.clear();
        vorsatz.clear();
        umgebung.clear();
        fall.vorbereiten();
        const QStringList vorher = fall.bFremd ? tabellen() : QStringList();
        const Lauf l = drive({"close"});
        EXPECT_EQ(l.rc, 3) << l.err.toStdString() << l.out.join('\n').toStdString();
        const QStringList m = meldungen(l);
        ASSERT_EQ(m.size(), 1) << l.out.join('\n').toStdString();
        for (const QString& teil : fall.erwartet)
            EXPECT_TRUE(m[0].contains(teil)) << teil.toStdString() << "\n" << m[0].toStdString();
        if (!fall.nicht.isEmpty()) EXPECT_FALSE(m[0].contains(fall.nicht)) << m[0].toStdString();
        const auto englisch = kEnglisch.match(m[0]);
        EXPECT_FALSE(englisch.hasMatch()) << englisch.captured(0).toStdString() << "\n" << m[0].toStdString();
        if (!fall.imProtokoll.isEmpty())
            EXPECT_TRUE(serviceLog().contains(fall.imProtokoll)) << serviceLog().toStdString();
        if (fall.bFremd) {
            EXPECT_EQ(tabellen(), vorher);
            EXPECT_FALSE(tabellen().contains("IOBJEKTE"));
        }
    }
}

namespace {

// A free port of 127.0.0.1 on which nothing listens.
QString freierPort() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost)) return QString();
    const QString p = QString::number(s.serverPort());
    s.close();
    return p;
}

// A workstation without data of its own whose settings name a server at IP and a free port, on which
// nothing answers.
void StartFehlerTest::arbeitsplatzOhneServer(const QString& ip, QString& port) {
    QFile::remove(daten + "/TARVION.FDB");
    QFile::remove(daten + "/BERICHTE.FDB");
    port = freierPort();
    ASSERT_FALSE(port.isEmpty());
    deployment({{"Netzwerk/Port", port}});
    TIniFile ini(home + "/Tarvion/TARVION.INI");
    ini.WriteString("START", "DBIP", ip);
    ini.WriteString("START", "DBPath", "/srv/tarvion");
}

} // namespace

// A workstation whose server does not answer: the set-up dialog opens; "Verbinden" names the server's
// address and port and that no Firebird server answers there, in German.
TEST_F(StartFehlerTest, WorkstationWithItsServerDownNamesAddressAndPort) {
    QString port;
    ASSERT_NO_FATAL_FAILURE(arbeitsplatzOhneServer("127.0.0.1", port));
    const Lauf l = drive({"click", "OKBtn", "click", "CancelBtn"});
    EXPECT_EQ(l.rc, 3) << l.out.join('\n').toStdString();
    EXPECT_TRUE(l.out.contains("WINDOW: Netzwerkverbindung zum Tarvion Server-PC aufbauen"))
        << l.out.join('\n').toStdString();
    const QStringList m = meldungen(l);
    ASSERT_EQ(m.size(), 2) << l.out.join('\n').toStdString();
    EXPECT_TRUE(m[0].contains("Der Server-PC 127.0.0.1 ist auf Port " + port + " nicht erreichbar."))
        << m[0].toStdString();
    EXPECT_TRUE(m[0].contains("kein Firebird-Server")) << m[0].toStdString();
    EXPECT_FALSE(kEnglisch.match(m[0]).hasMatch()) << m[0].toStdString();
    EXPECT_TRUE(m[1].endsWith("Start von Tarvion wird abgebrochen.")) << m[1].toStdString();
}

// The server's address typed as users type it, a point after each part, also after a three-digit part
// that moved the focus on by itself: "Verbinden" tries 127.100.2.183 (a loopback address on which
// nothing listens, as a server PC that is switched off).
TEST_F(StartFehlerTest, AddressTypedWithPointsGivesThatAddress) {
    QString port;
    ASSERT_NO_FATAL_FAILURE(arbeitsplatzOhneServer("127.0.0.2", port));
    const Lauf l = drive({"fits", "type", "edIP1", "127.100.2.183", "click", "OKBtn", "click", "CancelBtn"});
    EXPECT_EQ(l.rc, 3) << l.err.toStdString() << l.out.join('\n').toStdString();
    const QStringList m = meldungen(l);
    ASSERT_FALSE(m.isEmpty()) << l.err.toStdString() << l.out.join('\n').toStdString();
    EXPECT_TRUE(m[0].contains("Der Server-PC 127.100.2.183 ist auf Port " + port + " nicht erreichbar."))
        << m[0].toStdString();
}

// A workstation's program folder that still holds a database while its settings name a server PC:
// the start says so and what a workstation's folder looks like, and opens neither database.
TEST_F(StartFehlerTest, WorkstationFolderWithDataOfItsOwnIsNamed) {
    {
        TIniFile ini(home + "/Tarvion/TARVION.INI");
        ini.WriteString("START", "DBIP", "192.0.2.17");
        ini.WriteString("START", "DBPath", "/srv/tarvion");
    }
    deployment(
        {{"Zugang/FirebirdUsername", "TARVION"}, {"Zugang/FirebirdPasswordBK", "0123456789abcdef01234567"}});
    const auto hash = [&] {
        QFile d(datei());
        d.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(d.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray vorher = hash();
    const Lauf l = drive({"close"});
    EXPECT_EQ(l.rc, 3) << l.out.join('\n').toStdString();
    const QStringList m = meldungen(l);
    ASSERT_EQ(m.size(), 1) << l.out.join('\n').toStdString();
    for (const QString& teil :
         {QString("Dieser Programmordner enthält eine eigene Datenbank (\"" + datei() + "\")"),
          QString("die Einstellungen nennen aber einen Server-PC (IP-Adresse 192.0.2.17, Installationsordner "
                  "\"/srv/tarvion\")"),
          QString("Der Programmordner eines Arbeitsplatzes enthält keinen Ordner \"Daten\""),
          QString("DBIP und DBPath")})
        EXPECT_TRUE(m[0].contains(teil)) << teil.toStdString() << "\n" << m[0].toStdString();
    EXPECT_FALSE(m[0].contains("nicht schreiben")) << m[0].toStdString();
    EXPECT_FALSE(kEnglisch.match(m[0]).hasMatch()) << m[0].toStdString();
    EXPECT_EQ(hash(), vorher);
}
