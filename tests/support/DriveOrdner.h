#pragma once
// tarvion-drive as a process on a data folder and a user folder of the test's own: copies of the built
// databases, the driver's runs and direct reads and writes of the copied database.

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace testsupport {

struct DriveLauf {
    int rc = -1;
    QStringList out; // lines of standard output
    QString err;
};

class TDriveOrdner {
public:
    // The folders and the database copies; with bSkripte the built templates go into the data folder.
    bool Anlegen(bool bSkripte = false) {
        if (!root.isValid()) return false;
        daten = root.path() + "/daten";
        home = root.path() + "/home";
        runtime = root.path() + "/run";
        if (!QDir().mkpath(daten) || !QDir().mkpath(runtime)) return false;
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const char* f : {"TARVION.FDB", "BERICHTE.FDB"}) {
            const QString target = daten + "/" + f;
            if (!QFile::copy(BuiltDatabase(f), target)) return false;
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        if (bSkripte) {
            const QDir skripte(TARVION_BUILD_DIR "/Daten/SKRIPTE");
            if (!QDir().mkpath(daten + "/SKRIPTE")) return false;
            for (const QString& f : skripte.entryList(QDir::Files))
                if (!QFile::copy(skripte.filePath(f), daten + "/SKRIPTE/" + f)) return false;
        }
        return true;
    }

    // The driver started on the steps; the caller reads its output while it runs.
    void starten(QProcess& p, const QStringList& schritte, const QStringList& antworten = {}) const {
        QStringList args{"--data", daten, "--home", home};
        for (const QString& a : antworten)
            args << "--answer" << a;
        args << schritte;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.remove("QT_QPA_PLATFORM"); // the driver runs offscreen by itself
        for (auto it = umgebung.begin(); it != umgebung.end(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root.path());
        p.start(TARVION_BUILD_DIR "/tarvion-drive", args);
    }

    DriveLauf drive(const QStringList& schritte, const QStringList& antworten = {}) const {
        QProcess p;
        starten(p, schritte, antworten);
        DriveLauf l;
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "tarvion-drive did not end";
            return l;
        }
        l.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        l.out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        l.err = QString::fromUtf8(p.readAllStandardError());
        return l;
    }

    QVariant scalar(const QString& sql) const {
        TIBDatabase db;
        TIBTransaction tr(&db);
        verbinden(db, tr);
        TIBQuery q(&db);
        q.SetSQL(sql);
        q.Open();
        const QVariant v = q.Eof() ? QVariant() : q.Fields(0).Value();
        q.Close();
        db.Close();
        return v;
    }

    void exec(const QString& sql) const {
        TIBDatabase db;
        TIBTransaction tr(&db);
        verbinden(db, tr);
        TIBSQL q(&db, &tr);
        q.SetSQL(sql);
        q.ExecQuery();
        tr.Commit();
        db.Close();
    }

    QTemporaryDir root;
    QString daten, home, runtime;
    // Variables the driver gets beside the test's own environment.
    QMap<QString, QString> umgebung;

private:
    void verbinden(TIBDatabase& db, TIBTransaction& tr) const {
        db.DatabaseName = daten + "/TARVION.FDB";
        db.Params << "user_name=SYSDBA"
                  << "password="
                  << "lc_ctype=UTF8";
        db.DefaultTransaction = &tr;
        db.Open();
    }
};

} // namespace testsupport
