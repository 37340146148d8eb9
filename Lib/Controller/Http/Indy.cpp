/*
 * Runs one HTTP request per call over libcurl's easy interface and turns the answer into text,
 * headers, cookies, a byte stream or a dataset. The base class's operations fill a TRequest and
 * call Execute, which takes the special pairs out of the header list, sets up a fresh handle and
 * performs the transfer. Meanwhile onHeader and onBody gather the answer in a TAnswer. A failed
 * transfer or a status outside 2xx ends in an EIndyException, and the outputs the request asks for
 * are filled after that check.
 */
#include "Lib/Controller/Http/Indy.h"

#include "Lib/Controller/Http/HttpCommon.h"
#include "Lib/Controller/Http/ProxyNegotiate.h"
#include "Lib/Utils.h"
#include "platform/ini/Cp1252.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <curl/curl.h>

namespace {

// The call inside must throw, because returning from a [[noreturn]] function is undefined
// behaviour.
[[noreturn]] void notImplemented(const char* where) {
    Lib::TUtils::ThrowExceptionMethodIsNotImplmented(QString::fromLatin1(where));
}

// Removes the pair as well as reading it, so that Execute's loop over the remaining pairs does not
// send it as an ordinary header. A missing pair gives an empty string; found tells that apart from
// a pair with an empty value.
QString takePair(THttpRestRequestHeader& h, const QString& name, bool* found = nullptr) {
    const int i = h.IndexOf(name);
    if (found) *found = i >= 0;
    if (i < 0) return {};
    const QString v = h.Value(i);
    h.Remove(i);
    return v;
}

// Cleans up lists that were joined with a possibly empty part: ",text/html" becomes "text/html".
// Commas inside the text stay.
QString trimCommas(QString s) {
    s = s.trimmed();
    while (s.startsWith(QLatin1Char(',')) || s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char(',')) || s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// Ties libcurl's global set-up and clean-up to the lifetime of one static object in Execute.
struct TCurlGlobal {
    TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~TCurlGlobal() { curl_global_cleanup(); }
};

struct TAnswer {
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray StatusLine;
};

// Libcurl may deliver a body in several pieces, hence the append. Returning any count other than
// size * n would make it abort the transfer.
size_t onBody(char* data, size_t size, size_t n, void* user) {
    static_cast<TAnswer*>(user)->Body.append(data, static_cast<qsizetype>(size * n));
    return size * n;
}

// Called once per header line, status lines included. The blank line that ends a header block has
// no colon and is ignored, as is a line that starts with one.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
    auto* a = static_cast<TAnswer*>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer (after a redirect or a proxy's challenge): only the last one counts.
        a->StatusLine = line;
        a->Headers.clear();
        a->Body.clear();
    } else if (const int colon = line.indexOf(':'); colon > 0) {
        a->Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * n;
}

// Tries UTF-8 first and falls back to Windows-1252 on an invalid sequence: the bytes 0x80 0x31 are
// not UTF-8 and become "€1". The charset named by the answer is not consulted.
QString decodeText(const QByteArray& data) {
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString s = utf8.decode(data);
    return utf8.hasError() ? DecodeWindows1252(data) : s;
}

// Lines "name=value" as a form body.
QByteArray formBody(const QString& text) {
    QByteArrayList parts;
    for (const QString& line :
         text.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "q=a=b" becomes "q=a%3Db"; a line "flag" without one
        // becomes "flag=".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        parts << QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return parts.join('&');
}

} // namespace

// Each call has its own handle, so neither connections nor cookies carry over to the next one.
// AHeader is consumed: the caller gets it back empty.
QString THttpIndy::Execute(const TRequest& ARequest, THttpRestRequestHeader& AHeader) {
    // Initialised on the first call; C++ guarantees that this happens once even when several
    // threads arrive together.
    static TCurlGlobal global;
    // Emptied up front so that a failed request or a text answer cannot leave an earlier body in
    // place.
    if (ARequest.BodyOut) ARequest.BodyOut->reset();
    const QString url = Lib::Http::WithScheme(ARequest.Url);
    if (url.toLower().startsWith(QStringLiteral("https://"))) {
        QString missing;
        if (!Lib::TUtils::IndyCheckSslLibFiles(missing)) throw EIndyException(missing);
    }

    // Special pairs.
    const bool asLines =
        takePair(AHeader, QStringLiteral("vq73HttpHeader-IsBodyStringList")).trimmed().toUpper() ==
        QStringLiteral("TRUE");
    QString contentType = takePair(AHeader, QStringLiteral("content-type"));
    const QString accept = takePair(AHeader, QStringLiteral("accept"));
    bool hasEncoding = false;
    // Presence counts here, not content: the option is set below even for an empty value, and
    // without the pair libcurl neither asks for compression nor unpacks it.
    const QString encoding = takePair(AHeader, QStringLiteral("accept-encoding"), &hasEncoding);
    const bool iso = takePair(AHeader, QStringLiteral("AcceptCharSetIso_8859_15")).trimmed().toUpper() ==
                     QStringLiteral("TRUE");

    curl_slist* headers = nullptr;
    bool customContentType = false;
    for (int i = 0; i < AHeader.Count(); ++i) {
        // The first content-type pair is already gone, so a match here is a further one. It is
        // sent as it stands and suppresses both the JSON default and the Content-Type header added
        // below.
        if (AHeader.Name(i).compare(QStringLiteral("content-type"), Qt::CaseInsensitive) == 0)
            customContentType = true;
        // curl_slist_append copies the string, so the temporary may die at the end of the
        // statement.
        headers = curl_slist_append(
            headers, (AHeader.Name(i) + QStringLiteral(": ") + AHeader.Value(i)).toUtf8().constData());
    }
    AHeader.Clear();
    if (!customContentType && contentType.trimmed().isEmpty())
        contentType = QStringLiteral("application/json");
    QString charset = Lib::Http::IsTextual(contentType) ? QStringLiteral("utf-8") : QString();
    // With a textual type this gives "iso-8859-15" in quotes, then utf-8. With any other type a
    // comma is left at the end, which trimCommas removes.
    if (iso) charset = QStringLiteral("\"iso-8859-15\", ") + charset;
    charset = trimCommas(charset);

    CURL* c = curl_easy_init();
    if (!c) throw EIndyException(QStringLiteral("libcurl: keine Sitzung"));
    TAnswer answer;
    curl_mime* mime = nullptr;
    QByteArray body, urlBytes = url.toUtf8(), proxyBytes, userBytes, passBytes;
    const QByteArray agent = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0";
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ARequest.TimeOut) * 1000L);
    // A read time-out: less than one byte per second for the whole time limit ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Zero would switch the speed check off, so the limit is at least one second.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, ARequest.TimeOut)));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Setting this option turns on libcurl's cookie engine; without it CURLINFO_COOKIELIST would
    // have nothing to deliver below.
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &answer);
    QByteArray encodingBytes = encoding.toUtf8();
    if (hasEncoding) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, encodingBytes.constData());

    // Proxy: never one from the environment; Basic only with a user and a password, Negotiate on the
    // proxy's challenge with the service name of the cache.
    QString proxy = FProxyServer.trimmed();
    for (const QString& scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        const qsizetype at = proxy.indexOf(scheme, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            proxy.remove(at, scheme.size());
            break;
        }
    }
    if (proxy.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    } else {
        // Refresh has to come first, since the two cache calls read what it stored. Libcurl
        // derives the Negotiate service name from the proxy's host, so the proxy is addressed by
        // the host name that passed the test.
        TNegotiateSpnCache::Refresh(proxy);
        if (TNegotiateSpnCache::CachedFound()) proxy = TNegotiateSpnCache::CachedHost();
        proxyBytes = proxy.toUtf8();
        curl_easy_setopt(c, CURLOPT_PROXY, proxyBytes.constData());
        if (FProxyPort > 0) curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(FProxyPort));
        const bool basic = !FProxyUsername.trimmed().isEmpty() && !FProxyPassword.trimmed().isEmpty();
        curl_easy_setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_NEGOTIATE | (basic ? CURLAUTH_BASIC : 0L));
        if (basic) {
            // User and password are set separately because the combined option splits at the first
            // colon, which would cut a user name containing one.
            userBytes = FProxyUsername.toUtf8();
            passBytes = FProxyPassword.toUtf8();
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, userBytes.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, passBytes.constData());
        } else {
            // The logged-on user's Kerberos credentials.
            curl_easy_setopt(c, CURLOPT_PROXYUSERPWD, ":");
        }
    }

    // Skips empty values. For a POST without an accept pair, libcurl therefore sends its own
    // default Accept header.
    auto addHeader = [&](const QString& name, const QString& value) {
        if (!value.isEmpty())
            headers = curl_slist_append(headers, (name + QStringLiteral(": ") + value).toUtf8().constData());
    };
    const QByteArray& m = ARequest.Method;
    bool sendsBody = false;
    if (m == "DELETE") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE");
        // An empty body leaves sendsBody false, so the DELETE goes out without any body.
        body = ARequest.Body.toUtf8();
        sendsBody = !body.isEmpty();
    } else if (m == "GET") {
        // A GET has no body to describe, so its content type serves as the preferred Accept entry:
        // with no pairs at all "application/json", with accept "text/html" it is
        // "application/json,text/html".
        addHeader(QStringLiteral("Accept"), trimCommas(contentType + QLatin1Char(',') + accept));
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (m == "POST" || m == "PUT") {
        if (m == "PUT") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
        addHeader(QStringLiteral("Accept"), accept);
        // A stream takes precedence over the line and multipart forms. It is read into memory from
        // its start, wherever the caller left its position.
        if (ARequest.BodyStream) {
            ARequest.BodyStream->seek(0);
            body = ARequest.BodyStream->readAll();
            sendsBody = true;
        } else if (asLines) {
            if (m == "PUT") {
                // notImplemented does not return and no destructor frees these C objects, so they
                // are released first.
                curl_easy_cleanup(c);
                curl_slist_free_all(headers);
                notImplemented("Lib.Controller.Http.Indy.THttpIndy.Execute PUT TStringList");
            }
            body = formBody(ARequest.Body);
            contentType = QStringLiteral("application/x-www-form-urlencoded");
            // Compares the whole value: a type with parameters, such as a boundary, does not
            // match, and its body is sent unchanged by the last branch.
            sendsBody = true;
        } else if (contentType.toUpper() == QStringLiteral("MULTIPART/FORM-DATA")) {
            mime = curl_mime_init(c);
            // The body is a JSON array of parts. {"action":"addfield","key":"id","value":"7"}
            // becomes a field id with the text 7; for ADDFILE the value is the path of the file to
            // send. Other actions are skipped, and text that is no JSON array yields no parts.
            const QJsonArray parts = QJsonDocument::fromJson(ARequest.Body.toUtf8()).array();
            for (const QJsonValue& v : parts) {
                const QJsonObject o = v.toObject();
                const QString action = o.value(QStringLiteral("action")).toString().toUpper();
                if (action != QStringLiteral("ADDFILE") && action != QStringLiteral("ADDFIELD")) continue;
                curl_mimepart* part = curl_mime_addpart(mime);
                curl_mime_name(part, o.value(QStringLiteral("key")).toString().toUtf8().constData());
                const QByteArray value = o.value(QStringLiteral("value")).toString().toUtf8();
                if (action == QStringLiteral("ADDFILE"))
                    curl_mime_filedata(part, value.constData());
                else
                    curl_mime_data(part, value.constData(), CURL_ZERO_TERMINATED);
                const QString type = o.value(QStringLiteral("ContentType")).toString();
                if (!type.isEmpty()) curl_mime_type(part, type.toUtf8().constData());
            }
            curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
            contentType.clear(); // libcurl writes the boundary
        } else {
            body = ARequest.Body.toUtf8();
            sendsBody = true;
        }
    } else {
        curl_easy_cleanup(c);
        curl_slist_free_all(headers);
        notImplemented("Lib.Controller.Http.Indy.THttpIndy.Execute");
    }
    if (!customContentType && !contentType.isEmpty() && m != "GET")
        addHeader(QStringLiteral("Content-Type"), contentType);
    addHeader(QStringLiteral("Accept-Charset"), charset);
    if (sendsBody) {
        // This option makes the request a POST, which is why PUT and DELETE set their verb through
        // CURLOPT_CUSTOMREQUEST. Libcurl keeps only the pointer, so body must not change until the
        // transfer ends. The explicit size lets zero bytes through.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    // Libcurl does not copy the list, so it is handed over complete and freed only after the
    // transfer.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    // Starts out empty so that the checks below can fall back to curl_easy_strerror when libcurl
    // wrote no details.
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    char* ct = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &ct);
    // ct points into the handle's memory and must be copied before curl_easy_cleanup.
    const QString type = ct ? QString::fromLatin1(ct) : QString();
    std::vector<std::pair<QString, QString>> cookies;
    if (ARequest.Cookies) {
        curl_slist* list = nullptr;
        curl_easy_getinfo(c, CURLINFO_COOKIELIST, &list);
        for (curl_slist* i = list; i; i = i->next) {
            // Libcurl lists cookies in the Netscape format with seven tab-separated fields, name
            // and value last: "sid" and "a%20b" at the end give sid the value "a b".
            const QList<QByteArray> f = QByteArray(i->data).split('\t');
            if (f.size() >= 7) cookies.emplace_back(QString::fromUtf8(f[5]), QUrl::fromPercentEncoding(f[6]));
        }
        curl_slist_free_all(list);
    }
    curl_easy_cleanup(c);
    curl_slist_free_all(headers);
    if (mime) curl_mime_free(mime);

    // A failure without an answer becomes the answer's text.
    QString text;
    // Status 0 means that no answer arrived, for instance because the connection failed. Answers
    // of non-textual or unnamed type leave text empty.
    if (rc != CURLE_OK && status == 0) {
        text = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(rc));
    } else if ((!type.isEmpty() && Lib::Http::IsTextual(type)) ||
               type.toLower().contains(QStringLiteral("text/event-stream"))) {
        text = decodeText(answer.Body);
    }
    // The transfer broke off after the status line. Text that did arrive is kept as the message;
    // otherwise libcurl's error takes its place.
    if (rc != CURLE_OK && status != 0 && text.trimmed().isEmpty())
        text = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(rc));
    if (!Lib::Http::IsSuccess(static_cast<int>(status)) || rc != CURLE_OK) {
        // Drops protocol and code: "HTTP/1.1 404 Not Found" leaves "Not Found". The text may be
        // empty, as HTTP/2 has no reason phrase.
        const QString statusText = QString::fromUtf8(answer.StatusLine.split(' ').mid(2).join(' '));
        if (text.trimmed().isEmpty()) text = statusText;
        const bool json = Lib::Http::MediaType(type) == QStringLiteral("application/json");
        QString msg = Lib::Http::ErrorMessage(static_cast<int>(status), text, text, json);
        throw EIndyException(msg);
    }
    // Inserting into the map overwrites, so of several headers with the same name only the last
    // remains.
    if (ARequest.Headers)
        for (const auto& h : answer.Headers)
            ARequest.Headers->insert(QString::fromUtf8(h.first), QString::fromUtf8(h.second));
    // A repeated cookie name: the later one counts.
    if (ARequest.Cookies)
        for (const auto& [name, value] : cookies)
            ARequest.Cookies->insert(name, value);
    const QString media = Lib::Http::MediaType(type);
    if (ARequest.BodyOut &&
        (type.toLower().contains(QStringLiteral("image/")) ||
         media == QStringLiteral("application/octet-stream") || media == QStringLiteral("application/pdf"))) {
        auto buf = std::make_unique<QBuffer>();
        // QBuffer ignores setData once it is open, so the order matters.
        buf->setData(answer.Body);
        buf->open(QIODevice::ReadOnly);
        *ARequest.BodyOut = std::move(buf);
    }
    // Text that does not look like a JSON object or array leaves the dataset untouched.
    if (ARequest.Ds &&
        (text.trimmed().startsWith(QLatin1Char('{')) || text.trimmed().startsWith(QLatin1Char('['))))
        Lib::TUtils::JsonToDataSet(*ARequest.Ds, text);
    // A successful DELETE returns an empty string even if the server sent text.
    return m == "DELETE" ? QString() : text;
}
