// The database connection of the global state object, the port test and the service log.

#include "core/mGlobvars.h"

#include "Lib/Constants.h"
#include "core/mMain_Datamod.h"
#include "core/mcamain.h"
#include "core/uDBFehler.h"
#include "platform/db/IBQuery.h"
#include "platform/sys/CrashReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTextStream>
#include <ibase.h>

namespace {

// The credentials the main window read at start; without a main window (tools, tests) the same
// deployment settings.
QString fbUser() {
    if (Main) return Main->sFBUsrNm;
    return TConstants::FirebirdUsername();
}

QString fbKey() {
    if (Main) return Main->sFBUsrKy;
    return TConstants::FirebirdPasswordBK();
}

QString fbPort() {
    // An empty port in the main window counts as not set and falls back to the deployment setting,
    // while user and key are taken from the main window even when they are empty.
    if (Main && !Main->sFBPort.isEmpty()) return Main->sFBPort;
    return TConstants::FirebirdPort();
}

// The user may read the data, and the database is not set to read only: a start on it would fail at
// every step. Raises the engine's error.
void mDarfArbeiten(TIBDatabase& db) {
    TIBTransaction tr(&db);
    // The transaction is read only, so the probe can also run on a database that refuses writes
    // and gets as far as asking for that state.
    tr.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")};
    TIBQuery q(&db, &tr);
    // Only the success of the select counts: an empty STATUS passes, while a missing table or a
    // missing right makes Open raise.
    q.SetSQL(QStringLiteral("select first 1 NR from STATUS"));
    q.Open();
    q.Close();
    q.SetSQL(QStringLiteral("select MON$READ_ONLY from MON$DATABASE"));
    q.Open();
    const bool nurLesen = !q.Eof() && q.Fields(0).AsInteger() == 1;
    q.Close();
    tr.Commit();
    // The exception is built like the engine's own error for a write, so the catch in
    // mConnectToDataBase handles it the same way as a failed open.
    if (nurLesen)
        throw EIBError(QStringLiteral("attempted update on read-only database (probe at connect)"), -817,
                       isc_read_only_database, {isc_read_only_database}, QStringLiteral("25006"));
}

void openWith(TIBDatabase& db, const QString& name, const QStringList& params) {
    db.DatabaseName = name;
    db.Params = params;
    db.LoginPrompt = false;
    db.Open();
}

} // namespace

// Returns 1 when both databases are open. The data database comes first, and the report database
// is opened only once the first has been accepted.
int TVars::mConnectToDataBase(bool pServer, const QString& sDataBaseName, const QString& sIP,
                              const QString& sPort, QString& sFehler) {
    // A folder name with a host ("host/port:folder") goes through a Firebird server, a plain folder is
    // opened by the embedded engine. The server PC tests its own server's port first.
    if (!pServer && !sDataBaseName.startsWith(QLatin1Char('/')) && !IsTCPPortAllowedEx(sPort.toInt(), sIP)) {
        // The data module may not exist yet at this point. Where it does, both connections are
        // closed, so none outlives a failed port test.
        if (Main_DM) {
            Main_DM->IBDatabaseBerichte.Close();
            Main_DM->IBDatabase1.Close();
        }
        sFehler = QStringLiteral("Verbindung zur Datenbank nicht möglich.") + QLatin1Char('\r') +
                  QStringLiteral("Der Firebird-Server dieses PCs antwortet auf ") + sIP +
                  QStringLiteral(" nicht auf Port ") + sPort + QStringLiteral(".") + QLatin1Char('\r') +
                  QStringLiteral("Bitte starten Sie den Server als Administrator mit \"systemctl start "
                                 "firebird3.0\" oder richten Sie ihn mit \"bash tools/tarvion.sh server\" "
                                 "ein. Arbeitet dieser PC ohne Arbeitsplätze, stellen Sie in den "
                                 "Netzwerkeinstellungen \"Einzelplatz\" ein.");
        return 0;
    }
    // The callers pass sDatabaseName itself, which changes below.
    const QString folder = sDataBaseName;
    TIBDatabase& berichte = Main_DM->IBDatabaseBerichte;
    TIBDatabase& daten = Main_DM->IBDatabase1;
    // Declared outside the try so that the catch can tell which of the two files was being opened
    // when the error came.
    QString datei;
    try {
        berichte.Close();
        daten.Close();
        // The folder must already end in its separator, as mDatenbankVerzeichnis returns it:
        // "server/3050:/opt/tarvion/Daten/" becomes "server/3050:/opt/tarvion/Daten/TARVION.FDB".
        // The member then holds a file name, after a failure too, so mBuildPath has to set the
        // folder again before the member is passed in for another connect.
        sDatabaseName = folder + QStringLiteral("TARVION.FDB");
        QStringList params;
        params << QStringLiteral("user_name=") + fbUser() << QStringLiteral("password=") + fbKey()
               << QStringLiteral("lc_ctype=UTF8");
        datei = sDatabaseName;
        openWith(daten, datei, params);
        // Another program's database (or an empty one) is not touched: nothing runs on it.
        QString fremd = mKeineTarvionDatenbank(daten, datei);
        // Runs after the check for a foreign database, because a database without STATUS would
        // otherwise fail here with a plain SQL error instead of the text in fremd.
        if (fremd.isEmpty()) mDarfArbeiten(daten);
        datei = folder + QStringLiteral("BERICHTE.FDB");
        if (fremd.isEmpty()) {
            openWith(berichte, datei, params);
            fremd = mKeineTarvionDatenbank(berichte, datei, {"QRREPORT"});
        }
        // A text in fremd may come from either check, so both connections are closed whichever
        // file was refused.
        if (!fremd.isEmpty()) {
            berichte.Close();
            daten.Close();
            sFehler = QStringLiteral("Verbindung zur Datenbank ") + sDatabaseName +
                      QStringLiteral(" nicht möglich.") + QStringLiteral("\r\r") + fremd;
            return 0;
        }
        return berichte.Connected() ? 1 : 0;
    } catch (const std::exception& e) {
        sFehler = QStringLiteral("Verbindung zur Datenbank ") + sDatabaseName +
                  QStringLiteral(" nicht möglich.") + QStringLiteral("\r\r") + mDBFehlerText(e, datei);
        return 0;
    }
}

// Copies the source beside the target as ".neu", opens that copy as a test and only then replaces
// the target. Until the test has passed, the existing target is untouched.
bool TVars::mDatenbankDateiZurueckspielen(const QString& sQuelle, const QString& sZiel, QString& sFehler) {
    const QString neu = sZiel + QStringLiteral(".neu");
    // QFile::copy does not overwrite, so a copy left by an earlier run would make this one fail.
    QFile::remove(neu);
    if (!QFile::copy(sQuelle, neu)) {
        sFehler = QStringLiteral("Die Datei \"") + QDir::toNativeSeparators(sQuelle) +
                  QStringLiteral("\" konnte nicht nach \"") + QDir::toNativeSeparators(sZiel) +
                  QStringLiteral("\" kopiert werden.");
        return false;
    }
    // QFile::copy takes over the permissions of the source; a write-protected backup would
    // otherwise give a database file that cannot be written.
    QFile::setPermissions(neu, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        TIBDatabase probe;
        // Declared after the database, so it is destroyed before the database it refers to. On an
        // exception both are gone before the catch removes the file.
        TIBTransaction tr(&probe);
        probe.DefaultTransaction = &tr;
        probe.DatabaseName = neu;
        probe.Params = {QStringLiteral("user_name=") + fbUser(), QStringLiteral("password=") + fbKey(),
                        QStringLiteral("lc_ctype=UTF8")};
        probe.Open();
        if (!probe.TableExists(QStringLiteral("OBJEKTE")))
            throw EDatabaseError(QStringLiteral("Die Datei enthält keine Tarvion-Datenbank."));
        probe.Close();
    } catch (const std::exception& e) {
        QFile::remove(neu);
        sFehler = QStringLiteral("Die Datei \"") + QDir::toNativeSeparators(sQuelle) +
                  QStringLiteral("\" ist keine brauchbare Sicherung der Datenbank.\r\r") +
                  mDBFehlerText(e, sQuelle);
        return false;
    }
    // QFile::rename does not replace an existing file, so the old target has to go first.
    if (QFileInfo::exists(sZiel) && !QFile::remove(sZiel)) {
        QFile::remove(neu);
        sFehler = QStringLiteral("Die Datei \"") + QDir::toNativeSeparators(sZiel) +
                  QStringLiteral("\" kann nicht ersetzt werden.");
        return false;
    }
    // If this fails, the old target is already gone and the tested copy stays on disk under its
    // ".neu" name.
    if (!QFile::rename(neu, sZiel)) {
        sFehler = QStringLiteral("Die Datei \"") + QDir::toNativeSeparators(sZiel) +
                  QStringLiteral("\" kann nicht angelegt werden.");
        return false;
    }
    return true;
}

QString TVars::mDatenbankVerzeichnis(const QString& sIP, const QString& sPath) {
    return mDatenbankVerzeichnis(sIP, sPath, fbPort());
}

// The first character decides the style: "/opt/tarvion" gives "server/3050:/opt/tarvion/Daten/",
// anything else is treated as a Windows path, so "C:\Tarvion" gives
// "server/3050:C:\Tarvion\daten\". The separator is added only where it is missing, and an empty
// path gives an empty result without a host.
QString TVars::mDatenbankVerzeichnis(const QString& sIP, const QString& sPath, const QString& sPort) {
    if (sPath.isEmpty()) return QString();
    const QString p = QLatin1Char('/') + sPort;
    QString path = sPath;
    if (path.startsWith(QLatin1Char('/'))) {
        if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
        return sIP + p + QLatin1Char(':') + path + QStringLiteral("Daten/");
    }
    if (!path.endsWith(QLatin1Char('\\'))) path += QLatin1Char('\\');
    return sIP + p + QLatin1Char(':') + path + QStringLiteral("daten\\");
}

void TVars::mBuildPath(const QString& sIP, const QString& sPath) {
    sDatabaseName = mDatenbankVerzeichnis(sIP, sPath);
}

bool TVars::MainDBDisconnect() {
    if (!Main_DM) return true;
    // Has to come before the close, while the connection is still there.
    Main_DM->mSpeichern();
    Main_DM->IBDatabase1.Close();
    return !Main_DM->IBDatabase1.Connected();
}

// Blocks the caller for up to three seconds. True means only that something accepted the TCP
// connection, not that it is a Firebird server.
bool TVars::IsTCPPortAllowedEx(int p_nPort, const QString& p_sAddress) {
    QTcpSocket s;
    s.connectToHost(p_sAddress, static_cast<quint16>(p_nPort));
    const bool ok = s.waitForConnected(3000);
    s.abort();
    return ok;
}

// Rewrites the whole log on each call and keeps the newest 200 lines: with 200 lines in the file,
// the new one makes 201 and the oldest is dropped.
void TVars::mServiceLog(const QString& sText) {
    const QString file = IniPfad + QStringLiteral("service_datei.log");
    QStringList lines;
    QFile in(file);
    // A file that cannot be opened, such as on the first call, simply leaves the list empty.
    if (in.open(QIODevice::ReadOnly)) {
        QTextStream ts(&in);
        ts.setEncoding(QStringConverter::Utf8);
        while (!ts.atEnd())
            lines << ts.readLine();
        in.close();
    }
    lines << QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) +
                 QStringLiteral("  ") + sText;
    while (lines.size() > 200)
        lines.removeFirst();
    // QSaveFile writes to a temporary file and replaces the log only in commit, so a failed write
    // leaves the old log in place.
    QSaveFile out(file);
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok) {
        // The UTF-8 byte order mark is written anew each time; the text stream skips it when
        // reading, so it does not pile up in the first line.
        out.write("\xEF\xBB\xBF");
        for (const QString& l : lines)
            out.write((l + QLatin1Char('\n')).toUtf8());
        ok = out.commit();
    }
    // A failed log raises nothing; the text goes to the debug output together with the file error.
    if (!ok)
        qDebug("%s", qPrintable(QStringLiteral("mServiceLog: ") + out.errorString() + QStringLiteral(" / ") +
                                sText));
}

void mServiceLogAusnahme(const QString& sWo) {
    // simplified() turns line breaks into spaces, so a message of several lines takes up just one
    // of the 200 log lines.
    const QString sText = sWo + QStringLiteral(": ") + tsys::CurrentExceptionText().simplified();
    if (Vars)
        Vars->mServiceLog(sText);
    else
        qWarning("%s", qPrintable(sText));
}
