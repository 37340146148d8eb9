// A backup ended midway by the system (SIGTERM, SIGKILL) in a process of its own, on a house of 999
// flats whose bookings hold old record versions: the live file stays sound for the engine's full
// validation, the next start works and removes what the cut-off run left behind. A second start while
// a restore runs leaves that restore's work alone.

#include "core/uZipCrypt.h"
#include "platform/db/IBDatabase.h"
#include "tests/support/TestDb.h"
#include "tests/support/Validierung.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The old record versions of BUCHUNG in a database file, as the engine's statistics count them
// (read from the pages; nothing is collected by it). -1 when the count is not found.
int alteVersionen(const QString& file) {
    QProcess s;
    s.setProcessChannelMode(QProcess::MergedChannels);
    s.start("fbstat", {"-r", "-t", "BUCHUNG", "-user", "SYSDBA", file});
    s.waitForFinished(300000);
    const QRegularExpressionMatch m =
        QRegularExpression("total versions: (\\d+)").match(QString::fromUtf8(s.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The files a backup leaves while it runs, below the user's folder: its work files and its list of them.
QStringList arbeitsdateien(const QString& user) {
    QStringList l;
    for (const QString& f : {QStringLiteral("TARVION26.bak"), QStringLiteral("TARVION26.bak.neu")})
        if (QFileInfo::exists(user + '/' + f)) l << f;
    l << QDir(user).entryList({"TARVION26_Arbeit_*"}, QDir::Files);
    for (const QString& f : QDir(user + "/Datensicherungen").entryList(QDir::Files))
        if (!f.endsWith(".zip")) l << "Datensicherungen/" + f;
    return l;
}

TEST(BackupAbbruch, CutOffBackupLeavesTheLiveFileSoundAndNoWorkFiles) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString haus = root.path() + "/haus.fdb";
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TARVION_BACKUPPROBE, {"haus", haus, "999"});
        ASSERT_TRUE(p.waitForFinished(1800000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
    auto ordner = [&](int i) {
        const QString d = root.path() + QStringLiteral("/lauf%1").arg(i);
        QDir().mkpath(d + "/user");
        EXPECT_TRUE(QFile::copy(haus, d + "/TARVION.FDB"));
        QFile::setPermissions(d + "/TARVION.FDB", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_TRUE(QFile::copy(testsupport::BuiltDatabase("BERICHTE.FDB"), d + "/BERICHTE.FDB"));
        QFile::setPermissions(d + "/BERICHTE.FDB", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return d;
    };
    auto probe = [](const QString& art, const QString& d, QProcess& p) {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TARVION_BACKUPPROBE, {art, d, d + "/user", TARVION_DEPLOYMENT});
        return p.waitForStarted(30000);
    };
    // Waits for the line "START" of the backup probe; false when the probe ended before.
    auto gestartet = [](QProcess& p, QByteArray& out) {
        while (!out.contains("\nSTART: ") && !out.startsWith("START: ")) {
            if (!p.waitForReadyRead(60000) && p.state() != QProcess::Running) return false;
            out += p.readAll();
        }
        return true;
    };

    const int versionen = alteVersionen(haus);
    ASSERT_GT(versionen, 10000);

    // One whole backup: how long it takes, and that it ends as it should. It only reads: the old
    // versions of the bookings are still there for the sweep.
    qint64 dauer = 0;
    QString archiv;
    {
        const QString d = ordner(0);
        QProcess p;
        ASSERT_TRUE(probe("sichern", d, p));
        QByteArray out;
        ASSERT_TRUE(gestartet(p, out)) << out.toStdString();
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(p.waitForFinished(600000));
        dauer = t.elapsed();
        out += p.readAll();
        ASSERT_EQ(p.exitCode(), 0) << out.toStdString();
        ASSERT_TRUE(out.contains("Sichern der Tabelle BUCHUNG")) << out.toStdString();
        const QStringList zips = QDir(d + "/user/Datensicherungen").entryList({"*.zip"}, QDir::Files);
        ASSERT_EQ(zips.size(), 1);
        archiv = root.path() + "/" + zips.first();
        ASSERT_TRUE(QFile::copy(d + "/user/Datensicherungen/" + zips.first(), archiv));
        EXPECT_EQ(arbeitsdateien(d + "/user"), QStringList());
        EXPECT_EQ(alteVersionen(d + "/TARVION.FDB"), versionen);
        EXPECT_EQ(testsupport::Validierungsfehler(d + "/TARVION.FDB"), QString());
    }

    // Ten cuts from 0.3 s after the start to the end of the measured run, by SIGTERM and SIGKILL in turn.
    constexpr int kSchnitte = 10;
    for (int i = 0; i < kSchnitte; ++i) {
        const qint64 ms = 300 + std::max<qint64>(dauer - 300, 0) * i / (kSchnitte - 1);
        const int signal = i % 2 ? SIGKILL : SIGTERM;
        SCOPED_TRACE(QStringLiteral("Schnitt nach %1 ms durch %2")
                         .arg(ms)
                         .arg(signal == SIGKILL ? "SIGKILL" : "SIGTERM")
                         .toStdString());
        const QString d = ordner(i + 1);
        // An earlier finished archive in the folder stays.
        QDir().mkpath(d + "/user/Datensicherungen");
        ASSERT_TRUE(QFile::copy(archiv, d + "/user/Datensicherungen/" + QFileInfo(archiv).fileName()));
        QProcess p;
        ASSERT_TRUE(probe("sichern", d, p));
        QByteArray out;
        ASSERT_TRUE(gestartet(p, out)) << out.toStdString();
        QThread::msleep(static_cast<unsigned long>(ms));
        ::kill(static_cast<pid_t>(p.processId()), signal);
        p.waitForFinished(60000);
        const QStringList fertig = QDir(d + "/user/Datensicherungen").entryList({"*.zip"}, QDir::Files);
        EXPECT_TRUE(fertig.contains(QFileInfo(archiv).fileName()));

        EXPECT_EQ(testsupport::Validierungsfehler(d + "/TARVION.FDB"), QString());

        // The next start: it works and leaves only what a finished run wrote.
        QProcess weiter;
        ASSERT_TRUE(probe("start", d, weiter));
        ASSERT_TRUE(weiter.waitForFinished(300000));
        EXPECT_EQ(weiter.exitCode(), 0) << weiter.readAll().toStdString();
        EXPECT_EQ(arbeitsdateien(d + "/user"), QStringList());
        EXPECT_EQ(QDir(d + "/user/Datensicherungen").entryList({"*.zip"}, QDir::Files), fertig);
        EXPECT_TRUE(QFileInfo(d + "/TARVION.FDB").size() > 0);
        QDir(d).removeRecursively();
    }
}

// The same user starts the program a second time (on another copy of the data) while his first program
// restores an archive that holds a database file: the start leaves that restore's work files (the new
// database beside the live one, the folder of the extracted file, the archive's settings file), the
// restore ends as it should, and then nothing of it is left.
TEST(BackupAbbruch, ASecondStartLeavesTheWorkOfARunningRestore) {
    QTemporaryDir root, tmp;
    ASSERT_TRUE(root.isValid() && tmp.isValid());
    const QString d = root.path() + "/erster", d2 = root.path() + "/zweiter";
    const QString user = root.path() + "/user";
    ASSERT_TRUE(QDir().mkpath(user) && QDir().mkpath(root.path() + "/quelle"));
    for (const QString& ordner : {d, d2, root.path() + "/quelle"}) {
        ASSERT_TRUE(QDir().mkpath(ordner));
        for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"}) {
            ASSERT_TRUE(QFile::copy(testsupport::BuiltDatabase(f), ordner + "/" + f));
            QFile::setPermissions(ordner + "/" + f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    {
        QFile ini(root.path() + "/quelle/TARVION.INI");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[START]\r\nSkin=Aus dem Archiv\r\n");
    }
    const QString archiv = root.path() + "/archiv.zip";
    ZipSchreiben(archiv, "Sicher-2026!",
                 {{"TARVION.FDB", root.path() + "/quelle/TARVION.FDB"},
                  {"TARVION.INI", root.path() + "/quelle/TARVION.INI"}});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    const auto probe = [&](QProcess& p, const QStringList& args) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TARVION_BACKUPPROBE, args);
        return p.waitForStarted(30000);
    };
    const auto ordner = [&] {
        return QDir(tmp.path())
            .entryList({"TarvionWiederherstellung*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
    };

    QProcess erster;
    ASSERT_TRUE(probe(erster, {"wiederherstellen", d, user, TARVION_DEPLOYMENT, archiv}));
    QByteArray out;
    while (!out.contains("MITTE\n")) {
        if (!erster.waitForReadyRead(60000) && erster.state() != QProcess::Running) break;
        out += erster.readAll();
    }
    ASSERT_TRUE(out.contains("MITTE\n")) << out.toStdString();
    ASSERT_TRUE(QFileInfo::exists(d + "/TARVION.FDB.neu"));
    const QStringList arbeit = ordner();
    ASSERT_EQ(arbeit.size(), 1);
    ASSERT_TRUE(QFileInfo::exists(tmp.path() + "/" + arbeit.first() + "/TARVION.FDB"));
    ASSERT_TRUE(QFileInfo::exists(user + "/TARVION.INI.neu"));

    QProcess zweiter;
    ASSERT_TRUE(probe(zweiter, {"start", d2, user, TARVION_DEPLOYMENT}));
    ASSERT_TRUE(zweiter.waitForFinished(300000));
    EXPECT_EQ(zweiter.exitCode(), 0) << zweiter.readAll().toStdString();
    EXPECT_TRUE(QFileInfo::exists(d + "/TARVION.FDB.neu"));
    EXPECT_EQ(ordner(), arbeit);
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/" + arbeit.first() + "/TARVION.FDB"));
    EXPECT_TRUE(QFileInfo::exists(user + "/TARVION.INI.neu"));

    erster.write("weiter\n");
    ASSERT_TRUE(erster.waitForFinished(300000));
    out += erster.readAll();
    EXPECT_EQ(erster.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("FERTIG")) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(d + "/TARVION.FDB.neu"));
    EXPECT_EQ(ordner(), QStringList());
    EXPECT_EQ(QDir(user).entryList({"TARVION26_Arbeit_*"}, QDir::Files), QStringList());
    QFile ini(user + "/TARVION.INI");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("Skin=Aus dem Archiv"));
}

} // namespace
