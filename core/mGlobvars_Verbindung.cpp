// The database connection of the global state object, the port test and the service log.

#include "core/mGlobvars.h"

#include "Lib/Constants.h"
#include "core/mMain_Datamod.h"
#include "core/mcamain.h"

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
    if (Main && !Main->sFBPort.isEmpty()) return Main->sFBPort;
    return TConstants::FirebirdPort();
}

QString messageOf(const std::exception& e) {
    if (auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->Message();
    return QString::fromUtf8(e.what());
}

// A connection name with a host ("host/port:file") goes through a Firebird server.
bool ueberServer(const QString& sDatei) {
    const int colon = static_cast<int>(sDatei.indexOf(QLatin1Char(':')));
    return colon > 0 && !sDatei.startsWith(QLatin1Char('/')) && sDatei.left(colon).contains(QLatin1Char('/'));
}

void openWith(TIBDatabase& db, const QString& name, const QStringList& params) {
    db.DatabaseName = name;
    db.Params = params;
    db.LoginPrompt = false;
    db.Open();
}

} // namespace

TVars::TVerbindungsUrsache TVars::mVerbindungsUrsache(const std::exception& e, const QString& sDatei) {
    const auto* ib = dynamic_cast<const EIBError*>(&e);
    if (!ib) return TVerbindungsUrsache::Unbekannt;
    const bool lokal = !sDatei.contains(QLatin1Char(':'));
    if (ib->HasCode(isc_login)) return TVerbindungsUrsache::Anmeldung;
    for (long c : {isc_network_error, isc_net_connect_err, isc_net_lookup_err, isc_net_read_err,
                   isc_net_write_err, isc_conn_lost})
        if (ib->HasCode(c)) return TVerbindungsUrsache::Netzwerk;
    if (ib->HasCode(isc_already_opened) || ib->HasCode(isc_lock_timeout) || ib->HasCode(isc_file_in_use))
        return TVerbindungsUrsache::InBenutzung;
    if (ib->HasCode(isc_no_priv) || ib->HasCode(isc_read_only_database) || ib->HasCode(isc_io_access_err))
        return TVerbindungsUrsache::KeinSchreibrecht;
    if (lokal && QFileInfo(sDatei).isDir()) return TVerbindungsUrsache::Ordner;
    if (ib->HasCode(isc_io_open_err)) {
        if (lokal && QFileInfo::exists(sDatei)) return TVerbindungsUrsache::KeinSchreibrecht;
        return TVerbindungsUrsache::Fehlt;
    }
    for (long c :
         {isc_bad_db_format, isc_wrong_ods, isc_badodsver, isc_db_corrupt, isc_bug_check, isc_page_type_err,
          isc_bad_checksum, isc_badpage, isc_io_read_err, isc_random, isc_no_crypt_plugin})
        if (ib->HasCode(c)) return TVerbindungsUrsache::Beschaedigt;
    return TVerbindungsUrsache::Unbekannt;
}

QString TVars::mVerbindungsFehlerText(const std::exception& e, const QString& sDatei) {
    const QString datei = QStringLiteral("\"") + QDir::toNativeSeparators(sDatei) + QLatin1Char('"');
    QString ursache;
    switch (mVerbindungsUrsache(e, sDatei)) {
    case TVerbindungsUrsache::Beschaedigt:
        ursache = QStringLiteral("Die Datenbankdatei ") + datei +
                  QStringLiteral(" ist beschädigt oder leer. Bitte spielen Sie eine Datensicherung zurück.");
        break;
    case TVerbindungsUrsache::Ordner:
        ursache = QStringLiteral("An der Stelle der Datenbankdatei ") + datei +
                  QStringLiteral(" liegt ein Ordner. Bitte legen Sie die Datenbankdatei dorthin oder spielen "
                                 "Sie eine Datensicherung zurück.");
        break;
    case TVerbindungsUrsache::Fehlt:
        ursache = QStringLiteral("Die Datenbankdatei ") + datei + QStringLiteral(" wurde nicht gefunden.");
        break;
    case TVerbindungsUrsache::InBenutzung:
        if (ueberServer(sDatei)) {
            const QString host = sDatei.left(sDatei.indexOf(QLatin1Char('/')));
            const bool hier = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
            ursache =
                QStringLiteral("Die Datenbankdatei ") + datei +
                (hier ? QStringLiteral(" ist auf diesem PC direkt geöffnet")
                      : QStringLiteral(" ist auf dem Server-PC direkt geöffnet")) +
                QStringLiteral("; für Arbeitsplätze muss der Server-PC über den Firebird-Server arbeiten. "
                               "Bitte stellen Sie auf dem Server-PC in den Netzwerkeinstellungen "
                               "\"Server-PC\" ein und starten Sie Tarvion dort neu.");
        } else {
            ursache = QStringLiteral("Die Datenbankdatei ") + datei +
                      QStringLiteral(" wird gerade von einem anderen Programm oder einer zweiten "
                                     "Tarvion-Sitzung benutzt. Bitte beenden Sie das andere Programm und "
                                     "starten Sie Tarvion erneut. Arbeiten Arbeitsplätze über den "
                                     "Firebird-Server mit diesen Daten, muss dieser PC als Server-PC "
                                     "arbeiten: in der Datei deployment.ini im Programmordner im Abschnitt "
                                     "[Netzwerk] \"Betrieb=Server\" eintragen.");
        }
        break;
    case TVerbindungsUrsache::KeinSchreibrecht:
        ursache = QStringLiteral("Tarvion darf die Datenbankdatei ") + datei +
                  QStringLiteral(" nicht schreiben. Bitte geben Sie Ihrem Benutzer Schreibrechte für die "
                                 "Datei und ihren Ordner.");
        break;
    case TVerbindungsUrsache::Anmeldung:
        ursache =
            QStringLiteral("Benutzername oder Kennwort für den Firebird-Server sind falsch. Bitte "
                           "prüfen Sie die Zugangsdaten in der Datei deployment.ini im Programmordner.");
        break;
    case TVerbindungsUrsache::Netzwerk:
        return messageOf(e) + QStringLiteral("\r\r") +
               QStringLiteral("Als Ursache können folgende Punkte infrage kommen:") + QLatin1Char('\r') +
               QStringLiteral("- in der Firewall wurde der Port ") + fbPort() +
               QStringLiteral(" des Firebird nicht freigegeben") + QLatin1Char('\r') +
               QStringLiteral(
                   "- die vorhandene Firebird-Installation ist fehlerhaft und muss neu installiert "
                   "werden") +
               QLatin1Char('\r') + sTarvionHilfeDatenbank;
    case TVerbindungsUrsache::Unbekannt:
        return messageOf(e) + QStringLiteral("\r\r") + sTarvionHilfeDatenbank;
    }
    return ursache + QStringLiteral("\r\rMeldung der Datenbank: ") + messageOf(e);
}

int TVars::mConnectToDataBase(bool pServer, const QString& sDataBaseName, const QString& sIP,
                              const QString& sPort, QString& sFehler) {
    // A folder name with a host ("host/port:folder") goes through a Firebird server, a plain folder is
    // opened by the embedded engine. The server PC tests its own server's port first.
    if (!pServer && !sDataBaseName.startsWith(QLatin1Char('/')) && !IsTCPPortAllowedEx(sPort.toInt(), sIP)) {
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
    QString datei;
    try {
        berichte.Close();
        daten.Close();
        sDatabaseName = folder + QStringLiteral("TARVION.FDB");
        QStringList params;
        params << QStringLiteral("user_name=") + fbUser() << QStringLiteral("password=") + fbKey()
               << QStringLiteral("lc_ctype=UTF8");
        datei = sDatabaseName;
        openWith(daten, datei, params);
        datei = folder + QStringLiteral("BERICHTE.FDB");
        openWith(berichte, datei, params);
        return berichte.Connected() ? 1 : 0;
    } catch (const std::exception& e) {
        sFehler = QStringLiteral("Verbindung zur Datenbank ") + sDatabaseName +
                  QStringLiteral(" nicht möglich.") + QStringLiteral("\r\r") +
                  mVerbindungsFehlerText(e, datei);
        return 0;
    }
}

bool TVars::mDatenbankDateiZurueckspielen(const QString& sQuelle, const QString& sZiel, QString& sFehler) {
    const QString neu = sZiel + QStringLiteral(".neu");
    QFile::remove(neu);
    if (!QFile::copy(sQuelle, neu)) {
        sFehler = QStringLiteral("Die Datei \"") + QDir::toNativeSeparators(sQuelle) +
                  QStringLiteral("\" konnte nicht nach \"") + QDir::toNativeSeparators(sZiel) +
                  QStringLiteral("\" kopiert werden.");
        return false;
    }
    QFile::setPermissions(neu, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        TIBDatabase probe;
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
                  mVerbindungsFehlerText(e, sQuelle);
        return false;
    }
    if (QFileInfo::exists(sZiel) && !QFile::remove(sZiel)) {
        QFile::remove(neu);
        sFehler = QStringLiteral("Die Datei \"") + QDir::toNativeSeparators(sZiel) +
                  QStringLiteral("\" kann nicht ersetzt werden.");
        return false;
    }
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
    if (Main_DM->IBTransaction1.InTransaction()) Main_DM->IBTransaction1.CommitRetaining();
    Main_DM->IBDatabase1.Close();
    return !Main_DM->IBDatabase1.Connected();
}

bool TVars::IsTCPPortAllowedEx(int p_nPort, const QString& p_sAddress) {
    QTcpSocket s;
    s.connectToHost(p_sAddress, static_cast<quint16>(p_nPort));
    const bool ok = s.waitForConnected(3000);
    s.abort();
    return ok;
}

void TVars::mServiceLog(const QString& sText) {
    const QString file = IniPfad + QStringLiteral("service_datei.log");
    QStringList lines;
    QFile in(file);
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
    QSaveFile out(file);
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok) {
        out.write("\xEF\xBB\xBF");
        for (const QString& l : lines)
            out.write((l + QLatin1Char('\n')).toUtf8());
        ok = out.commit();
    }
    if (!ok)
        qDebug("%s", qPrintable(QStringLiteral("mServiceLog: ") + out.errorString() + QStringLiteral(" / ") +
                                sText));
}
