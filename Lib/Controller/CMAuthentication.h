#pragma once
// Login at the client server and renewal of the token; the login values go into the app settings
// (Config().App()) and a "Token" change is announced on the bus.

#include <QString>

class TCMAuthentication {
public:
    static QString Authentication(const QString& AUserName, const QString& APassword);
    static QString AuthenticationV2(const QString& AUserName, const QString& APassword);
    // Raises: the client server's token is not available in this library.
    static QString GetUsers();
    static QString GetUsers(const QString& AToken);
    static QString Refresh(const QString& AToken);
    // Takes the login values of an answer over.
    static void TakeOver(const QString& AAnswer);
};
