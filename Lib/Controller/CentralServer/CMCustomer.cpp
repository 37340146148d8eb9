/*
 * Fetches certificates from the central server's switchable address with its bearer header, either
 * as a stream, as a file or as answer text.
 */
#include "Lib/Controller/CentralServer/CMCustomer.h"

#include "Lib/Controller/CMGeral.h"
#include "Lib/Controller/Http/RestRequest.h"

#include <QFile>
#include <QSaveFile>

std::unique_ptr<QIODevice> TCMCustomer::GetCertificate(const QString& ACustomerId) {
    QString url = TCMGeral::SwitchableBase() + QStringLiteral("Customer/Certficate/SelfSigned");
    // A blank customer id is left out of the query altogether.
    if (!ACustomerId.trimmed().isEmpty()) url += QStringLiteral("?customerid=") + ACustomerId.trimmed();
    std::unique_ptr<QIODevice> stream;
    THttpRestRequest::Get(url, THttpRestRequestHeader::GetCentralServerBearerHeader(), stream, nullptr, 60);
    return stream;
}

bool TCMCustomer::GetCertificate(const QString& ACustomerId, const QString& APemPath) {
    std::unique_ptr<QIODevice> stream = GetCertificate(ACustomerId);
    // The request may leave the stream unset; the existing file is then not touched.
    if (!stream) return false;
    // Rewinds first, since readAll starts at the current position.
    stream->seek(0);
    // Written beside the target and renamed over it: the old certificate stays until the new one is there.
    QSaveFile out(APemPath);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(stream->readAll());
    // QSaveFile remembers a failed write and commit then returns false, so this one result covers
    // the write above as well.
    return out.commit();
}

QString TCMCustomer::GetCertificateZeroSSL(const QString& ACustomerId, const QString& AMyIP) {
    THttpRestRequestHeader h = THttpRestRequestHeader::GetCentralServerBearerHeader();
    // Here the customer id travels as a header, not in the query.
    h.Add(QStringLiteral("customerid"), ACustomerId);
    h.Add(QStringLiteral("myip"), AMyIP);
    return THttpRestRequest::Get(TCMGeral::SwitchableBase() + QStringLiteral("Customer/Certficate/ZeroSSL"),
                                 h, nullptr, 300, nullptr);
}
