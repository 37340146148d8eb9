#pragma once
// The Kerberos service name for a proxy that asks for Negotiate, found once and kept process-wide:
// "HTTP/" + the proxy's host, else its canonical name, else the reverse name of its first address. A
// failed lookup for the same host is not repeated for 30 seconds. libcurl then runs the Negotiate
// exchange through GSS-API against the host part of that name.

#include <QString>
#include <functional>

class TNegotiateSpnCache {
public:
    // Bare, lower-cased host of a proxy setting: scheme, path and a single ":port" removed; an IPv6
    // address keeps its colons.
    static QString NormalizeHost(const QString& AProxy);
    // Refreshes the cache for the proxy (a lookup only when needed) and returns the service name.
    static QString Refresh(const QString& AProxy);
    static QString CachedName();
    static bool CachedFound();
    // The name that passed, or the host itself, without the "HTTP/" prefix.
    static QString CachedHost();

    // Whether Kerberos gives a first token for a service name (GSS-API through the system's library;
    // false without it). Tests replace it; an empty function restores it.
    using TCandidateTest = std::function<bool(const QString& ASpn)>;
    static void SetCandidateTest(TCandidateTest ATest);
    // Forgets the cache (tests).
    static void Clear();
    // Milliseconds of the monotonic clock used for the retry time (tests shift it).
    static void SetClockOffsetMs(qint64 AOffset);
};
