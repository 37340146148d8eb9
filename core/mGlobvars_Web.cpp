// The web services of the global state: link checks, the online state, the maker's pages, the service
// release on the web and the release page of a following version.

#include "core/mGlobvars.h"

#include "Lib/Controller/Http/NetRequest.h"
#include "core/uWeb.h"
#include "platform/ini/Cp1252.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Holds the wait cursor for as long as the object lives; the destructor takes it back on each way
// out of the scope, early returns included.
class OverrideCursor {
public:
    // The cast finds out whether the application object is a QApplication. Under a plain
    // QCoreApplication m_on stays false and no cursor is touched.
    explicit OverrideCursor(bool on)
        : m_on(on && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_on) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~OverrideCursor() {
        // Qt keeps override cursors on a stack, so only an object that pushed one may pop one.
        if (m_on) QApplication::restoreOverrideCursor();
    }

private:
    bool m_on;
};

// Sends one request through a network manager that lives for this call alone, so no state passes
// from one request to the next. The callers read Status 0 in the reply as "no HTTP answer".
Lib::Http::TNetReply senden(const QByteArray& verb, const QString& sLink) {
    QNetworkAccessManager nam;
    return Lib::Http::Send(nam, verb, QNetworkRequest(QUrl(sLink)), {}, TWebAdressen::ZeitLimitMs());
}

// A page's text: by its byte-order mark, else UTF-8 when it is valid, else Windows-1252.
QString seitenText(const QByteArray& data) {
    // The mark has to be tested first: the leading bytes FF FE of a UTF-16 page are not valid
    // UTF-8, and the page would end up as Windows-1252.
    if (const auto bom = QStringConverter::encodingForData(data)) {
        QStringDecoder d(*bom);
        return d.decode(data);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString s = utf8.decode(data);
    // hasError() means something only after decode(). A single byte E4 before an ASCII letter, for
    // instance, is invalid UTF-8 and sends the whole page to Windows-1252.
    return utf8.hasError() ? DecodeWindows1252(data) : s;
}

// The page without its tags: what stands between "<" and ">" goes, each ">" becomes a blank; no-break
// spaces become blanks.
QString klartext(const QString& html) {
    QString out;
    out.reserve(html.size());
    bool tag = false;
    for (const QChar c : html) {
        if (c == QLatin1Char('<')) {
            tag = true;
        } else if (c == QLatin1Char('>')) {
            tag = false;
            // The blank keeps apart what only tags separated: "1</td><td>2" becomes "1", two
            // blanks, "2", not "12".
            out += QLatin1Char(' ');
        } else if (!tag) {
            out += c;
        }
    }
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "), Qt::CaseInsensitive);
    // The patterns that read this text use \s, which does not match U+00A0 without the Unicode
    // option.
    out.replace(QChar(0x00A0), QLatin1Char(' '));
    return out;
}

} // namespace

// True only when a HEAD request is answered with status 200. An empty link or a switched-off web
// gives false without a message, even with bNichtErreichbMeldung set.
bool TVars::fCheckLink(const QString& sLink, bool bNichtErreichbMeldung) {
    if (sLink.trimmed().isEmpty() || !TWebAdressen::Online()) return false;
    // Checks at start run in the background: no wait cursor for them.
    OverrideCursor cursor(bNichtErreichbMeldung);
    const Lib::Http::TNetReply r = senden("HEAD", sLink);
    // A server that answered is reachable, so a 404 ends here with false and without the dialog,
    // which speaks of a missing connection.
    if (r.Status > 0) return r.Status == 200;
    if (bNichtErreichbMeldung)
        MyMessageDlg(
            QStringLiteral("Der aufgerufene Link kann nicht geöffnet werden, entweder ist dieser nicht "
                           "erreichbar oder der Computer ist nicht mit dem Internet verbunden bzw. Tarvion "
                           "darf wegen Ihrer Firewall keine Links öffnen."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

// Only the state Disconnected counts as offline; unknown or merely local reachability passes as
// connected. The message is shown here, so a caller needs none of its own; after an exception the
// result is false without a message.
bool TVars::InternetConnected() {
    bool verbunden = true;
    try {
        // Without a backend for the system's network state the connection counts as there.
        if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance())
            verbunden = QNetworkInformation::instance()->reachability() !=
                        QNetworkInformation::Reachability::Disconnected;
    } catch (...) {
        return false;
    }
    if (!verbunden)
        MyMessageDlg(QStringLiteral("Keine Internetzugriff möglich. Stellen Sie zuerst eine Verbindung zum "
                                    "Internet her und wiederholen Sie den Vorgang."),
                     TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return verbunden;
}

// The switched-off web is tested before the link because fCheckLink returns false for it silently,
// and the user would see nothing happen.
void TVars::mSeiteOeffnen(const QString& sLink) {
    if (!TWebAdressen::Online()) {
        MyMessageDlg(
            QStringLiteral("Die Internetseiten von Tarvion sind auf diesem PC abgeschaltet (Eintrag "
                           "\"Basis\" im Abschnitt [Web] der Datei deployment.ini im Programmordner)."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    if (fCheckLink(sLink, true)) OpenUrlInBrowser(sLink);
}

// Tests the online state itself only to show a text about the help; mSeiteOeffnen would otherwise
// show its general one.
void TVars::mHilfeOeffnen() {
    if (!TWebAdressen::Online()) {
        MyMessageDlg(
            QStringLiteral("Die Hilfe zu Tarvion steht online auf den Internetseiten von Tarvion. Diese sind "
                           "auf diesem PC abgeschaltet (Eintrag \"Basis\" im Abschnitt [Web] der Datei "
                           "deployment.ini im Programmordner)."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    mSeiteOeffnen(TWebAdressen::Hilfestellung());
}

// True only when OpenUrlInBrowser reports success. The tests that need no network come first;
// bPruefen = false leaves out the request to the server.
bool TVars::mServiceDateiOeffnen(const QString& sLink, bool bPruefen) {
    if (!TWebAdressen::Online() || sLink.trimmed().isEmpty()) {
        MyMessageDlg(
            QStringLiteral("Der Download der Service-Datei ist auf diesem PC abgeschaltet (Eintrag \"Basis\" "
                           "im Abschnitt [Web] der Datei deployment.ini im Programmordner)."),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    // The maker's service file is a Windows setup: never offered on this system.
    if (const QString sNicht = TWebAdressen::ServiceDateiNichtVerwendbar(sLink); !sNicht.isEmpty()) {
        MyMessageDlg(sNicht, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    if (bPruefen && !fCheckLink(sLink, true)) return false;
    if (OpenUrlInBrowser(sLink)) return true;
    MyMessageDlg(QStringLiteral("Der Standardbrowser konnte nicht geöffnet werden.\r\n\r\n"
                                "Bitte rufen Sie die Service-Datei manuell über folgende Adresse ab:\r\n") +
                     sLink,
                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

void TVars::mSvcVertragLink() {
    mSeiteOeffnen(TWebAdressen::Servicevertrag());
}

void TVars::mSvcUpdateLink() {
    mSeiteOeffnen(TWebAdressen::Update());
}

void TVars::mSvcDatenschutzLink() {
    mSeiteOeffnen(TWebAdressen::Datenschutz());
}

// Looks through the running processes in /proc, not through the disk, so a program is found only
// while it runs. The first match by file name wins, upper and lower case alike; without a match
// the result is empty.
QString TVars::GetExeFilePath(const QString& ExeFileName) {
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool zahl = false;
        pid.toInt(&zahl);
        // /proc also holds entries such as "sys" or "self"; only the numeric names are processes.
        if (!zahl) continue;
        // The target is empty when the link cannot be read, as with processes of other users;
        // those are passed over.
        const QString exe = QFileInfo(proc.filePath(pid + QStringLiteral("/exe"))).symLinkTarget();
        if (!exe.isEmpty() && QFileInfo(exe).fileName().compare(ExeFileName, Qt::CaseInsensitive) == 0)
            return exe;
    }
    return {};
}

// The result speaks for the date alone: a missing hash or signature gives an empty string that the
// caller has to test. Without the version mark both strings keep their old content, so the caller
// clears them first.
bool TVars::mServiceSeiteLesen(const QString& sSeite, QDate& dtDatum, QString& sSha256, QString& sSignatur) {
    static const QString marke = QStringLiteral("Tarvion 26 Version vom ");
    dtDatum = QDate();
    const qsizetype at = sSeite.indexOf(marke);
    if (at < 0) return false;
    // Exactly ten characters right after the mark are read, so a day or month written with one
    // digit gives an invalid date.
    dtDatum = QDate::fromString(sSeite.mid(at + marke.size(), 10), QStringLiteral("dd.MM.yyyy"));
    static const QRegularExpression sha(QStringLiteral("NK-SHA256:\\s*([0-9A-Fa-f]{64})"));
    // 86 Base64 characters and "==" make 88, which is 22 groups of four and decodes to 21 * 3 + 1
    // = 64 bytes.
    static const QRegularExpression sig(QStringLiteral("NK-SIGNATUR:\\s*([A-Za-z0-9+/]{86}==)"));
    const auto m1 = sha.match(sSeite);
    const auto m2 = sig.match(sSeite);
    // Hex digits mean the same in either case and are brought to lower case; Base64 is
    // case-sensitive, so the signature stays as read.
    sSha256 = m1.hasMatch() ? m1.captured(1).toLower() : QString();
    sSignatur = m2.hasMatch() ? m2.captured(1) : QString();
    return dtDatum.isValid();
}

// sText becomes "Ja" for a newer release, "Nein" otherwise, or an error text. Date, hash and
// signature are reset first so that a failed check leaves no values of an earlier one behind.
void TVars::mServiceImInternetNeuer(QString& sText) {
    sText = QStringLiteral("Nein");
    dtServiceImWeb = QDateTime();
    sServiceSha256.clear();
    sServiceSignatur.clear();
    try {
        const QString seite = TWebAdressen::Serviceseite();
        // A page that fails this check leaves "Nein", not an error text.
        if (!fCheckLink(seite, false)) return;
        const Lib::Http::TNetReply r = senden("GET", seite);
        if (r.Status != 200) {
            if (r.Status == 0) sText = r.ErrorText;
            return;
        }
        MemoHTTPGet = seitenText(r.Body);
        QDate dt;
        mServiceSeiteLesen(MemoHTTPGet, dt, sServiceSha256, sServiceSignatur);
        if (!dt.isValid()) return;
        dtServiceImWeb = QDateTime(dt, QTime(0, 0));
        // The web date counts from midnight, so a program version of the same day is not older and
        // the answer stays "Nein".
        if (dtServiceImWeb > dtProgrammVersion) sText = QStringLiteral("Ja");
    } catch (const std::exception& e) {
        sText = QString::fromUtf8(e.what());
    }
}

// Decides from its arguments alone, without network or clock. False with a filled sText means the
// page could not be read; false with an empty sText means the customer's wave is not due yet.
bool TVars::mFolgeVersionAusText(const QString& sSeite, int iKundenNr, const QDate& heute, QString& sText,
                                 QDate& dtFreigabe) {
    sText.clear();
    dtFreigabe = QDate();
    const QString text = klartext(sSeite);

    static const QString freigabe = QStringLiteral("NK-FREIGABE:");
    const qsizetype f = text.indexOf(freigabe);
    if (f < 0) {
        sText = QStringLiteral("Marke ") + freigabe + QStringLiteral(" fehlt");
        return false;
    }
    const QString nachFreigabe = text.mid(f + freigabe.size(), 40);
    static const QRegularExpression datum(QStringLiteral("^\\s*(\\d{1,2}\\.\\d{1,2}\\.\\d{4})"));
    const auto md = datum.match(nachFreigabe);
    // The pattern checks only digits and dots; fromString also checks the calendar, so a 31.2.
    // ends in the error below.
    if (md.hasMatch()) dtFreigabe = QDate::fromString(md.captured(1), QStringLiteral("d.M.yyyy"));
    if (!dtFreigabe.isValid()) {
        dtFreigabe = QDate();
        sText = QStringLiteral("Freigabedatum nicht lesbar: ") + nachFreigabe.trimmed();
        return false;
    }

    static const QString wellen = QStringLiteral("NK-WELLEN:");
    const qsizetype w = text.indexOf(wellen);
    // From here on dtFreigabe keeps the date read, even when a later step returns false.
    if (w < 0) {
        sText = QStringLiteral("Marke ") + wellen + QStringLiteral(" fehlt");
        return false;
    }
    const QString nachWellen = text.mid(w + wellen.size(), 200);
    // One number and nine more, each after a semicolon; a shorter list does not match. The \s*
    // also takes the blanks klartext puts in place of tags.
    static const QRegularExpression zehn(QStringLiteral("^\\s*\\d+(\\s*;\\s*\\d+){9}(?!\\s*;)"));
    const auto mw = zehn.match(nachWellen);
    if (!mw.hasMatch()) {
        sText = QStringLiteral("Wellen-Angabe braucht genau 10 Werte: ") + nachWellen.left(60).trimmed();
        return false;
    }
    const QStringList werte = mw.captured(0).split(QLatin1Char(';'));
    // The tens digit of the customer number picks the wave: 12345 gives 45, then 4, and so the
    // fifth value. A number below 10 falls into wave 0.
    const int welle = (std::abs(iKundenNr) % 100) / 10;
    bool ok = false;
    // The pattern lets only digits through, so ok turns false just for a value too large for int.
    const int tage = werte.value(welle).trimmed().toInt(&ok);
    if (!ok || tage < 0) {
        sText = QStringLiteral("Wellen-Wert nicht lesbar: ") + werte.value(welle);
        return false;
    }
    // The day reached counts: a release on the 1st with a wave value of 14 is open from the 15th.
    return heute >= dtFreigabe.addDays(tage);
}

// Fetches the page and leaves the decision to mFolgeVersionAusText, with the customer number and
// today's date. Unlike mServiceImInternetNeuer it reports an unreachable page in sText.
bool TVars::mFolgeVersionVonWebseite(QString& sText, QDate& dtFreigabe) {
    sText.clear();
    dtFreigabe = QDate();
    try {
        const QString seite = TWebAdressen::Freigabeseite();
        if (!fCheckLink(seite, false)) {
            sText = QStringLiteral("Freigabeseite nicht erreichbar: ") + seite;
            return false;
        }
        const Lib::Http::TNetReply r = senden("GET", seite);
        if (r.Status != 200) {
            sText = QStringLiteral("Freigabeseite nicht erreichbar: ") + seite;
            return false;
        }
        // Plain UTF-8 decoding is enough: the marks and values are ASCII and come through even
        // when other characters do not.
        return mFolgeVersionAusText(QString::fromUtf8(r.Body), iKundenNr, QDate::currentDate(), sText,
                                    dtFreigabe);
    } catch (const std::exception& e) {
        sText = QString::fromUtf8(e.what());
        return false;
    }
}

// The answer is fixed and no page is read; the empty text and null date tell the caller that there
// was no error.
bool TVars::mFolgeVersionFreigegeben(QString& sText, QDate& dtFreigabe) {
    // Following versions are not released through this program yet.
    sText.clear();
    dtFreigabe = QDate();
    return false;
}
