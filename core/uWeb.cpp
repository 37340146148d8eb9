/*
 * Builds web addresses from the deployment settings and checks downloaded setups by checksum and
 * signature. Each page address goes through Seite, which asks Basis first, so an empty Basis or
 * the process-wide switch blanks them all. The switch and the time limit are plain globals without
 * a lock. The file check hashes the file and hands the digest to mSignaturGueltig, which reports
 * the first failing step as German text.
 */
#include "core/uWeb.h"

#include "Lib/Constants.h"
#include "platform/ini/IniFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

#include <sodium.h>

namespace {

const QString kSektion = QStringLiteral("Web");
const QString kVorgabeBasis = QStringLiteral("https://www.tarvion.de/");
// The maker's signing key of the setups.
const QString kVorgabeSchluessel = QStringLiteral("RVv0Sdd5qwMB7uLzL4g4PNaAk7cQX2j6dXm6/MYnpLM=");
int g_zeitLimitMs = 10000;
bool g_abgeschaltet = false;

QString wert(const QString& key, const QString& vorgabe) {
    // A marker handed over as the default tells a missing key from one that is present but empty.
    // "Basis" needs the difference: missing gives the built-in site, empty turns the services off.
    static const QString fehlt = QStringLiteral("\x01");
    const QString v = TIniFile(TConstants::DeploymentFile()).ReadString(kSektion, key, fehlt);
    return v == fehlt ? vorgabe : v.trimmed();
}

bool absolut(const QString& s) {
    return s.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
           s.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

} // namespace

void TWebAdressen::SetAbgeschaltet(bool b) {
    g_abgeschaltet = b;
}

QString TWebAdressen::Basis() {
    if (g_abgeschaltet) return {};
    QString b = wert(QStringLiteral("Basis"), kVorgabeBasis);
    // Seite appends paths directly, so the slash is added here; an empty value stays empty because
    // Online and Seite read it as switched off.
    if (!b.isEmpty() && !b.endsWith(QLatin1Char('/'))) b += QLatin1Char('/');
    return b;
}

bool TWebAdressen::Online() {
    return !Basis().isEmpty();
}

bool TWebAdressen::IstWindowsSetup(const QString& sAdresse) {
    // Taking the path alone drops query and fragment, so an address ending in "setup.exe?v=1"
    // still counts as a setup.
    const QString pfad = QUrl(sAdresse.trimmed()).path();
    return pfad.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ||
           pfad.endsWith(QLatin1String(".msi"), Qt::CaseInsensitive);
}

QString TWebAdressen::ServiceDateiNichtVerwendbar(const QString& sAdresse) {
    if (!IstWindowsSetup(sAdresse)) return {};
    return QStringLiteral(
        "Für dieses System (Linux) gibt es keine Service-Datei zum Herunterladen. Die Service-Datei auf den "
        "Internetseiten von Tarvion ist ein Setup-Programm für Windows und lässt sich hier nicht verwenden.");
}

QString TWebAdressen::HostName() {
    return QUrl(Basis()).host();
}

QString TWebAdressen::Seite(const QString& sSchluessel, const QString& sVorgabe) {
    const QString basis = Basis();
    if (basis.isEmpty()) return {};
    QString s = wert(sSchluessel, sVorgabe);
    // An address of its own is returned as it stands, but it too is withheld when Basis is empty.
    if (absolut(s)) return s;
    // Basis already ends in a slash: "/faq/" is cut to "faq/" so that the join has a single one.
    while (s.startsWith(QLatin1Char('/')))
        s.remove(0, 1);
    return basis + s;
}

QString TWebAdressen::Signaturschluessel() {
    const QString s = wert(QStringLiteral("Signaturschluessel"), kVorgabeSchluessel);
    // Unlike "Basis", an empty entry has no meaning of its own here and falls back to the built-in
    // key.
    return s.isEmpty() ? kVorgabeSchluessel : s;
}

int TWebAdressen::ZeitLimitMs() {
    return g_zeitLimitMs;
}

void TWebAdressen::SetZeitLimitMs(int ms) {
    g_zeitLimitMs = ms;
}

QString mSha256Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

bool mSignaturGueltig(const QByteArray& digest, const QString& sSha256Hex, const QString& sSignatur,
                      const QString& sSchluessel, QString& sFehler) {
    // sodium_init gives 1 when the library is already set up, so repeated calls pass and a
    // negative result alone is a failure.
    if (sodium_init() < 0) {
        sFehler = QStringLiteral("Die Signaturprüfung steht nicht zur Verfügung.");
        return false;
    }
    if (QString::fromLatin1(digest.toHex()).compare(sSha256Hex.trimmed(), Qt::CaseInsensitive) != 0) {
        sFehler = QStringLiteral("Die Prüfsumme (SHA-256) stimmt nicht.");
        return false;
    }
    const QByteArray sig = QByteArray::fromBase64(sSignatur.trimmed().toLatin1());
    const QByteArray key = QByteArray::fromBase64(sSchluessel.trimmed().toLatin1());
    // fromBase64 skips characters it does not know instead of failing, so damaged text shows up as
    // a wrong length. The check must also precede the verification, which reads 64 and 32 bytes
    // from the bare pointers without knowing their sizes.
    if (sig.size() != crypto_sign_BYTES || key.size() != crypto_sign_PUBLICKEYBYTES) {
        sFehler = QStringLiteral("Signatur oder Schlüssel sind unvollständig.");
        return false;
    }
    // The signed message is the raw digest, not its hexadecimal text and not the file itself.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                    reinterpret_cast<const unsigned char*>(digest.constData()),
                                    static_cast<unsigned long long>(digest.size()),
                                    reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        sFehler = QStringLiteral("Die Signatur ist ungültig.");
        return false;
    }
    sFehler.clear();
    return true;
}

bool mSetupSignaturGueltig(const QString& sDatei, const QString& sSha256Hex, const QString& sSignatur,
                           const QString& sSchluessel, QString& sFehler) {
    QFile f(sDatei);
    if (!f.open(QIODevice::ReadOnly)) {
        sFehler = QStringLiteral("Die Datei kann nicht gelesen werden.");
        return false;
    }
    QCryptographicHash h(QCryptographicHash::Sha256);
    // addData reads the device to its end in pieces, so a large setup is not held in memory as a
    // whole; false means the reading broke off.
    if (!h.addData(&f)) {
        sFehler = QStringLiteral("Die Datei kann nicht gelesen werden.");
        return false;
    }
    return mSignaturGueltig(h.result(), sSha256Hex, sSignatur, sSchluessel, sFehler);
}
