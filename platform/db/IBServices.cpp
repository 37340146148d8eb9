/*
 * Builds the parameter blocks the Firebird services API expects, starts a backup or restore with
 * them and pumps the service's output back to the caller. A service is attached on demand by
 * start(), which each ServiceStart() calls last with its finished block. After that the output is
 * read either as text lines through Run() and GetNextLine(), or in the two RunStream() loops,
 * where the backup bytes pass through this program. All of these share m_handle, which is non-zero
 * while attached, and m_eof, which start() clears and the readers set at the end of the output.
 */
#include "platform/db/IBServices.h"

#include <ibase.h>

#include <algorithm>
#include <vector>

namespace {

// Appends a tag, the UTF-8 length and the bytes. The length counts bytes, not characters, and
// takes two bytes, low byte first, when longLen is set: 300 bytes give 0x2C 0x01. The attach block
// uses the one-byte form, the action blocks the two-byte form.
void addString(QByteArray& spb, char tag, const QString& s, bool longLen) {
    const QByteArray v = s.toUtf8();
    spb.append(tag);
    if (longLen) {
        const unsigned short n = static_cast<unsigned short>(v.size());
        spb.append(static_cast<char>(n & 0xff));
        spb.append(static_cast<char>(n >> 8));
    } else {
        spb.append(static_cast<char>(std::min<qsizetype>(v.size(), 255)));
    }
    spb.append(v);
}

// Writes the value as four bytes, lowest first, whatever the byte order of the machine: 4096
// becomes 00 10 00 00.
void addInt(QByteArray& spb, char tag, uint32_t v) {
    spb.append(tag);
    for (int i = 0; i < 4; ++i)
        spb.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The first entry whose key matches wins; case and blanks around the key do not count. The cut is
// at the first '=', so a password that itself contains '=' stays whole, and the value is not
// trimmed. A missing key gives an empty string, which Attach() treats as not set.
QString paramValue(const QStringList& params, const QString& name) {
    for (const QString& l : params) {
        const int eq = l.indexOf('=');
        if (eq > 0 && l.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return l.mid(eq + 1);
    }
    return {};
}

// "path=size" into path and size.
std::pair<QString, int> splitFile(const QString& entry) {
    // Searching from the end lets the path contain '=' itself: "a=b.fbk=200" gives "a=b.fbk" and
    // 200. If the text after the last '=' is no number, as in "a=b.fbk", the whole entry is the
    // path and the size is 0.
    const int eq = entry.lastIndexOf('=');
    if (eq > 0) {
        bool ok = false;
        const int n = entry.mid(eq + 1).toInt(&ok);
        if (ok) return {entry.left(eq), n};
    }
    return {entry, 0};
}

} // namespace

TIBCustomService::~TIBCustomService() {
    try {
        Detach();
    } catch (...) {
        // A destructor has no one to tell; Detach gives the handle up before it checks the status.
    }
}

void TIBCustomService::Attach() {
    if (Active()) return;
    QByteArray spb;
    // The two version bytes must stand at the front of the block; the tagged items follow them.
    spb.append(static_cast<char>(isc_spb_version));
    spb.append(static_cast<char>(isc_spb_current_version));
    const QString user = paramValue(Params, QStringLiteral("user_name"));
    const QString pass = paramValue(Params, QStringLiteral("password"));
    if (!user.isEmpty()) addString(spb, isc_spb_user_name, user, false);
    if (!pass.isEmpty()) addString(spb, isc_spb_password, pass, false);
    const QString role = paramValue(Params, QStringLiteral("sql_role_name"));
    if (!role.isEmpty()) addString(spb, isc_spb_sql_role_name, role, false);
    const QString name = ServerName.isEmpty() ? QStringLiteral("service_mgr") : ServerName + ":service_mgr";
    const QByteArray n = name.toUtf8();
    ISC_STATUS_ARRAY st;
    isc_svc_handle h = 0;
    isc_service_attach(st, static_cast<unsigned short>(n.size()), n.constData(), &h,
                       static_cast<unsigned short>(spb.size()), spb.constData());
    EIBError::Check(st);
    // Stored only after the status check, so an attach that throws leaves the object inactive and
    // a later Attach() can try again.
    m_handle = h;
    m_eof = false;
}

void TIBCustomService::Detach() {
    if (!Active()) return;
    ISC_STATUS_ARRAY st;
    isc_service_detach(st, &m_handle);
    m_handle = 0;
    EIBError::Check(st);
}

void TIBCustomService::start(const QByteArray& spb) {
    // Callers may skip Attach(); an existing attachment is used again for the next action.
    if (!Active()) Attach();
    ISC_STATUS_ARRAY st;
    isc_service_start(st, &m_handle, nullptr, static_cast<unsigned short>(spb.size()), spb.constData());
    EIBError::Check(st);
    m_eof = false;
}

QString TIBCustomService::GetNextLine() {
    if (m_eof || !Active()) return {};
    const char request[] = {isc_info_svc_line};
    char buf[4096];
    ISC_STATUS_ARRAY st;
    isc_service_query(st, &m_handle, nullptr, 0, nullptr, sizeof request, request, sizeof buf, buf);
    EIBError::Check(st);
    const char* p = buf;
    // A reply that does not begin with a line item holds no more text and counts as the end, just
    // like a line of length zero below.
    if (*p != isc_info_svc_line) {
        m_eof = true;
        return {};
    }
    ++p;
    // The reply is the item byte, a two-byte length and then the text, which has no terminating
    // zero; hence the explicit length in fromUtf8.
    const unsigned short len = static_cast<unsigned short>(isc_vax_integer(p, 2));
    p += 2;
    if (len == 0) {
        m_eof = true;
        return {};
    }
    return QString::fromUtf8(p, len);
}

void TIBCustomService::Run(const std::function<void(const QString&)>& onLine) {
    ServiceStart();
    // The service reports errors only in its output: read to the end, then ask for the status.
    while (!Eof()) {
        const QString line = GetNextLine();
        if (!line.isEmpty() && onLine) onLine(line);
    }
}

void TIBBackupService::ServiceStart() {
    if (DatabaseName.isEmpty() || BackupFile.isEmpty())
        throw EDatabaseError(QStringLiteral("Datenbank und Sicherungsdatei müssen angegeben sein."));
    QByteArray spb;
    spb.append(static_cast<char>(isc_action_svc_backup));
    addString(spb, isc_spb_dbname, DatabaseName, true);
    for (const QString& f : BackupFile) {
        auto [path, size] = splitFile(f);
        addString(spb, isc_spb_bkp_file, path, true);
        // The length item belongs to the file item just before it, so the order matters. A size is
        // sent only when the backup is split over several files; with a single file it is ignored.
        if (size > 0 && BackupFile.size() > 1) addInt(spb, isc_spb_bkp_length, static_cast<uint32_t>(size));
    }
    if (Verbose) spb.append(static_cast<char>(isc_spb_verbose));
    uint32_t opts = 0;
    if (IgnoreLimbo) opts |= isc_spb_bkp_ignore_limbo;
    if (NoGarbageCollection) opts |= isc_spb_bkp_no_garbage_collect;
    if (opts) addInt(spb, isc_spb_options, opts);
    start(spb);
}

void TIBRestoreService::ServiceStart() {
    if (DatabaseName.isEmpty() || BackupFile.isEmpty())
        throw EDatabaseError(QStringLiteral("Datenbank und Sicherungsdatei müssen angegeben sein."));
    QByteArray spb;
    spb.append(static_cast<char>(isc_action_svc_restore));
    // A "=size" suffix is cut off here too, so the list used for a split backup can be passed
    // unchanged to the restore.
    for (const QString& f : BackupFile)
        addString(spb, isc_spb_bkp_file, splitFile(f).first, true);
    addString(spb, isc_spb_dbname, DatabaseName, true);
    if (Verbose) spb.append(static_cast<char>(isc_spb_verbose));
    if (PageBuffers > 0) addInt(spb, isc_spb_res_buffers, static_cast<uint32_t>(PageBuffers));
    if (PageSize > 0) addInt(spb, isc_spb_res_page_size, static_cast<uint32_t>(PageSize));
    // Replace takes precedence: CreateNewDB is true by default and counts only while Replace is
    // false.
    uint32_t opts = Replace ? isc_spb_res_replace : (CreateNewDB ? isc_spb_res_create : 0);
    if (UseAllSpace) opts |= isc_spb_res_use_all_space;
    addInt(spb, isc_spb_options, opts);
    start(spb);
}

namespace {

int word(const char*& p) {
    const int v = static_cast<int>(isc_vax_integer(p, 2));
    p += 2;
    return v;
}

} // namespace

void TIBBackupService::RunStream(const std::function<void(const QByteArray&)>& onData) {
    // With "stdout" as the file name the server sends the backup through the service output
    // instead of writing a file. This overwrites the caller's BackupFile and Verbose, and they
    // stay changed afterwards.
    BackupFile = QStringList{QStringLiteral("stdout")};
    Verbose = false;
    ServiceStart();
    const char request[] = {isc_info_svc_to_eof};
    std::vector<char> buf(32 * 1024);
    for (;;) {
        ISC_STATUS_ARRAY st;
        isc_service_query(st, &m_handle, nullptr, 0, nullptr, sizeof request, request,
                          static_cast<unsigned short>(buf.size()), buf.data());
        EIBError::Check(st);
        const char* p = buf.data();
        const char* end = p + buf.size();
        bool more = false;
        // Stays -1 when the reply has no data item, which keeps "nothing reported" apart from a
        // reported length of 0.
        int len = -1;
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_svc_to_eof) {
                len = word(p);
                if (len > 0) onData(QByteArray(p, len));
                p += len;
            } else if (item == isc_info_truncated || item == isc_info_data_not_ready ||
                       item == isc_info_svc_timeout) {
                more = true;
            } else {
                break;
            }
        }
        // Goes on while data came or the server asked for patience. A reply with 20000 bytes leads
        // to another query; a timeout without data sets more and does too; length 0 without such a
        // flag ends the loop.
        if (len <= 0 && !more) break;
    }
    m_eof = true;
}

// Each round sends the bytes the server asked for in the previous reply and collects its next
// request and output line. The first round sends nothing, since no request has come yet.
void TIBRestoreService::RunStream(const std::function<QByteArray(qint64)>& read,
                                  const std::function<void(const QString&)>& onLine) {
    BackupFile = QStringList{QStringLiteral("stdin")};
    ServiceStart();
    const char request[] = {isc_info_svc_stdin, isc_info_svc_line};
    std::vector<char> buf(16 * 1024);
    QByteArray send;
    qint64 wanted = 0;
    int nachDemEnde = 0; // requests after the end was sent
    for (;;) {
        send.clear();
        if (wanted > 0) {
            // A send item carries at most 64 KB; the server asks again for the rest.
            const QByteArray data = read(std::min<qint64>(wanted, 32 * 1024));
            // An empty piece is still sent, with length 0, to tell the server that the input is
            // over. A hundred of these are tolerated; the 101st throws, so a server that keeps
            // asking cannot hold the loop forever.
            if (data.isEmpty() && ++nachDemEnde > 100)
                throw EDatabaseError(QStringLiteral("Der Datenbankserver verlangt mehr Daten, als die "
                                                    "Sicherungsdatei enthält."));
            send.append(static_cast<char>(isc_info_svc_line));
            send.append(static_cast<char>(data.size() & 0xff));
            send.append(static_cast<char>((data.size() >> 8) & 0xff));
            send.append(data);
        }
        ISC_STATUS_ARRAY st;
        isc_service_query(st, &m_handle, nullptr, static_cast<unsigned short>(send.size()),
                          send.isEmpty() ? nullptr : send.constData(), sizeof request, request,
                          static_cast<unsigned short>(buf.size()), buf.data());
        EIBError::Check(st);
        const char* p = buf.data();
        const char* end = p + buf.size();
        bool more = false;
        // Reset before parsing, so a request is answered once and the server has to repeat it for
        // the remainder.
        wanted = 0;
        int len = -1;
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_svc_stdin) {
                wanted = isc_vax_integer(p, 4);
                p += 4;
            } else if (item == isc_info_svc_line) {
                len = word(p);
                if (len > 0 && onLine) onLine(QString::fromUtf8(p, len));
                p += len;
            } else if (item == isc_info_truncated || item == isc_info_data_not_ready ||
                       item == isc_info_svc_timeout) {
                more = true;
            } else {
                break;
            }
        }
        // All three conditions are needed: a reply may ask for input without any text, or carry
        // text without asking for input, and the restore is still running in both cases.
        if (len <= 0 && wanted == 0 && !more) break;
    }
    m_eof = true;
}
