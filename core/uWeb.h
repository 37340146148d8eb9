#pragma once
// The addresses of the maker's web site and the check of a downloaded setup.
//
// The addresses are deployment settings (section [Web] of deployment.ini beside the program). "Basis" is
// the site (by default the maker's); each page is a path below it or an address of its own. An empty
// "Basis" switches every online service off: no address is given out and no request is sent.

#include <QByteArray>
#include <QString>

class TWebAdressen {
public:
    static bool Online();
    // Switches the online services off for this process, whatever the settings say (test tools).
    static void SetAbgeschaltet(bool b);
    // The site with a trailing "/"; empty when switched off.
    static QString Basis();
    // The host name of the site, for texts.
    static QString HostName();
    // A page of the site by its key; empty when switched off.
    static QString Seite(const QString& sSchluessel, const QString& sVorgabe);

    static QString Neuigkeiten() {
        return Seite(QStringLiteral("Neuigkeiten"), QStringLiteral("aktuelle-neuigkeiten/"));
    }
    static QString Hilfestellung() { return Seite(QStringLiteral("Hilfestellung"), QStringLiteral("faq/")); }
    static QString Support() { return Seite(QStringLiteral("Support"), QStringLiteral("support/")); }
    static QString Servicevertrag() {
        return Seite(QStringLiteral("Servicevertrag"), QStringLiteral("software-service-vertrag/"));
    }
    static QString Update() { return Seite(QStringLiteral("Update"), QStringLiteral("internet-update/")); }
    static QString Datenschutz() {
        return Seite(QStringLiteral("Datenschutz"), QStringLiteral("datenschutz/"));
    }
    // The page that names the newest service release, its checksum and signature.
    static QString Serviceseite() {
        return Seite(QStringLiteral("Serviceseite"), QStringLiteral("service-version/"));
    }
    // The release page of a following version (release date and waves).
    static QString Freigabeseite() {
        return Seite(QStringLiteral("Freigabeseite"), QStringLiteral("freigabe/"));
    }
    // The setup of the current service release.
    static QString ServiceDatei() {
        return Seite(QStringLiteral("ServiceDatei"),
                     QStringLiteral("download/2027/tarvion26_service-datei.exe"));
    }
    // True when the address is a setup for Windows (".exe", ".msi"), which this system cannot run.
    static bool IstWindowsSetup(const QString& sAdresse);
    // Why the service file at sAdresse cannot be used on this system (a setup for Windows); empty when
    // it can. The command "Service-Datei" and the new-version notice go by it.
    static QString ServiceDateiNichtVerwendbar(const QString& sAdresse);

    // The maker's Ed25519 public key (Base64 of 32 bytes) that signs the setups.
    static QString Signaturschluessel();

    // Time limit of one request in milliseconds (10 seconds; tests shorten it).
    static int ZeitLimitMs();
    static void SetZeitLimitMs(int ms);
};

// SHA-256 of the data, as 64 small hexadecimal digits.
QString mSha256Hex(const QByteArray& data);

// True when the digest equals sSha256Hex and the Ed25519 signature sSignatur (Base64 of 64 bytes) over
// the 32 digest bytes verifies with the public key sSchluessel (Base64). Otherwise sFehler says why.
bool mSignaturGueltig(const QByteArray& digest, const QString& sSha256Hex, const QString& sSignatur,
                      const QString& sSchluessel, QString& sFehler);
// The same for a file on disk.
bool mSetupSignaturGueltig(const QString& sDatei, const QString& sSha256Hex, const QString& sSignatur,
                           const QString& sSchluessel, QString& sFehler);
