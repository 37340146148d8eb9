#pragma once
// tarvion-drive as a process on a data folder and a user folder of the test's own: copies of the built
// databases, the driver's runs and direct reads and writes of the copied database.

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "tests/support/TestDb.h"
#include "tests/support/Warten.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

namespace testsupport {

struct DriveLauf {
    int rc = -1;
    QStringList out; // lines of standard output
    QString err;
};

// The text of a PDF as pdftotext lays it out, each line with its blanks simplified.
inline QString PdfZeilen(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(kWarteGrenzeMs);
    QStringList zeilen;
    for (const QString& z : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        zeilen << z.simplified();
    return zeilen.join('\n');
}

// The steps that type each value into its field, in the given order.
inline QStringList Tippen(std::initializer_list<std::pair<const char*, QString>> felder) {
    QStringList schritte;
    for (const auto& [feld, wert] : felder)
        schritte << "type" << feld << wert;
    return schritte;
}

// The statement of every listed account made and its preview exported to pdf (the preview stays open).
inline QStringList AbrechnungExportieren(const QString& pdf) {
    return {"command", "Abrechnung/Abrechnung erstellen", "click", "IncAllBtn", "click", "OKBtn", "export",
            pdf};
}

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

    DriveLauf drive(const QStringList& schritte, const QStringList& antworten = {}) const {
        auto p = starten(schritte, antworten);
        return abwarten(*p);
    }

    // The driver started without waiting for it: several may run at once.
    std::unique_ptr<QProcess> starten(const QStringList& schritte, const QStringList& antworten = {}) const {
        QStringList args{"--data", daten, "--home", home};
        args << optionen;
        for (const QString& a : antworten)
            args << "--answer" << a;
        args << schritte;
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.remove("QT_QPA_PLATFORM"); // the driver runs offscreen by itself
        for (auto it = umgebung.begin(); it != umgebung.end(); ++it)
            env.insert(it.key(), it.value());
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(root.path());
        if (vorsatz.isEmpty())
            p->start(TARVION_BUILD_DIR "/tarvion-drive", args);
        else
            p->start(vorsatz.first(),
                     vorsatz.mid(1) + QStringList{TARVION_BUILD_DIR "/tarvion-drive"} + args);
        return p;
    }

    // The end of a driver from starten() (also one that has ended already); ms only keeps a hung driver
    // from holding the test for ever.
    static DriveLauf abwarten(QProcess& p, int ms = kWarteGrenzeMs) {
        DriveLauf l;
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(ms)) {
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

    // The message boxes of a run ("MSG: " lines), and everything it wrote for a failure's report.
    static QStringList Meldungen(const DriveLauf& l) {
        QStringList out;
        for (const QString& z : l.out)
            if (z.startsWith("MSG: ")) out << z;
        return out;
    }
    static std::string Text(const DriveLauf& l) { return (l.err + "\n" + l.out.join('\n')).toStdString(); }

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

    // A template of its own in the reports database of the data folder, with one query "Abfrage"; each
    // expression of `zeilen` is a line of its detail band.
    void vorlage(int nr, const QString& sql, const QStringList& zeilen = {}) const {
        QString band;
        for (int i = 0; i < zeilen.size(); ++i)
            band +=
                QString(
                    "    <expression left=\"0\" top=\"%1\" width=\"170\" height=\"5\" expression=\"%2\"/>\n")
                    .arg(i * 5)
                    .arg(zeilen[i].toHtmlEscaped());
        if (!band.isEmpty())
            band = QString("  <band kind=\"detail\" name=\"Zeilen\" height=\"%1\" dataset=\"Abfrage\">\n%2  "
                           "</band>\n")
                       .arg(zeilen.size() * 5)
                       .arg(band);
        const QString xml =
            QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<report name=\"Probe%1\" title=\"Probe\">\n"
                    "  <page width=\"210\" height=\"297\" left=\"20\" top=\"15\" right=\"15\" "
                    "bottom=\"15\"/>\n"
                    "  <dataset name=\"Abfrage\"><sql>%2</sql></dataset>\n"
                    "  <band kind=\"title\" name=\"Titel\" height=\"10\">\n"
                    "    <label name=\"T\" left=\"0\" top=\"0\" width=\"50\" height=\"5\" "
                    "caption=\"Probe\"/>\n"
                    "  </band>\n%3"
                    "</report>\n")
                .arg(nr)
                .arg(sql.toHtmlEscaped(), band);
        TIBDatabase db;
        TIBTransaction tr(&db);
        db.DatabaseName = daten + "/BERICHTE.FDB";
        db.Params << "user_name=SYSDBA"
                  << "password=";
        db.DefaultTransaction = &tr;
        db.Open();
        TIBSQL q(&db, &tr);
        q.SetSQL("insert into QRREPORT (NR, TYP, NAME, REPORT) values (:NR, 'Probe', 'Probe', :R)");
        q.ParamByName("NR").SetAsInteger(nr);
        q.ParamByName("R").SetAsMemo(xml);
        q.ExecQuery();
        tr.Commit();
        db.Close();
    }

    QTemporaryDir root;
    QString daten, home, runtime;
    // Variables the driver gets beside the test's own environment.
    QMap<QString, QString> umgebung;
    // Options after --data and --home, e.g. --deployment FILE.
    QStringList optionen;
    // A command (with its arguments) the driver runs under, e.g. setpriv with fewer rights.
    QStringList vorsatz;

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
