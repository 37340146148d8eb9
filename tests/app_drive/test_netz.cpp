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
    const Lauf la = abwarten(*pa, 400000);
    const Lauf ls = abwarten(*ps, 400000);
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

} // namespace
