// Settings files of the family's main product: BKPFAD.INI and DOMIRA.INI.

#include "Lib/ManageIniFile.h"
#include "Lib/Messaging.h"
#include "Lib/Model/Config.h"
#include "Lib/Utils.h"
#include "platform/db/Value.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using Lib::TUtils;

// AValue comes before AIdent here, while IniFileWrite takes the ident first; both are QString, so
// a swapped pair would still compile. The change message goes out after the write, so a receiver
// that reads the key again finds the new value.
void TDomiraItem::WriteIniValue(const QString& AFileName, const QString& ASection, const QString& AValue,
                                const QString& AIdent) {
    TUtils::IniFileWrite(FFilePath, AFileName, ASection, AIdent, AValue);
    TMessagingDataHasChanged::SendAction(FFilePath, ASection, AIdent);
}

QString TDomiraItem::readText(const QString& file, const QString& section, const QString& key,
                              const QString& def) const {
    return TUtils::IniFileRead(FFilePath, file, section, key, def);
}

// The default travels through the read as text, so a missing key parses back to def. Text that is
// not a whole int, such as "12a", also gives def, while " 12 " gives 12 because of the trim.
int TDomiraItem::readInt(const QString& file, const QString& section, const QString& key, int def) const {
    bool ok = false;
    const int v = readText(file, section, key, QString::number(def)).trimmed().toInt(&ok);
    return ok ? v : def;
}

// The key is read with an empty default, and def goes to TextToBool instead, which decides when it
// applies.
bool TDomiraItem::readBool(const QString& file, const QString& section, const QString& key, bool def) const {
    return TManageIniFile::TextToBool(readText(file, section, key, QString()), def);
}

// Besides answering, this can fill in the stored path: EncConfigIniFilePath returns a reference,
// so the assignment below outlasts the call. A path that is already set is never replaced, even
// when its file is gone; the answer is then false.
bool TBkPfad::IsDECCipherFile() {
    QString& path = EncConfigIniFilePath();
    if (path.trimmed().isEmpty()) {
        const QString candidate = TUtils::Combine(FFilePath, QStringLiteral("domira-company-netz-v1.enc"));
        // The candidate is stored only once it exists, so a later call looks again while the file
        // is absent.
        if (QFileInfo::exists(candidate)) path = candidate;
    }
    return !path.trimmed().isEmpty() && QFileInfo::exists(path);
}

// --- TDomiraIni

namespace {
const QString kWebService = QStringLiteral("WebService");
const QString kVoreinstellungen = QStringLiteral("Voreinstellungen");
} // namespace

// A missing or blank entry is settled here and never reaches StrToSelectedConfig; the SSL getters
// below handle their own defaults the same way.
TClientServerSelectedConfigType TDomiraIni::ClientServerSelectedConfig() const {
    const QString t = readText(File(), kWebService, QStringLiteral("SelectedConfig"), QString());
    return t.trimmed().isEmpty() ? TClientServerSelectedConfigType::CloudflareTunnel : StrToSelectedConfig(t);
}
void TDomiraIni::SetClientServerSelectedConfig(TClientServerSelectedConfigType v) {
    WriteIniValue(File(), kWebService, SelectedConfigToStr(v), QStringLiteral("SelectedConfig"));
}
// The automatic default has a second effect: ClientServerSslPemPath then ignores the stored path.
TClientServerSslConfigType TDomiraIni::ClientServerSslConfig() const {
    const QString t = readText(File(), kWebService, QStringLiteral("SslConfig"), QString());
    return t.trimmed().isEmpty() ? TClientServerSslConfigType::sslAutomatic : StrToSslConfig(t);
}
void TDomiraIni::SetClientServerSslConfig(TClientServerSslConfigType v) {
    WriteIniValue(File(), kWebService, SslConfigToStr(v), QStringLiteral("SslConfig"));
}
TClientServerSslAutomaticType TDomiraIni::ClientServerSslAutomaticType() const {
    const QString t = readText(File(), kWebService, QStringLiteral("SslAutomaticConfig"), QString());
    return t.trimmed().isEmpty() ? TClientServerSslAutomaticType::sslaNone : StrToSslAutomaticType(t);
}
void TDomiraIni::SetClientServerSslAutomaticType(TClientServerSslAutomaticType v) {
    WriteIniValue(File(), kWebService, SslAutomaticTypeToStr(v), QStringLiteral("SslAutomaticConfig"));
}
// In automatic mode the path is derived from the current directory, so /srv/app gives
// /srv/app/Cert/cert.pem. The entry SslPemPath counts only in the other modes.
QString TDomiraIni::ClientServerSslPemPath() const {
    if (ClientServerSslConfig() == TClientServerSslConfigType::sslAutomatic)
        return TUtils::Combine(TUtils::GetCurrentDir(),
                               QStringList{QStringLiteral("Cert"), QStringLiteral("cert.pem")});
    return readText(File(), kWebService, QStringLiteral("SslPemPath"), QString());
}
// Stored in every mode, but the getter returns it only after the mode has left sslAutomatic.
void TDomiraIni::SetClientServerSslPemPath(const QString& v) {
    WriteIniValue(File(), kWebService, v, QStringLiteral("SslPemPath"));
}

// Reads the file on each call, so the methods below work on the current entry and not on a kept
// list. When PortGetList yields no value the list is empty: the count is 0 and every index is out
// of range.
QStringList TDomiraIni::portList(const QString& key) const {
    return TConfigUtils::PortGetList(readText(File(), kWebService, key, QString())).value_or(QStringList());
}

namespace {
int entryAt(const QStringList& l, int i) {
    // For two entries, 0 and 1 pass while -1 and 2 raise the index error. The check has to come
    // before the access, as QList does not report a bad index by an exception.
    if (i < 0 || i >= l.size()) TConfigUtils::ThrowIndexError(i);
    return l[i].toInt();
}
} // namespace

int TDomiraIni::ClientServerPortCount() const {
    return static_cast<int>(portList(QStringLiteral("Port")).size());
}
int TDomiraIni::GetClientServerPortIndex(int AIndex) const {
    return entryAt(portList(QStringLiteral("Port")), AIndex);
}
void TDomiraIni::SetClientServerPortIndex(int AIndex, int Value) {
    QStringList l = portList(QStringLiteral("Port"));
    // Called only for its range check, so this method replaces an existing entry and cannot
    // append. With 8080 and 8081 stored, index 1 and value 9000 write back 8080 and 9000.
    entryAt(l, AIndex);
    l[AIndex] = QString::number(Value);
    WriteIniValue(File(), kWebService, TConfigUtils::PortJoin(l), QStringLiteral("Port"));
}
int TDomiraIni::ClientServerMsgSocketPortCount() const {
    return static_cast<int>(portList(QStringLiteral("MsgSocketPort")).size());
}
int TDomiraIni::GetClientServerMsgSocketPortIndex(int AIndex) const {
    return entryAt(portList(QStringLiteral("MsgSocketPort")), AIndex);
}
void TDomiraIni::SetClientServerMsgSocketPortIndex(int AIndex, int Value) {
    QStringList l = portList(QStringLiteral("MsgSocketPort"));
    entryAt(l, AIndex);
    l[AIndex] = QString::number(Value);
    WriteIniValue(File(), kWebService, TConfigUtils::PortJoin(l), QStringLiteral("MsgSocketPort"));
}
void TDomiraIni::ClientServerMsgSocketPortAdd(int APort) {
    QStringList l = portList(QStringLiteral("MsgSocketPort"));
    const QString p = QString::number(APort);
    // Ports are compared as text. A port already in the list causes neither a write nor a change
    // message.
    if (l.contains(p)) return;
    l << p;
    WriteIniValue(File(), kWebService, TConfigUtils::PortJoin(l), QStringLiteral("MsgSocketPort"));
}
void TDomiraIni::ClientServerMsgSocketPortRemove(int APort) {
    QStringList l = portList(QStringLiteral("MsgSocketPort"));
    // removeAll also takes out repeated entries and returns how many went; with 0 the file stays
    // untouched and no message is sent.
    if (l.removeAll(QString::number(APort)) == 0) return;
    WriteIniValue(File(), kWebService, TConfigUtils::PortJoin(l), QStringLiteral("MsgSocketPort"));
}

// The entry holds seconds since 1970 in UTC and is converted to local time: 3600 is 01:00 UTC,
// which reads 02:00 in Germany. A missing or unreadable entry counts as 0, the start of 1970.
QDateTime TDomiraIni::EmailVorgangLastDownload() const {
    bool ok = false;
    qint64 secs = readText(File(), QStringLiteral("MAIL"), QStringLiteral("EmailVorgangLastDownload"),
                           QStringLiteral("0"))
                      .trimmed()
                      .toLongLong(&ok);
    if (!ok) secs = 0;
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toLocalTime();
}
// Whole seconds are stored, so milliseconds do not survive a round trip.
void TDomiraIni::SetEmailVorgangLastDownload(const QDateTime& v) {
    WriteIniValue(File(), QStringLiteral("MAIL"), QString::number(v.toSecsSinceEpoch()),
                  QStringLiteral("EmailVorgangLastDownload"));
}

QString TDomiraIni::ProxyPassword() const {
    return readText(File(), QStringLiteral("ProxyInternet"), QStringLiteral("Password"), QString());
}
void TDomiraIni::SetProxyPassword(const QString& v) {
    WriteIniValue(File(), QStringLiteral("ProxyInternet"), v, QStringLiteral("Password"));
    // Follows the write because the file may not exist before it. The owner-only permissions apply
    // to the entire ini file, not just to this key.
    QFile::setPermissions(TUtils::Combine(FFilePath, File()),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The entry is a day count from kNullDatum with the time as fraction: 1.5 becomes 129600000 ms,
// noon on the following day. Unreadable text counts as 0.
QDateTime TDomiraIni::AnalyticsLastQuestion() const {
    double v = 0;
    if (!TIniFile::StrToFloat(readText(File(), QStringLiteral("Analytics"), QStringLiteral("LastQuestion"),
                                       QStringLiteral("0")),
                              v))
        v = 0;
    const QDateTime zero(kNullDatum, QTime(0, 0), Qt::UTC);
    const QDateTime u = zero.addMSecs(qRound64(v * 86400000.0));
    // The UTC clock reading is relabelled as local time, not converted. The setter does the
    // reverse, so the stored number is independent of time zone and daylight saving.
    return QDateTime(u.date(), u.time());
}
void TDomiraIni::SetAnalyticsLastQuestion(const QDateTime& v) {
    const QDateTime zero(kNullDatum, QTime(0, 0), Qt::UTC);
    const double days = zero.msecsTo(QDateTime(v.date(), v.time(), Qt::UTC)) / 86400000.0;
    WriteIniValue(File(), QStringLiteral("Analytics"), TIniFile::FloatToStr(days),
                  QStringLiteral("LastQuestion"));
}

// Each AIdMitarbeiter has its own key, for example CRM_MAIL_KONTO_7 for 7; -1 means that none is
// stored.
int TDomiraIni::GetCRMMailKontoStandard(int AIdMitarbeiter) const {
    return readInt(File(), kVoreinstellungen,
                   QStringLiteral("CRM_MAIL_KONTO_") + QString::number(AIdMitarbeiter), -1);
}
void TDomiraIni::SetCRMMailKontoStandard(int AIdMitarbeiter, int Value) {
    WriteIniValue(File(), kVoreinstellungen, QString::number(Value),
                  QStringLiteral("CRM_MAIL_KONTO_") + QString::number(AIdMitarbeiter));
}
QString TDomiraIni::CRMVorgangDocRootPfad() const {
    return TUtils::Combine(NachweisPfad(), QStringLiteral("Dokumente_Vorgaenge/"));
}
QString TDomiraIni::CRMAufgabeDocRootPfad() const {
    return TUtils::Combine(NachweisPfad(), QStringLiteral("Dokumente_Aufgaben/"));
}

// The default is also the lower limit, and values outside the range are not clamped but replaced
// by it. With def 200 and MaxValue 800, 500 stays, while 150 and 900 both become 200.
int TDomiraIni::readWidth(const QString& key, int MaxValue, int def) const {
    try {
        bool ok = false;
        const int v = readText(File(), kVoreinstellungen, key, QString::number(def)).trimmed().toInt(&ok);
        if (!ok || v < def || v > MaxValue) return def;
        return v;
    } catch (const std::exception&) {
        return def;
    }
}

// --- TDomira

TDomira::TDomira() {
    // Only paths are set here; the settings objects are created on first use. This folder is the
    // one IsServer searches for the databases.
    FFilePath = TUtils::Combine(TUtils::GetCurrentDir(), QStringLiteral("Daten"));
    FPublicFilePath = TUtils::Combine(TUtils::GetPublicPath(), QStringLiteral("DOMIRA"));
    FIniPath = TUtils::Combine(TUtils::GetDocumentsPath(),
                               QStringList{QStringLiteral("DOMIRA"), QStringLiteral("Daten")});
    FIniPublicPath = TUtils::Combine(TUtils::GetPublicPath(),
                                     QStringList{QStringLiteral("DOMIRA"), QStringLiteral("Daten")});
}

// Created on the first call and owned by this object; the reference must not outlive it. The two
// getters below follow the same pattern, and BkPfad uses the same folder as this one.
TDomiraIni& TDomira::DomiraIni() {
    if (!FDomiraIni) FDomiraIni = std::make_unique<TDomiraIni>(FIniPath);
    return *FDomiraIni;
}
TDomiraIni& TDomira::DomiraIniPublic() {
    if (!FDomiraIniPublic) FDomiraIniPublic = std::make_unique<TDomiraIni>(FIniPublicPath);
    return *FDomiraIniPublic;
}
TBkPfad& TDomira::BkPfad() {
    if (!FBkPfad) FBkPfad = std::make_unique<TBkPfad>(FIniPath);
    return *FBkPfad;
}
// Both databases must be present, one alone is not enough. Only existence is tested, on each call,
// and nothing is opened.
bool TDomira::IsServer() const {
    return QFileInfo::exists(TUtils::Combine(FFilePath, QStringLiteral("DOMIRA.FDB"))) &&
           QFileInfo::exists(TUtils::Combine(FFilePath, QStringLiteral("BERICHTE.FDB")));
}
QString TDomira::PublicFilePathTemp() const {
    const QString p = TUtils::Combine(FPublicFilePath, QStringLiteral("Temp"));
    // mkpath creates missing parent folders too and leaves an existing folder with its content
    // alone, so repeated calls do no harm.
    QDir().mkpath(p);
    return p;
}
