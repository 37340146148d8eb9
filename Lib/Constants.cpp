/*
 * Reads deployment settings from an ini file and derives connection values from them. Nothing is
 * cached: a lookup opens the file again, so an edit or a changed path takes effect at the next
 * call. Credentials go through read, which raises for a missing file or a missing required key,
 * while Setting falls back to the caller's default. The path override is shared by the whole
 * process.
 */
#include "Lib/Constants.h"

#include "Lib/Exceptions.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {
// A function-local static is built on first use, so the override can be set or read even while
// other static objects are still being initialised.
QString& deploymentPath() {
    static QString p;
    return p;
}
} // namespace

QString TConstants::DeploymentFile() {
    if (!deploymentPath().isEmpty()) return deploymentPath();
    // Needs an existing QCoreApplication, from which Qt works out the program folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/deployment.ini");
}

void TConstants::SetDeploymentFile(const QString& path) {
    // An empty path brings back the default file.
    deploymentPath() = path;
}

QString TConstants::read(const QString& key, bool optional) {
    const QString file = DeploymentFile();
    const QFileInfo fi(file);
    if (!fi.exists()) throw ELibException(QStringLiteral("Die Datei \"%1\" fehlt.").arg(file));
    if (!fi.isReadable())
        throw ELibException(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(file));
    TIniFile ini(file);
    // The marker tells an absent key from an empty value: "PkStr=" returns an empty text, while no
    // "PkStr" entry at all raises.
    static const QString missing = QStringLiteral("\x01");
    const QString v = ini.ReadString(QStringLiteral("Zugang"), key, missing);
    if (v == missing && optional) return QString();
    if (v == missing)
        throw ELibException(QStringLiteral("In der Datei \"%1\" fehlt der Eintrag \"%2\".").arg(file, key));
    return v;
}

QString TConstants::FirebirdUsername() {
    return read(QStringLiteral("FirebirdUsername"));
}
QString TConstants::FirebirdPassword() {
    return read(QStringLiteral("FirebirdPassword"));
}
QString TConstants::FirebirdPasswordBK() {
    return read(QStringLiteral("FirebirdPasswordBK"));
}
QString TConstants::FirebirdReaderPassword() {
    return read(QStringLiteral("FirebirdReaderPassword"), true);
}
QStringList TConstants::BerichtLeserParams(const QString& sDatenbank, const QString& sBenutzer,
                                           const QString& sKennwort) {
    // The colon separates host and path: "/data/a.fdb" gets a user name without a password,
    // "srv/3060:/data/a.fdb" goes on to the password choice below.
    if (!sDatenbank.contains(QLatin1Char(':')))
        return {QStringLiteral("user_name=") + QLatin1String(BerichtLeser)};
    const QString sLeserKennwort = FirebirdReaderPassword();
    if (!sLeserKennwort.isEmpty())
        return {QStringLiteral("user_name=") + QLatin1String(BerichtLeser),
                QStringLiteral("password=") + sLeserKennwort};
    return {QStringLiteral("user_name=") + sBenutzer, QStringLiteral("password=") + sKennwort};
}
QString TConstants::CentralServerAuthToken() {
    return read(QStringLiteral("CentralServerAuthToken"), true);
}
QString TConstants::AuthenticationClientId() {
    return read(QStringLiteral("AuthenticationClientId"), true);
}

QString TConstants::Setting(const QString& ASection, const QString& AKey, const QString& ADefault) {
    static const QString missing = QStringLiteral("\x01");
    const QString v = TIniFile(DeploymentFile()).ReadString(ASection, AKey, missing);
    // An entry that is present but empty gives an empty text, not ADefault.
    return v == missing ? ADefault : v.trimmed();
}

bool TConstants::WriteSetting(const QString& ASection, const QString& AKey, const QString& AValue) {
    const QString file = DeploymentFile();
    {
        // The block ends this object's life before the permissions are set and the value is read
        // back through a second one.
        TIniFile ini(file);
        ini.WriteString(ASection, AKey, AValue);
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Setting trims what it reads, so the expected value is trimmed too; otherwise " x " would
    // count as not written.
    return Setting(ASection, AKey, QString()) == AValue.trimmed();
}

bool TConstants::ServerPC() {
    return Setting(QStringLiteral("Netzwerk"), QStringLiteral("Betrieb"), QString())
               .compare(QLatin1String("Server"), Qt::CaseInsensitive) == 0;
}

QString TConstants::FirebirdPort() {
    const QString v = Setting(QStringLiteral("Netzwerk"), QStringLiteral("Port"), QString());
    bool ok = false;
    const int port = v.toInt(&ok);
    // "0", "70000", "abc" and an empty text fall back to 3060; "03051" becomes "3051".
    return ok && port > 0 && port < 65536 ? QString::number(port) : QStringLiteral("3060");
}

QString TConstants::PkStr() {
    return read(QStringLiteral("PkStr"));
}

QString TConstants::MinVersionServer() {
    throw ELibException(
        QStringLiteral("Not implemented TConstants.MinVersionServer, please, implement it properly"));
}

QString TConstants::GetMsgWouldYouLikeToRemoveData(const QString& AMsg) {
    QString t = AMsg.trimmed();
    if (t.isEmpty()) t = QStringLiteral("Data");
    return QStringLiteral("Möchten Sie dies wirklich löschen%1?").arg(' ' + t);
}
