/*
 * Finds the Kerberos service name under which a proxy can be reached with Negotiate and keeps the
 * last result for the whole process. Refresh tests the given host first, then the names DNS yields
 * for it, by asking the GSS-API for a real token. The Cached methods only read what Refresh
 * stored, so it has to run before them. One mutex guards the stored result, and only one proxy is
 * remembered at a time.
 */
#include "Lib/Controller/Http/ProxyNegotiate.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>

namespace {

QMutex g_lock;
QString g_host, g_name;
bool g_found = false;
// Matters only after a failed lookup: until this time Refresh repeats the failed result instead of
// searching again.
qint64 g_retryAt = 0;
qint64 g_offset = 0;
TNegotiateSpnCache::TCandidateTest g_test;

// Monotonic, so changes to the system clock do not disturb the retry time. It reads g_offset, and
// both callers hold g_lock.
qint64 nowMs() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed() + g_offset;
}

// GSS-API as RFC 2744 binds it, loaded from the system's Kerberos library when present.
struct GssBuffer {
    // Passed directly to the C library, so field order and types must match its own declaration.
    size_t length;
    void* value;
};
struct GssOid {
    unsigned int length;
    void* elements;
};
using FnImport = unsigned int (*)(unsigned int*, GssBuffer*, GssOid*, void**);
using FnInit = unsigned int (*)(unsigned int*, void*, void**, void*, GssOid*, unsigned int, unsigned int,
                                void*, GssBuffer*, GssOid**, GssBuffer*, unsigned int*, unsigned int*);
using FnRelName = unsigned int (*)(unsigned int*, void**);
using FnRelBuf = unsigned int (*)(unsigned int*, GssBuffer*);
using FnDelCtx = unsigned int (*)(unsigned int*, void**, GssBuffer*);

const unsigned char kKrb5[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x12, 0x01, 0x02, 0x02};
const unsigned char kMsKrb5[] = {0x2A, 0x86, 0x48, 0x82, 0xF7, 0x12, 0x01, 0x02, 0x02};
const unsigned char kSpnego[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x02};
const unsigned char kHostBased[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x12, 0x01, 0x02, 0x01, 0x04};

bool contains(const QByteArray& token, const unsigned char* oid, size_t n) {
    return token.contains(QByteArray(reinterpret_cast<const char*>(oid), static_cast<int>(n)));
}

// Passes when the system's Kerberos library produces a first token for the service. Without the
// library or one of its functions no candidate passes; a failed load is tried again on the next
// call.
bool gssTest(const QString& spn) {
    static QLibrary lib(QStringLiteral("gssapi_krb5"), 2);
    if (!lib.isLoaded() && !lib.load()) return false;
    auto import = reinterpret_cast<FnImport>(lib.resolve("gss_import_name"));
    auto init = reinterpret_cast<FnInit>(lib.resolve("gss_init_sec_context"));
    auto relName = reinterpret_cast<FnRelName>(lib.resolve("gss_release_name"));
    auto relBuf = reinterpret_cast<FnRelBuf>(lib.resolve("gss_release_buffer"));
    auto delCtx = reinterpret_cast<FnDelCtx>(lib.resolve("gss_delete_sec_context"));
    if (!import || !init || !relName || !relBuf || !delCtx) return false;
    // "HTTP/host" becomes the host-based name "HTTP@host".
    QByteArray service = spn.toUtf8();
    service.replace('/', '@');
    GssBuffer nameBuf{static_cast<size_t>(service.size()), service.data()};
    GssOid hostBased{sizeof kHostBased, const_cast<unsigned char*>(kHostBased)};
    GssOid spnego{sizeof kSpnego, const_cast<unsigned char*>(kSpnego)};
    unsigned int minor = 0;
    void* name = nullptr;
    if (import(&minor, &nameBuf, &hostBased, &name) != 0) return false;
    void* ctx = nullptr;
    GssBuffer out{0, nullptr};
    const unsigned int flags = 2 | 32; // mutual, sequence
    const unsigned int major = init(&minor, nullptr, &ctx, name, &spnego, flags, 0, nullptr, nullptr, nullptr,
                                    &out, nullptr, nullptr);
    // Copies the token, because the next call frees the library's buffer.
    const QByteArray token(static_cast<const char*>(out.value), static_cast<int>(out.length));
    relBuf(&minor, &out);
    if (ctx) delCtx(&minor, &ctx, nullptr);
    relName(&minor, &name);
    // Complete or continue needed (bit 0) are fine; a routine error is not.
    if ((major & 0xFFFF0000u) != 0) return false;
    // The token must also name a Kerberos mechanism; one that offers only other mechanisms is
    // rejected.
    return !token.isEmpty() && static_cast<unsigned char>(token[0]) == 0x60 &&
           (contains(token, kKrb5, sizeof kKrb5) || contains(token, kMsKrb5, sizeof kMsKrb5));
}

bool candidatePasses(const QString& spn) {
    return g_test ? g_test(spn) : gssTest(spn);
}

} // namespace

QString TNegotiateSpnCache::NormalizeHost(const QString& AProxy) {
    QString h = AProxy.trimmed();
    for (const QString& scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        const qsizetype at = h.indexOf(scheme, 0, Qt::CaseInsensitive);
        if (at >= 0) h.remove(at, scheme.size());
    }
    const qsizetype slash = h.indexOf(QLatin1Char('/'));
    if (slash >= 0) h = h.left(slash);
    if (h.count(QLatin1Char(':')) == 1) h = h.left(h.indexOf(QLatin1Char(':')));
    return h.toLower();
}

// Returns the service name for the proxy, from the cache if possible. When nothing passes, it is
// the name built from the given host, so CachedFound must be asked whether it was confirmed.
QString TNegotiateSpnCache::Refresh(const QString& AProxy) {
    const QString host = NormalizeHost(AProxy);
    {
        QMutexLocker lock(&g_lock);
        const bool same = host.compare(g_host, Qt::CaseInsensitive) == 0;
        // A success for the same host has no expiry; a failure holds for 30 seconds.
        if (same && (g_found || nowMs() < g_retryAt)) return g_name;
    }
    // The lookup runs without the lock.
    const QString first = QStringLiteral("HTTP/") + host;
    QString name = first;
    bool found = candidatePasses(first);
    if (!found && !host.isEmpty()) {
        const QHostInfo info = QHostInfo::fromName(host);
        QString canonical = info.hostName().toLower();
        // Names equal to one already tried are cleared, so no candidate is tested twice.
        if (canonical == host) canonical.clear();
        QString reverse;
        for (const QHostAddress& a : info.addresses()) {
            const QString r = QHostInfo::fromName(a.toString()).hostName().toLower();
            // An answer that just repeats the address is not a name.
            if (!r.isEmpty() && r != a.toString()) {
                reverse = r;
                break;
            }
        }
        if (reverse == host || reverse == canonical) reverse.clear();
        for (const QString& c : {canonical, reverse}) {
            if (c.isEmpty()) continue;
            if (candidatePasses(QStringLiteral("HTTP/") + c)) {
                name = QStringLiteral("HTTP/") + c;
                found = true;
                break;
            }
        }
    }
    QMutexLocker lock(&g_lock);
    g_host = host;
    g_name = name;
    g_found = found;
    if (!found) g_retryAt = nowMs() + 30000;
    return g_name;
}

QString TNegotiateSpnCache::CachedName() {
    QMutexLocker lock(&g_lock);
    return g_name;
}

bool TNegotiateSpnCache::CachedFound() {
    QMutexLocker lock(&g_lock);
    return g_found;
}

QString TNegotiateSpnCache::CachedHost() {
    QMutexLocker lock(&g_lock);
    // Cuts the five characters of "HTTP/": "HTTP/proxy" gives "proxy".
    return g_name.startsWith(QStringLiteral("HTTP/")) ? g_name.mid(5) : g_name;
}

// A set test replaces the GSS-API check entirely; an empty one brings it back. Results already
// cached stay until Clear.
void TNegotiateSpnCache::SetCandidateTest(TCandidateTest ATest) {
    QMutexLocker lock(&g_lock);
    g_test = std::move(ATest);
}

// Forces the next Refresh to search again, but keeps the candidate test and the clock offset.
void TNegotiateSpnCache::Clear() {
    QMutexLocker lock(&g_lock);
    g_host.clear();
    g_name.clear();
    g_found = false;
    g_retryAt = 0;
}

// Shifts the clock of the retry time: raising the offset by 30000 after a failure lets the next
// Refresh search at once.
void TNegotiateSpnCache::SetClockOffsetMs(qint64 AOffset) {
    QMutexLocker lock(&g_lock);
    g_offset = AOffset;
}
