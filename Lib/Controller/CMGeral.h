#pragma once
// The central server's and the client server's general calls: echo, connection tests, time, public
// address, and the announcements of the connection state on the message bus. Every request goes
// through the request facade.

#include <QDateTime>
#include <QString>

class TCMGeral {
public:
    // Production base of the central server ("…/api/v1/Central/"); raises when none is set.
    static QString ProductionBase();
    // The switchable base (development endpoint on the maker's machine); raises when none is set.
    static QString SwitchableBase();

    static QString CentralServerEcho();
    static void CentralServerTestConnection();
    static QString CentralServerEchoClientServer(int AKey);
    static QString CentralServerDateTimeClientServer(int AKey);
    static QDateTime CentralServerDateTimeDatabaseClientServer(int AKey);
    static QDateTime CentralServerDateTimeServerClientServer(int AKey);
    static QString CentralServerPublicIp();
    // Raises when the network does not reach the central server's host.
    static void ClientServerTestConnection();
    static void ClientServerTestConnectionV2();
    static QString ClientServerEcho(int ATimeOut, bool AIsCheckMinServerVersion);
    static QString ClientServerDateTime();
    static QDateTime ClientServerDateTimeDatabase();
    static QDateTime ClientServerDateTimeServer();
    static void ClientServerCheckAuth(bool AThrowException, bool ACheckInternet);
    static void ConnectionSendActionCentralServer(bool AConnected);
    static void ConnectionSendActionClientServer(bool AConnected);

    // A date-time value of a JSON text: as date-time text, else as serial number, else invalid.
    static QDateTime DateTimeOfKey(const QString& AJson, const QString& AKey);
    // The central server's display name in messages.
    static QString CentralServerName() { return QStringLiteral("Zentralserver"); }
};
