#pragma once
// Credentials of the program's database connections and the backup-archive password.
// They are deployment settings, read at each call from a file beside the program that only its owner
// may read ("deployment.ini", section [Zugang]); they never appear in logs or messages.

#include <QString>
#include <QStringList>

// Character set of the family's database settings.
enum class TCharSetType { csNone, csWIN1252 };

class TConstants {
public:
    static QString FirebirdUsername();
    static QString FirebirdPassword();
    static QString FirebirdPasswordBK();
    // Password of the server's user that may only read (the report templates' own queries; key
    // FirebirdReaderPassword, empty by default: then the templates read as the program's user).
    static QString FirebirdReaderPassword();
    // The database user of the report templates' own queries: the schema grants it SELECT on every
    // table and view (db/tarvion/96_leserechte.sql), nothing else.
    static constexpr const char* BerichtLeser = "TARVION_LESER";
    // Connection parameters through which the templates' own queries read database `sDatenbank` (a
    // file, or host/port:path on a server), given the program's user and password: as BerichtLeser (a
    // local file: the embedded engine takes the name as given and applies the grants; a server checks
    // FirebirdReaderPassword, and one set up without it gives the program's credentials).
    static QStringList BerichtLeserParams(const QString& sDatenbank, const QString& sBenutzer,
                                          const QString& sKennwort);
    static QString PkStr();
    // Bearer token of the central server (section [Zugang], key CentralServerAuthToken; empty by default).
    static QString CentralServerAuthToken();

    static QString MinVersionAppDomira24ClientServer() { return QStringLiteral("2022.0.20"); }
    [[noreturn]] static QString MinVersionServer();
    static QString GetMsgWouldYouLikeToRemoveData(const QString& AMsg);

    // The built-in client id of the login at the client server (key AuthenticationClientId; empty by
    // default).
    static QString AuthenticationClientId();
    // A value of any section of the settings file; ADefault when the file or the key is missing.
    static QString Setting(const QString& ASection, const QString& AKey, const QString& ADefault);
    // Writes a value into the settings file; the file stays readable by its owner only. False when the
    // file cannot be written.
    static bool WriteSetting(const QString& ASection, const QString& AKey, const QString& AValue);

    // How this PC works with its own data (section [Netzwerk]): alone through the embedded engine
    // (the default), or as the server PC whose program reaches the data through the Firebird server.
    static bool ServerPC();
    // The port of the Firebird server (key Port; 3060 when missing or no port number).
    static QString FirebirdPort();

    // The settings file; by default "deployment.ini" in the program folder.
    static QString DeploymentFile();
    static void SetDeploymentFile(const QString& path);

private:
    // A missing key raises, unless it is optional (then empty).
    static QString read(const QString& key, bool optional = false);
};
