// The database connection of the global state object, the port test and the service log.

#include "core/mGlobvars.h"

#include "Lib/Constants.h"
#include "core/mMain_Datamod.h"
#include "core/mcamain.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTextStream>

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
    return QStringLiteral("3060");
}

QString messageOf(const std::exception& e) {
    if (auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->Message();
    return QString::fromUtf8(e.what());
}

void openWith(TIBDatabase& db, const QString& name, const QStringList& params) {
    db.DatabaseName = name;
    db.Params = params;
    db.LoginPrompt = false;
    db.Open();
}

} // namespace

int TVars::mConnectToDataBase(bool pServer, const QString& sDataBaseName, const QString& sIP,
                              const QString& sPort, QString& sFehler) {
    // A local database is opened by the embedded engine; only a workstation goes through a server, so
    // there is no port to test for the local case.
    Q_UNUSED(pServer);
    Q_UNUSED(sIP);
    Q_UNUSED(sPort);
    // The callers pass sDatabaseName itself, which changes below.
    const QString folder = sDataBaseName;
    TIBDatabase& berichte = Main_DM->IBDatabaseBerichte;
    TIBDatabase& daten = Main_DM->IBDatabase1;
    try {
        berichte.Close();
        daten.Close();
        sDatabaseName = folder + QStringLiteral("TARVION.FDB");
        QStringList params;
        params << QStringLiteral("user_name=") + fbUser() << QStringLiteral("password=") + fbKey()
               << QStringLiteral("lc_ctype=UTF8");
        openWith(daten, sDatabaseName, params);
        openWith(berichte, folder + QStringLiteral("BERICHTE.FDB"), params);
        return berichte.Connected() ? 1 : 0;
    } catch (const std::exception& e) {
        sFehler =
            QStringLiteral("Verbindung zur Datenbank ") + sDatabaseName + QStringLiteral(" nicht möglich.") +
            QStringLiteral("\r\r") + messageOf(e) + QStringLiteral("\r\r") +
            QStringLiteral("Als Ursache können folgende Punkte infrage kommen:") + QLatin1Char('\r') +
            QStringLiteral("- in der Firewall wurde der Port 3060 des Firebird nicht freigegeben") +
            QLatin1Char('\r') +
            QStringLiteral("- die vorhandene Firebird-Installation ist fehlerhaft und muss neu installiert "
                           "werden") +
            QLatin1Char('\r') + sTarvionHilfeDatenbank;
        return 0;
    }
}

QString TVars::mDatenbankVerzeichnis(const QString& sIP, const QString& sPath) {
    if (sPath.isEmpty()) return QString();
    const QString p = QLatin1Char('/') + fbPort();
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
