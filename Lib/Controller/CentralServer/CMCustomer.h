#pragma once
// Certificates of a customer's server from the central server.

#include <QIODevice>
#include <QString>
#include <memory>

class TCMCustomer {
public:
    // The binary answer, or nullptr.
    static std::unique_ptr<QIODevice> GetCertificate(const QString& ACustomerId);
    // Saves the certificate at APemPath; the old file is replaced only once the new one is written.
    // False (and the old file kept) when the answer holds no certificate.
    static bool GetCertificate(const QString& ACustomerId, const QString& APemPath);
    static QString GetCertificateZeroSSL(const QString& ACustomerId, const QString& AMyIP);
};
