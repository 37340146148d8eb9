/*
 * Turns typed property calls into reads and writes of one settings file; stored settings are not
 * cached, so a getter reads the file again after each setter. TConfig creates its settings objects
 * at first access: TDatabase and TService use the INI functions of Lib::TUtils, while TApp and
 * TAppDomira24 load, change and save a whole JSON document. Enumerations are stored as names, port
 * lists as comma text that TConfigUtils splits and joins. TService also runs a monitor thread,
 * which its destructor waits for, and TAppDomira24 collects server versions from messages until it
 * is destroyed.
 */
#include "Lib/Model/Config.h"

#include "Lib/ManageIniFile.h"
#include "Lib/Messaging.h"
#include "Lib/SuperObject/Helper.h"
#include "Lib/Utils.h"
#include "platform/ini/Cp1252.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>

#include <atomic>

namespace {

const QString kLibIni = QStringLiteral("vq73.ini");

// Replaces the whole permission set of the file. The result is not checked, so a failure here does
// not undo or report anything about the write before it.
void ownerOnly(const QString& file) {
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Has no general definition, so converting an enumeration without a specialization fails to
// compile. A name's position in its list is the enumerator's value; a new enumerator needs its
// name at the same position.
template <class E> struct EnumNames;
template <> struct EnumNames<TCharSetType> {
    static QStringList names() { return {QStringLiteral("csNone"), QStringLiteral("csWIN1252")}; }
};
template <> struct EnumNames<TClientServerSslConfigType> {
    static QStringList names() {
        return {QStringLiteral("sslNone"), QStringLiteral("sslAutomatic"), QStringLiteral("sslManual")};
    }
};
template <> struct EnumNames<TClientServerSslAutomaticType> {
    static QStringList names() { return {QStringLiteral("sslaNone"), QStringLiteral("sslaZeroSSL")}; }
};
template <> struct EnumNames<TClientServerSelectedConfigType> {
    static QStringList names() {
        return {QStringLiteral("None"), QStringLiteral("Normal"), QStringLiteral("Nginx"),
                QStringLiteral("Ngrok"), QStringLiteral("CloudflareTunnel")};
    }
};

// A value outside the list gives an empty string, because QStringList::value checks the index.
template <class E> QString enumToStr(E v) {
    return EnumNames<E>::names().value(static_cast<int>(v));
}

// Blanks around the text are ignored but case counts: " sslManual " is found at index 2 and gives
// sslManual, "sslmanual" is not found and gives def.
template <class E> E strToEnum(const QString& s, E def) {
    const auto i = EnumNames<E>::names().indexOf(s.trimmed());
    return i < 0 ? def : static_cast<E>(i);
}

} // namespace

QString CharSetToStr(TCharSetType v) {
    return enumToStr(v);
}
TCharSetType StrToCharSet(const QString& s, TCharSetType d) {
    return strToEnum(s, d);
}
QString SslConfigToStr(TClientServerSslConfigType v) {
    return enumToStr(v);
}
TClientServerSslConfigType StrToSslConfig(const QString& s, TClientServerSslConfigType d) {
    return strToEnum(s, d);
}
QString SslAutomaticTypeToStr(TClientServerSslAutomaticType v) {
    return enumToStr(v);
}
TClientServerSslAutomaticType StrToSslAutomaticType(const QString& s, TClientServerSslAutomaticType d) {
    return strToEnum(s, d);
}
QString SelectedConfigToStr(TClientServerSelectedConfigType v) {
    return enumToStr(v);
}
TClientServerSelectedConfigType StrToSelectedConfig(const QString& s, TClientServerSelectedConfigType d) {
    return strToEnum(s, d);
}

// --- TConfigUtils

std::optional<QStringList> TConfigUtils::PortGetList(const QString& AValue) {
    // The delimited-text rules of a string list with "," and blanks as separators.
    QStringList l;
    const QString& s = AValue;
    qsizetype p = 0;
    const qsizetype n = s.size();
    auto blank = [&](qsizetype i) { return i < n && s[i] <= QLatin1Char(' ') && s[i] != QChar(0); };
    // Leading blanks are skipped first, so they do not produce an empty first entry; a leading
    // comma does, and ",80" gives "" and "80".
    while (blank(p))
        ++p;
    while (p < n) {
        QString entry;
        // Inside quotes, blanks and commas belong to the entry and a doubled quote stands for one
        // quote. Without a closing quote the entry runs to the end of the text.
        if (s[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (s[p] == QLatin1Char('"')) {
                    if (p + 1 < n && s[p + 1] == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                entry += s[p++];
            }
        } else {
            // An unquoted entry ends at a blank or a comma, so "80 81,82" gives three entries.
            while (p < n && s[p] > QLatin1Char(' ') && s[p] != QLatin1Char(','))
                entry += s[p++];
        }
        l << entry;
        while (blank(p))
            ++p;
        // A comma as the very last character stands before one more, empty entry: "80," gives "80"
        // and "". The do loop then steps over the comma and the blanks behind it.
        if (p < n && s[p] == QLatin1Char(',')) {
            if (p + 1 == n) l << QString();
            do
                ++p;
            while (blank(p));
        }
    }
    // The optional is filled on every return; empty text gives an empty list, not nullopt.
    return l;
}

// Empty entries count too, so "80," has a count of 2.
int TConfigUtils::PortCount(const QString& AValue) {
    const auto l = PortGetList(AValue);
    return l ? static_cast<int>(l->size()) : 0;
}

// Each entry gets a comma in front, then the commas at both ends are cut. Empty entries at the
// ends vanish while inner ones stay: "", "80", "", "81" becomes ",,80,,81" and then "80,,81". No
// quotes are added, so an entry containing a blank would be split when read back.
QString TConfigUtils::PortJoin(const QStringList& AList) {
    QString r;
    for (const QString& e : AList)
        r += QLatin1Char(',') + e;
    while (r.startsWith(QLatin1Char(',')))
        r.remove(0, 1);
    while (r.endsWith(QLatin1Char(',')))
        r.chop(1);
    return r;
}

void TConfigUtils::ThrowIndexError(int AIndex) {
    throw ELibException(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

// --- TItem and the library's settings file

void TItem::SetFilePath(const QString& Value) {
    // A path that names a plain file is refused as well, and FFilePath keeps its former value when
    // this raises.
    if (!QFileInfo(Value).isDir())
        throw ELibException(QStringLiteral("[TItem.SetFilePath] Directory does not exists: ") + Value);
    FFilePath = Value;
}

// Tests existence only and does not open the file; an existing folder also gives true.
bool TItem::IsDECCipherFile(const QString& AFileFullPath) {
    return QFileInfo::exists(AFileFullPath);
}

QString LibSettingsFile() {
    return Lib::TUtils::Combine(Lib::TUtils::GetCurrentDir(), kLibIni);
}

// Leaves the output argument untouched and reports failure, which sends TService::readValue on to
// the INI file.
bool TryReadEncValue(const QString&, const QString&, QString&, const QString&) {
    return false;
}

// Returns a reference to one string shared by the whole process, so an assignment through it
// changes what later callers see.
QString& EncConfigIniFilePath() {
    static QString p;
    return p;
}

// --- TDatabase, TFirebird

QString TDatabase::read(const QString& key, const QString& def) const {
    return Lib::TUtils::IniFileRead(Lib::TUtils::GetCurrentDir(), kLibIni, FSection, key, def);
}

// The permissions are set again after each write, as this section also carries the password.
// FSection comes from the derived class and separates its keys from those of other areas.
void TDatabase::write(const QString& key, const QString& value) {
    Lib::TUtils::IniFileWrite(Lib::TUtils::GetCurrentDir(), kLibIni, FSection, key, value);
    ownerOnly(LibSettingsFile());
}

QString TDatabase::Host() const {
    return read(QStringLiteral("HOST"), QString());
}
void TDatabase::SetHost(const QString& v) {
    write(QStringLiteral("HOST"), v);
}
// Missing text and text that is no integer both give 0, since toInt returns 0 on failure.
int TDatabase::Port() const {
    return read(QStringLiteral("PORT"), QStringLiteral("0")).trimmed().toInt();
}
void TDatabase::SetPort(int v) {
    write(QStringLiteral("PORT"), QString::number(v));
}
QString TDatabase::Database() const {
    return read(QStringLiteral("DATABASE"), QString());
}
void TDatabase::SetDatabase(const QString& v) {
    write(QStringLiteral("DATABASE"), v);
}
QString TDatabase::UserName() const {
    return read(QStringLiteral("USERNAME"), QString());
}
void TDatabase::SetUserName(const QString& v) {
    write(QStringLiteral("USERNAME"), v);
}
QString TDatabase::Password() const {
    return read(QStringLiteral("PASSWORD"), QString());
}
void TDatabase::SetPassword(const QString& v) {
    write(QStringLiteral("PASSWORD"), v);
}
QString TDatabase::PathBin() const {
    return read(QStringLiteral("PATHBIN"), QString());
}
void TDatabase::SetPathBin(const QString& v) {
    write(QStringLiteral("PATHBIN"), v);
}

// Both a missing key and an unknown name end in csWIN1252: the first through the default text, the
// second through the default argument of StrToCharSet.
TCharSetType TFirebird::CharSet() const {
    return StrToCharSet(read(QStringLiteral("CHARSET"), QStringLiteral("csWIN1252")));
}
void TFirebird::SetCharSet(TCharSetType v) {
    write(QStringLiteral("CHARSET"), CharSetToStr(v));
}
// mid(2) cuts the "cs" prefix of the stored name, turning "csWIN1252" into "WIN1252".
QString TFirebird::CharSetStr() const {
    return CharSet() == TCharSetType::csNone ? QStringLiteral("None") : CharSetToStr(CharSet()).mid(2);
}

// --- TService

struct TService::Monitor {
    // Guards proc only; the two flags are atomic and are read without it. The service and the
    // thread each hold a shared_ptr to this block, so it lives until both have let go.
    std::mutex lock;
    TMemoryMonitorProc proc;
    // Request from the service to the thread, checked between the short sleeps.
    std::atomic<bool> stop{false};
    // Set by the starter before the thread exists and cleared by the thread as its last step, so
    // it also covers the time in which the thread is still starting.
    std::atomic<bool> running{false};
};

TService::TService() : FMonitor(std::make_shared<Monitor>()) {}

// Blocks until the monitor thread has left its loop.
TService::~TService() {
    ThreadMemoryMonitorStop();
}

// A value from the enciphered file takes precedence if it is found and not blank; otherwise the
// SERVICE section of the INI file decides, with def for a missing key.
QString TService::readValue(const QString& key, const QString& def) const {
    QString v;
    if (TryReadEncValue(EncConfigIniFilePath(), QStringLiteral("WebService"), v, key) &&
        !v.trimmed().isEmpty())
        return v;
    return Lib::TUtils::IniFileRead(Lib::TUtils::GetCurrentDir(), kLibIni, QStringLiteral("SERVICE"), key,
                                    def);
}

// Parsed anew at each call, so an index is only meaningful as long as the stored list does not
// change between calls.
QStringList TService::ports() const {
    return TConfigUtils::PortGetList(readValue(QStringLiteral("PORT"), QString())).value_or(QStringList());
}

// Stores the complete list as one value. PortJoin drops empty entries at the ends, so later
// indexes can differ from those of the list passed in.
void TService::writePorts(const QStringList& l) {
    Lib::TUtils::IniFileWrite(Lib::TUtils::GetCurrentDir(), kLibIni, QStringLiteral("SERVICE"),
                              QStringLiteral("PORT"), TConfigUtils::PortJoin(l));
    ownerOnly(LibSettingsFile());
}

// Returns the INI text unparsed and without asking the enciphered file first, unlike ports().
QString TService::PortStr() const {
    return Lib::TUtils::IniFileRead(Lib::TUtils::GetCurrentDir(), kLibIni, QStringLiteral("SERVICE"),
                                    QStringLiteral("PORT"), QString());
}

// Filters entry by entry: "80, abc, 81" is stored as "80,81". The test is only whether the text is
// an int; no port range is applied.
void TService::SetPortStr(const QString& v) {
    QStringList kept;
    for (const QString& e : TConfigUtils::PortGetList(v).value_or(QStringList())) {
        bool ok = false;
        e.toInt(&ok);
        if (ok) kept << e;
    }
    writePorts(kept);
}

// An index outside the list raises ELibException, while an entry that is no integer gives 9000:
// with "8080,x", index 0 gives 8080 and index 1 gives 9000.
int TService::GetPort(int AIndex) const {
    const QStringList l = ports();
    if (AIndex < 0 || AIndex >= l.size()) TConfigUtils::ThrowIndexError(AIndex);
    bool ok = false;
    const int p = l[AIndex].toInt(&ok);
    return ok ? p : 9000;
}

// Replaces an existing entry only; a list grows through PortAdd. The index is checked before
// anything is written.
void TService::SetPort(int AIndex, int Value) {
    QStringList l = ports();
    if (AIndex < 0 || AIndex >= l.size()) TConfigUtils::ThrowIndexError(AIndex);
    l[AIndex] = QString::number(Value);
    writePorts(l);
}

// Appends without looking for duplicates, so adding 80 to "80" stores "80,80".
void TService::PortAdd(int AValue) {
    QStringList l = ports();
    l << QString::number(AValue);
    writePorts(l);
}

int TService::PortCount() const {
    return static_cast<int>(ports().size());
}

// Falls back to 32 for a missing, non-numeric or overflowing text as well as for zero and negative
// numbers.
int TService::MaxConnections() const {
    bool ok = false;
    const int v = readValue(QStringLiteral("MaxConnections"), QString()).trimmed().toInt(&ok);
    return ok && v > 0 ? v : 32;
}

// Applies the same limit as the getter before storing: 0 or -5 is written as 32.
void TService::SetMaxConnections(int v) {
    Lib::TUtils::IniFileWrite(Lib::TUtils::GetCurrentDir(), kLibIni, QStringLiteral("SERVICE"),
                              QStringLiteral("MaxConnections"), QString::number(v > 0 ? v : 32));
    ownerOnly(LibSettingsFile());
}

QString TService::ApiKeyPostman() const {
    return readValue(QStringLiteral("ApiKeyPostman"), QString());
}

void TService::ThreadMemoryMonitorStart(TMemoryMonitorProc AProc) {
    // Waits for a former thread to end, because both would otherwise share the same flags and
    // callback in FMonitor.
    ThreadMemoryMonitorStop();
    if (!AProc) return;
    // The thread captures this shared pointer instead of the service, so it does not depend on the
    // lifetime of the TService object.
    auto m = FMonitor;
    {
        std::lock_guard g(m->lock);
        m->proc = std::move(AProc);
    }
    // Both flags are set before the thread starts. If the thread set running itself, a stop right
    // after the start could see false and return while the thread was about to begin.
    m->stop = false;
    m->running = true;
    QThread* t = QThread::create([m] {
        while (!m->stop) {
            TMemoryMonitorProc proc;
            {
                // The callback is copied under the lock, so a stop can clear the original while
                // this pass is still measuring.
                std::lock_guard g(m->lock);
                proc = m->proc;
            }
            if (proc) {
                double total = 0, allocated = 0, free = 0;
                Lib::TUtils::MemoryUsage(total, allocated, free);
                // The figures are posted to the application object's thread and the monitor does
                // not wait for them; without an application object they are dropped. The posted
                // call owns its copy of the callback and may still run after a stop, so whatever
                // the callback captures must allow for that.
                if (auto* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(
                        app, [proc, total, allocated, free] { proc(total, allocated, free); },
                        Qt::QueuedConnection);
            }
            // One second of pause in 20 steps of 50 ms, so a stop request is noticed after about
            // one step.
            for (int i = 0; i < 20 && !m->stop; ++i)
                QThread::msleep(50);
        }
        m->running = false;
    });
    // The thread object deletes itself after it ends. The connection is made before start() so
    // that a thread that ends quickly is not missed.
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
}

// Clearing the callback first makes a pass that has not yet copied it post nothing. Returns at
// once if no thread is running.
void TService::ThreadMemoryMonitorStop() {
    {
        std::lock_guard g(FMonitor->lock);
        FMonitor->proc = nullptr;
    }
    FMonitor->stop = true;
    // Waiting on the main thread cannot deadlock with the monitor, because the monitor only queues
    // its calls there and does not wait for their completion.
    while (FMonitor->running)
        QThread::msleep(100);
}

bool TService::ThreadMemoryMonitorRunning() const {
    return FMonitor->running;
}

// --- TApp

namespace {

// Missing and Unreadable both come with an empty object. WriteJsonValue needs the difference: a
// missing file may be created, an unreadable one is overwritten only when it is blank.
enum class LoadResult { Ok, Missing, Unreadable };

// The document of the settings file; `result` tells whether the file held one.
ISuperObject loadDocument(const QString& file, LoadResult& result) {
    // Up to six attempts with 100 ms between them, which bridges a short time in which another
    // program holds or rewrites the file. A missing file returns at once without a retry.
    for (int count = 0;; ++count) {
        try {
            if (!QFileInfo::exists(file)) {
                result = LoadResult::Missing;
                return ISuperObject::object();
            }
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                throw ELibException(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(file));
            const QByteArray data = f.readAll();
            // Stateless makes a multi-byte sequence cut off at the end count as an error instead
            // of being kept for a next block.
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            QString text = utf8(data);
            // hasError is meaningful only after the conversion above. A lone byte E4, an "ä" in
            // Windows-1252, is no valid UTF-8, so the whole file is then decoded as Windows-1252.
            if (utf8.hasError()) text = DecodeWindows1252(data);
            result = LoadResult::Ok;
            return TSuperObjectHelper::SO(text);
        } catch (const std::exception&) {
            // True at count 5, the sixth failure; the exception is swallowed and reported through
            // result.
            if (count + 1 > 5) {
                result = LoadResult::Unreadable;
                return ISuperObject::object();
            }
            QThread::msleep(100);
        }
    }
}

// Strings lose their JSON quotes, booleans become "True" or "False", and null looks the same as a
// missing member. Numbers, arrays and objects come back as JSON text.
QString jsonText(const ISuperObject& v) {
    if (v.is_null()) return QString();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    return QString::fromStdString(v.dump());
}

} // namespace

TApp::TApp() : FLock(std::make_unique<std::mutex>()) {}

QString TApp::FilePath() const {
    return LibSettingsFile();
}

QString TApp::ReadJsonValue(const QString& ASection, const QString& AKey) const {
    if (!FLock) return QString();
    std::lock_guard g(*FLock);
    LoadResult r;
    const ISuperObject doc = loadDocument(FilePath(), r);
    const std::string s = ASection.toStdString(), k = AKey.toStdString();
    // Each level is tested before at(), which raises for a missing key. A section that is no
    // object reads as missing.
    if (!doc.contains(s) || !doc.at(s).is_object() || !doc.at(s).contains(k)) return QString();
    return jsonText(doc.at(s).at(k));
}

void TApp::WriteJsonValue(const QString& ASection, const QString& AKey, const std::string& AJsonValue) {
    // Held from loading to saving, so two writes through the same object cannot overwrite each
    // other's change. The mutex is not recursive: nothing below may call ReadJsonValue or
    // WriteJsonValue.
    std::lock_guard g(*FLock);
    const QString file = FilePath();
    LoadResult r;
    ISuperObject doc = loadDocument(file, r);
    if (r == LoadResult::Unreadable) {
        // Other settings of the same file name (the INI sections) must not be lost.
        QFile f(file);
        // A file that cannot be opened counts as not blank and therefore raises too; only empty or
        // whitespace content may be replaced.
        const bool blank = f.open(QIODevice::ReadOnly) && f.readAll().trimmed().isEmpty();
        if (!blank)
            throw ELibException(
                QStringLiteral("Die Datei %1 enthält kein JSON-Dokument und wird nicht überschrieben.")
                    .arg(file));
    }
    const std::string s = ASection.toStdString(), k = AKey.toStdString();
    // A member of this name that is no object is replaced by an empty one, so its former value is
    // lost.
    if (!doc.contains(s) || !doc[s].is_object()) doc[s] = ISuperObject::object();
    doc[s].erase(k);
    // If the value text cannot be parsed, the exception leaves here before the file is touched.
    doc[s][k] = ISuperObject::parse(AJsonValue);
    const QByteArray bytes = QByteArray::fromStdString(doc.dump());
    QString last;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed attempt
    // leaves the old content in place. After six failures the last error text is raised.
    for (int attempt = 0; attempt < 6; ++attempt) {
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit()) {
            ownerOnly(file);
            return;
        }
        last = out.errorString();
        QThread::msleep(100);
    }
    throw ELibException(last);
}

// A JSON number 7 and a string "7" both give 7, as jsonText drops the quotes; 7.5, null or a
// missing key gives def.
int TApp::readInt(const QString& key, int def) const {
    bool ok = false;
    const int v = ReadJsonValue(FSection, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

bool TApp::readBool(const QString& key, bool def) const {
    return TManageIniFile::TextToBool(ReadJsonValue(FSection, key), def);
}

// table only names the source in the message; the value itself goes to FSection. The message
// carries "-1" for true and "0" for false, while the file gets a JSON boolean.
void TApp::writeBool(const QString& table, const QString& key, bool v) {
    WriteJsonValue(FSection, key, v ? "true" : "false");
    // Sent after WriteJsonValue has released the lock, so a receiver can read settings from this
    // object during the call. If the write raises, no message is sent.
    TMessagingDataHasChanged::SendAction(table, key, v ? QStringLiteral("-1") : QStringLiteral("0"));
}

int TApp::CustomerId() const {
    return readInt(QStringLiteral("CUSTOMERID"), 0);
}
void TApp::SetCustomerId(int v) {
    WriteJsonValue(FSection, QStringLiteral("CUSTOMERID"), std::to_string(v));
}
QString TApp::UrlBase() const {
    return ReadJsonValue(FSection, QStringLiteral("URLBASE"));
}
// Building a JSON value and dumping it adds the quotes and escapes: a"b becomes "a\"b". The raw
// text would not parse as JSON.
void TApp::SetUrlBase(const QString& v) {
    WriteJsonValue(FSection, QStringLiteral("URLBASE"), ISuperObject(v.toStdString()).dump());
}
QString TApp::UserNameLastLogin() const {
    return ReadJsonValue(FSection, QStringLiteral("UserNameLastLogin"));
}
void TApp::SetUserNameLastLogin(const QString& v) {
    WriteJsonValue(FSection, QStringLiteral("UserNameLastLogin"), ISuperObject(v.toStdString()).dump());
}
bool TApp::MemoryUsageMonitorEnabled() const {
    return readBool(QStringLiteral("MemoryUsageMonitorEnabled"), false);
}
void TApp::SetMemoryUsageMonitorEnabled(bool v) {
    writeBool(QStringLiteral("ModelConfig.TApp"), QStringLiteral("MemoryUsageMonitorEnabled"), v);
}
bool TApp::IsLogActive() const {
    return readBool(QStringLiteral("IsLogActive"), false);
}
void TApp::SetIsLogActive(bool v) {
    writeBool(QStringLiteral("ModelConfig.TApp"), QStringLiteral("IsLogActive"), v);
}

// Touches memory only; UserNameLastLogin and the other stored settings remain in the file.
void TApp::LogOut() {
    Token.clear();
    AuthToken.clear();
    AuthRefreshToken.clear();
    UserName.clear();
    UserId = 0;
}

// Two separate load-and-save rounds. If the first raises, the URL keeps its value; afterwards both
// keys still exist, holding 0 and an empty string.
void TApp::ClearConfig() {
    SetCustomerId(0);
    SetUrlBase(QString());
}

TAppDomira24::TAppDomira24() {
    // The handler captures this, so the subscription must not outlive the object; its id is kept
    // for the destructor.
    FSubscription = TMessagingReferenceAction::Subscribe([this](QObject*, const TMessageBase& m) {
        const auto& r = static_cast<const TMessagingReferenceAction&>(m);
        // Only the first action of a message is considered. The count is tested first because
        // first() must not be called on an empty list.
        if (r.ActionCount() == 0 || r.MsgAction().first() != TMsgAction::maGeneralAction1) return;
        QString ref = r.Reference();
        if (ref.contains(QStringLiteral("CentralServerVersion"))) {
            const auto at = ref.indexOf(QStringLiteral("CentralServerVersion/"));
            // 21 is the length of "CentralServerVersion/": "CentralServerVersion/x" leaves "x".
            // Without the slash the reference is stored unchanged.
            if (at >= 0) ref.remove(at, 21);
            FServerVersionCentral = ref;
        } else if (ref.contains(QStringLiteral("ClientServerVersion"))) {
            const auto at = ref.indexOf(QStringLiteral("ClientServerVersion/"));
            // 20 is the length of "ClientServerVersion/", one less than for the central server, so
            // the two numbers must follow their own texts.
            if (at >= 0) ref.remove(at, 20);
            FServerVersionClient = ref;
        }
    });
}

TAppDomira24::~TAppDomira24() {
    TMessagingReferenceAction::Unsubscribe(FSubscription, true);
}

bool TAppDomira24::KeepLogged() const {
    return readBool(QStringLiteral("KeepLogged"), false);
}
void TAppDomira24::SetKeepLogged(bool v) {
    writeBool(QStringLiteral("ModelConfig.TAppDomira24"), QStringLiteral("KeepLogged"), v);
}
// Defaults to true, so archived objects are shown until false has been stored.
bool TAppDomira24::FilterShowArchivedObjects() const {
    return readBool(QStringLiteral("FilterShowArchivedObjects"), true);
}
void TAppDomira24::SetFilterShowArchivedObjects(bool v) {
    writeBool(QStringLiteral("ModelConfig.TAppDomira24"), QStringLiteral("FilterShowArchivedObjects"), v);
}

// --- TConfig

TConfig::TConfig() = default;

TConfig::~TConfig() {
    // Fixes the order of destruction, which would otherwise run in reverse order of declaration.
    // Resetting FService waits for a running monitor thread.
    FFirebird.reset();
    FService.reset();
    FApp.reset();
    FAppDomira24.reset();
    FDomira.reset();
}

QString TConfig::UrlBase() const {
    // The test ignores blanks, so a BaseUrl of blanks only is refused like an empty one.
    if (BaseUrl.trimmed().isEmpty())
        Lib::TUtils::ThrowExceptionMethodIsNotImplmented(QStringLiteral("TConfig.GetBaseUrl"));
    // Works on a copy and leaves BaseUrl as it was set: "/host/api//" gives "host/api/", and "/"
    // alone gives "/".
    QString u = BaseUrl;
    while (u.startsWith(QLatin1Char('/')))
        u.remove(0, 1);
    while (u.endsWith(QLatin1Char('/')))
        u.chop(1);
    return u + QLatin1Char('/');
}

// The object is built once and then reused, so a returned reference stays valid until the TConfig
// is destroyed. There is no lock; a first access from two threads at once needs protection by the
// caller.
template <class T> static T& lazy(std::unique_ptr<T>& p) {
    if (!p) p = std::make_unique<T>();
    return *p;
}

TFirebird& TConfig::Firebird() {
    return lazy(FFirebird);
}
TService& TConfig::Service() {
    return lazy(FService);
}
TDomira& TConfig::Domira() {
    return lazy(FDomira);
}
TApp& TConfig::App() {
    return lazy(FApp);
}
// A separate object from the one App() returns: both use the section "APP" of the same file, but
// tokens and user data set on one are not seen on the other.
TAppDomira24& TConfig::AppDomira24() {
    return lazy(FAppDomira24);
}
