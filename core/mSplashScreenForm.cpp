/*
 * Offers a newer program release in a small frameless dialog and fetches its setup.
 * mCheckNeueVersion collects address, date, checksum and signature, lets mStatus decide between no
 * offer, a setup already on disk and a download, and shows the dialog modally through mNotiz. The
 * button handlers end that dialog, running mDownload first where a download is due. iStatus
 * carries the decision between these methods and falls back to 0 on refusal. A two-line status
 * file beside the setup keeps release date and running marker from one run to the next, so the
 * path and name fields must be filled before it is read.
 */
#include "core/mSplashScreenForm.h"

#include "core/mGlobvars.h"
#include "core/uWeb.h"
#include "platform/ui/MsgDlg.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <cmath>

TSplashScreenForm* SplashScreenForm = nullptr;

namespace {
// Also the format of the date in the status file, which mStatus compares as text. With another
// format a setup already downloaded would no longer be recognised and would be offered for
// download again.
const QString kDatumsFormat = QStringLiteral("dd.MM.yyyy");
const QString kJetzt = QStringLiteral("Jetzt aktualisieren");

// The setup's file name by the type its address names ("service_datei.run" for ".../setup.run").
QString setupName(const QString& sAdresse) {
    // Only the path of the address counts, so a query is left out, and the type is what follows
    // the last dot, in lower case: "/x/Setup.tar.GZ?v=2" gives "service_datei.gz", "/x/setup"
    // plain "service_datei".
    const QString typ = QFileInfo(QUrl(sAdresse.trimmed()).path()).suffix();
    return QStringLiteral("service_datei") + (typ.isEmpty() ? QString() : QLatin1Char('.') + typ.toLower());
}
} // namespace

TSplashScreenForm::TSplashScreenForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SplashScreenForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Only the starting size; mEinpassen replaces it at each showing.
    setFixedSize(424, 285);
    setStyleSheet(QStringLiteral("TSplashScreenForm { background: white; }"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 424, 285);
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { background: #1f5f8b; } QLabel { color: white; }"));
    cxLabel1 = new QLabel(Panel1);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->setGeometry(16, 12, 392, 40);
    QFont big = cxLabel1->font();
    big.setPointSize(20);
    big.setBold(true);
    cxLabel1->setFont(big);
    cxLabel2 = new QLabel(Panel1);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    cxLabel2->setGeometry(16, 52, 392, 20);
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // The year comes from the program file's modification date; today's year stands in when the
    // file is not found under its path.
    const int jahr = exe.exists() ? exe.lastModified().date().year() : QDate::currentDate().year();
    cxLabel2->setText(QStringLiteral("© %1 Tarvion Software").arg(jahr));
    cxLabelU1 = new QLabel(Panel1);
    cxLabelU1->setObjectName(QStringLiteral("cxLabelU1"));
    cxLabelU1->setGeometry(16, 92, 392, 24);
    QFont bold = cxLabelU1->font();
    bold.setBold(true);
    cxLabelU1->setFont(bold);
    cxLabelU1->setWordWrap(true);
    // Stays hidden until there is a release to announce; mCheckNeueVersion and mNotizOhneSetup
    // show it.
    cxLabelU1->hide();
    cxLabelU2 = new QLabel(Panel1);
    cxLabelU2->setObjectName(QStringLiteral("cxLabelU2"));
    cxLabelU2->setGeometry(16, 120, 392, 72);
    cxLabelU2->setWordWrap(true);
    cxLabelU2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An address in the text is a link that the browser opens; the text can be selected and copied.
    cxLabelU2->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With true, QLabel would open the address itself and not emit linkActivated, so the
    // connection below would never run.
    cxLabelU2->setOpenExternalLinks(false);
    connect(cxLabelU2, &QLabel::linkActivated, this, [](const QString& url) { OpenUrlInBrowser(url); });
    ProgressBar = new QProgressBar(Panel1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(16, 200, 392, 20);
    ProgressBar->hide();
    cxButton1 = new QPushButton(kJetzt, Panel1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(16, 236, 180, 32);
    cxButtonNichtJetzt = new QPushButton(QStringLiteral("Nicht jetzt"), Panel1);
    cxButtonNichtJetzt->setObjectName(QStringLiteral("cxButtonNichtJetzt"));
    cxButtonNichtJetzt->setGeometry(228, 236, 180, 32);
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButtonNichtJetzt, &QPushButton::clicked, this, [this] { cxButtonNichtJetztClick(); });
}

// Stacks the widgets from top to bottom. With the minimum heights y runs 12, 52, 92, 120, 200, 236
// and ends at 285, which is exactly the constructor's layout; a taller text pushes everything
// below it down. The progress bar's place is kept even while it is hidden, so mDownload can show
// it without a new layout.
void TSplashScreenForm::mEinpassen() {
    // Every text gets the height it needs at the desktop's font (never less than its place at a small
    // one); what lies below moves down and the window grows with it.
    auto hoehe = [](QLabel* l, int mindestens) {
        // A wrapping label's height depends on its width, so sizeHint alone would not tell how
        // many lines the text takes at this width.
        const int h = l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
        return std::max(mindestens, h);
    };
    // Applies style sheet and font now; before that, the size hints could come from the wrong
    // font.
    ensurePolished();
    const int x = cxLabel1->x(), w = cxLabel1->width();
    int y = 12;
    cxLabel1->setGeometry(x, y, w, hoehe(cxLabel1, 40));
    y += cxLabel1->height();
    cxLabel2->setGeometry(x, y, w, hoehe(cxLabel2, 20));
    y += cxLabel2->height() + 20;
    cxLabelU1->setGeometry(x, y, w, hoehe(cxLabelU1, 24));
    y += cxLabelU1->height() + 4;
    cxLabelU2->setGeometry(x, y, w, hoehe(cxLabelU2, 72));
    y += cxLabelU2->height() + 8;
    ProgressBar->move(ProgressBar->x(), y);
    y += ProgressBar->height() + 16;
    // Both buttons share the greater height so that they stay level.
    const int hKnopf =
        std::max({32, cxButton1->sizeHint().height(), cxButtonNichtJetzt->sizeHint().height()});
    for (QPushButton* b : {cxButton1, cxButtonNichtJetzt})
        b->setGeometry(b->x(), y, b->width(), hKnopf);
    y += hKnopf + 17;
    setFixedSize(width(), std::max(285, y));
    Panel1->setGeometry(0, 0, width(), height());
}

// Text first, then the fit, then the move: centring needs the final size.
void TSplashScreenForm::showEvent(QShowEvent* e) {
    cxLabel1->setText(QStringLiteral("Tarvion 26"));
    mEinpassen();
    if (auto* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

// Returns an empty list when the file cannot be opened, so callers must check the size before
// using an index. Folder and name are joined as they are; FNachweisPfad has to end with a
// separator.
QStringList TSplashScreenForm::mStatusDateiLesen() const {
    QStringList lines;
    QFile f(FNachweisPfad + FTxtName);
    if (!f.open(QIODevice::ReadOnly)) return lines;
    QTextStream ts(&f);
    while (!ts.atEnd())
        lines << ts.readLine().trimmed();
    return lines;
}

void TSplashScreenForm::mStatusDateiSchreiben(const QString& sDatum, const QString& sLaeuft) const {
    QSaveFile f(FNachweisPfad + FTxtName);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write((sDatum + QStringLiteral("\r\n") + sLaeuft + QStringLiteral("\r\n")).toUtf8());
    f.commit();
}

// Gives 0 for no offer, 1 for a setup already on disk, 2 for a download. For a release of
// 05.03.2026, the lines "05.03.2026" and "0" give 1 if the setup exists and 2 if it does not; an
// older date or a missing file gives 2; a marker other than "0" gives 0, whatever the date.
int TSplashScreenForm::mStatus() const {
    const QStringList st = mStatusDateiLesen();
    int status = 2;
    if (st.size() >= 2) {
        if (st[1] != QStringLiteral("0"))
            status = 0;
        else if (st[0] == FDatum.toString(kDatumsFormat) && QFileInfo::exists(SetupDatei()))
            status = 1;
    }
    // Only a download needs an address, so state 1 holds without one.
    if (status == 2 && FDownloadUrl.isEmpty()) status = 0;
    return status;
}

// Runs the whole offer, including the modal dialog, and returns true only when that dialog was
// accepted: with iStatus 1 the setup was already there, with 2 it has just been downloaded. The
// two unnamed parameters have no effect.
bool TSplashScreenForm::mCheckNeueVersion(const QString& sNachweisPfad, const QString& /*sExePfad*/,
                                          const QDateTime& /*dtProgrammversion*/) {
    iStatus = 0;
    FDownloadUrl = TWebAdressen::ServiceDatei();
    FExeName = setupName(FDownloadUrl);
    FTxtName = QStringLiteral("service_datei") + QStringLiteral(".txt");
    FDatum = QDate();
    FNachweisPfad = sNachweisPfad;
    try {
        if (Vars->mCheckOrdnerZugriffsRechte(sNachweisPfad, true)) {
            QString sText;
            Vars->mServiceImInternetNeuer(sText);
            if (sText == QStringLiteral("Ja")) {
                FDatum = Vars->dtServiceImWeb.date();
                FSha256 = Vars->sServiceSha256;
                FSignatur = Vars->sServiceSignatur;
                // A release without checksum and signature is never offered.
                if (FSha256.isEmpty() || FSignatur.isEmpty())
                    Vars->mServiceLog(QStringLiteral("Neue Programmversion vom ") +
                                      FDatum.toString(kDatumsFormat) +
                                      QStringLiteral(" ohne Prüfsumme oder Signatur: nicht angeboten"));
                else if (const QString sNicht = TWebAdressen::ServiceDateiNichtVerwendbar(FDownloadUrl);
                         !sNicht.isEmpty())
                    mNotizOhneSetup(sNicht);
                else
                    iStatus = mStatus();
            }
        }
        // After mNotizOhneSetup iStatus is still 0, so the label it showed is hidden again and no
        // second dialog follows.
        cxLabelU1->setVisible(iStatus > 0);
        if (iStatus > 0) mNotiz();
    } catch (...) {
        // An exception may come after iStatus was set; resetting it makes any failure count as no
        // offer.
        iStatus = 0;
    }
    return iStatus > 0;
}

// Only prepares the fields for a release of the given date: no query, no dialog, and the result is
// always false. With the address cleared mStatus can give 0 or 1 but not 2, and mDownload returns
// at once.
bool TSplashScreenForm::mCheckFolgeVersion(const QString& sNachweisPfad, const QDate& dtFreigabe) {
    iStatus = 0;
    FNachweisPfad = sNachweisPfad;
    FExeName = setupName(TWebAdressen::ServiceDatei());
    FTxtName = QStringLiteral("service_datei") + QStringLiteral(".txt");
    FDatum = dtFreigabe;
    FDownloadUrl.clear();
    return false;
}

void TSplashScreenForm::mNotiz() {
    cxLabelU1->setText(QStringLiteral("Es gibt eine neue Programmversion  vom ") +
                       FDatum.toString(QStringLiteral("dd.MM.yy")));
    if (iStatus == 2)
        cxLabelU2->setText(QStringLiteral("Sie können diese jetzt von ") + TWebAdressen::HostName() +
                           QStringLiteral(" herunterladen und Ihre ältere Programmversion automatisch "
                                          "aktualisieren."));
    else
        cxLabelU2->setText(QStringLiteral(
            "Die Programmversion wurde bereits heruntergeladen und kann aktualisiert werden."));
    cxButton1->setEnabled(true);
    // mDownload moves this button and hides the other one; both are put back after exec for the
    // next showing.
    const QPoint pos = cxButton1->pos();
    const int r = exec();
    cxButton1->move(pos);
    cxButtonNichtJetzt->show();
    // Covers every way of leaving the dialog without acceptance, including the Esc key and a
    // failed download, which do not reset iStatus themselves.
    if (r != QDialog::Accepted) iStatus = 0;
}

// Announces a release that cannot be fetched from here, with sNicht as the reason. The dialog is
// borrowed with a single "OK" button, and captions and buttons are restored afterwards because
// mNotiz uses the same widgets.
void TSplashScreenForm::mNotizOhneSetup(const QString& sNicht) {
    cxLabelU1->setText(QStringLiteral("Es gibt eine neue Programmversion  vom ") +
                       FDatum.toString(QStringLiteral("dd.MM.yy")));
    cxLabelU1->show();
    // The address is a link of its own line that never breaks inside.
    const QString sAdresse = TWebAdressen::Update().toHtmlEscaped();
    // The label shows this as HTML, hence the escaping of the reason. arg() applies only to the
    // literal, so a percent sign in sNicht stays untouched, and it fills both places of %1, the
    // target and the visible text.
    cxLabelU2->setText(sNicht.toHtmlEscaped() +
                       QStringLiteral(" Die neue Programmversion erhalten Sie auf den Internetseiten von "
                                      "Tarvion:<br><a href=\"%1\" style=\"color: white; white-space: "
                                      "nowrap\">%1</a>")
                           .arg(sAdresse));
    cxButton1->hide();
    cxButtonNichtJetzt->setText(QStringLiteral("OK"));
    exec();
    cxButtonNichtJetzt->setText(QStringLiteral("Nicht jetzt"));
    cxButton1->show();
    cxLabelU2->setText(QString());
    iStatus = 0;
}

void TSplashScreenForm::cxButtonNichtJetztClick() {
    iStatus = 0;
    reject();
}

// The button has three roles: cancel while a transfer runs, accept at once when the setup is on
// disk, otherwise download. FLaeuft must be tested first, since a click during the transfer
// arrives here while the first call is still inside mDownload.
void TSplashScreenForm::cxButton1Click() {
    if (FLaeuft) {
        iStatus = 0;
        bAbbruch = true;
        return;
    }
    if (iStatus == 1) {
        accept();
        return;
    }
    if (mDownload())
        accept();
    else
        reject();
}

// Works on the setup as it lies on disk, whereas mDownload checks the hash of the bytes received.
// Checksum and signature come from mCheckNeueVersion; mCheckFolgeVersion does not set them.
bool TSplashScreenForm::mSetupPruefen(QString& sFehler) const {
    return mSetupSignaturGueltig(SetupDatei(), FSha256, FSignatur, TWebAdressen::Signaturschluessel(),
                                 sFehler);
}

// Returns true only when the setup was verified, moved into place and noted in the status file. It
// blocks its caller but keeps the window alive through a local event loop.
bool TSplashScreenForm::mDownload() {
    if (FDownloadUrl.isEmpty() || !Vars->InternetConnected()) return false;
    const QString ziel = SetupDatei();
    const QStringList st = mStatusDateiLesen();
    bool ok = false;
    bAbbruch = false;
    if (!(st.size() >= 2 && st[1] != QStringLiteral("0")) && (!QFile::exists(ziel) || QFile::remove(ziel))) {
        ProgressBar->setValue(0);
        ProgressBar->show();
        cxButtonNichtJetzt->hide();
        cxButton1->setText(QStringLiteral("Abbruch"));
        // The position follows the screen's resolution: 141 at 96 dpi, 212 at 144 dpi (211.5
        // rounded up).
        cxButton1->move(static_cast<int>(std::lround(logicalDpiX() * 141.0 / 96.0)), cxButton1->y());
        cxLabelU2->setText(QStringLiteral("Bitte warten, die neue Programmversion wird heruntergeladen..."));
        // Written before the transfer starts, so that a check on the same folder meanwhile gets 0
        // from mStatus and offers nothing.
        mStatusDateiSchreiben(FDatum.toString(kDatumsFormat), QStringLiteral("1"));

        // The setup goes into a temporary file beside the target; it becomes the setup only after the
        // checksum and the maker's signature verified. Anything else leaves no file behind.
        QSaveFile out(ziel);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(FDownloadUrl)};
        // Ends a transfer in which no data arrives for this long; otherwise a stalled server could
        // keep the loop below waiting.
        req.setTransferTimeout(TWebAdressen::ZeitLimitMs());
        // From here on a click on cxButton1 means cancel. If the temporary file cannot be opened,
        // no request is sent and the function leaves through the failure path at its end.
        FLaeuft = out.open(QIODevice::WriteOnly);
        QPointer<QNetworkReply> reply = FLaeuft ? nam.get(req) : nullptr;
        int status = 0;
        if (reply) {
            // Writes and hashes the same bytes, so the hash covers exactly what went to the file.
            // The body of an answer other than 200 is read but dropped, which keeps an error page
            // out of the setup. An aborted reply is closed and can no longer be read.
            auto lesen = [&] {
                status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (!reply->isOpen()) return;
                const QByteArray data = reply->readAll();
                if (status != 200) return;
                out.write(data);
                hash.addData(data);
            };
            connect(reply, &QNetworkReply::readyRead, this, lesen);
            connect(reply, &QNetworkReply::downloadProgress, this,
                    [this, &reply](qint64 bytes, qint64 total) {
                        // Progress counts in units of 1024 bytes to fit an int: 5,242,880 bytes
                        // give a maximum of 5120. An unknown size arrives as -1 and sets the
                        // maximum to 0, which Qt shows as a busy bar.
                        ProgressBar->setMaximum(total > 0 ? static_cast<int>(total / 1024) : 0);
                        ProgressBar->setValue(static_cast<int>(bytes / 1024));
                        if (bAbbruch && reply) reply->abort();
                    });
            QEventLoop loop;
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            // "Abbruch" ends the transfer at once.
            auto abbruch = connect(cxButton1, &QPushButton::clicked, &loop, [&] {
                // cxButton1Click was connected earlier, in the constructor, and Qt calls slots in
                // the order of connection, so bAbbruch is already set here. Waiting for
                // downloadProgress alone would not stop a transfer that delivers nothing.
                if (bAbbruch && reply) reply->abort();
            });
            // If the reply had already finished, its signal would be gone and the loop would never
            // quit.
            if (!reply->isFinished()) loop.exec();
            disconnect(abbruch);
            // Fetches what arrived after the last readyRead; without it the end of the file could
            // be missing from both file and hash.
            lesen();
            status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QNetworkReply::NetworkError fehler = reply->error();
            const QString fehlerText = reply->errorString();
            // The slots hold references to local variables and must not run once these are gone.
            reply->disconnect(this);
            reply->deleteLater();
            FLaeuft = false;

            QString sFehler;
            // The order of the cases matters: an abort also sets a network error, and so does an
            // HTTP status such as 404. Testing the cancel first avoids a message after the user's
            // own click, and testing the status second gives the more exact text.
            if (bAbbruch) {
                // After this commit() can no longer succeed, and the temporary file is discarded.
                out.cancelWriting();
            } else if (status > 0 && status != 200) {
                out.cancelWriting();
                bAbbruch = true;
                Vars->mServiceLog(QStringLiteral("Download fehlgeschlagen (HTTP ") + QString::number(status) +
                                  QStringLiteral("): ") + FDownloadUrl);
                Vars->MyMessageDlg(
                    QStringLiteral("Die neue Programmversion konnte nicht heruntergeladen werden "
                                   "(HTTP ") +
                        QString::number(status) + QStringLiteral(").\rBitte versuchen Sie es später erneut."),
                    TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            } else if (fehler != QNetworkReply::NoError) {
                out.cancelWriting();
                bAbbruch = true;
                Vars->mServiceLog(QStringLiteral("Download fehlgeschlagen (") + fehlerText +
                                  QStringLiteral("): ") + FDownloadUrl);
                Vars->MyMessageDlg(QStringLiteral("Die neue Programmversion konnte nicht heruntergeladen "
                                                  "werden.\rBitte versuchen Sie es später erneut."),
                                   TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            } else if (!mSignaturGueltig(hash.result(), FSha256, FSignatur,
                                         TWebAdressen::Signaturschluessel(), sFehler)) {
                out.cancelWriting();
                bAbbruch = true;
                Vars->mServiceLog(QStringLiteral("Download verworfen, Prüfung fehlgeschlagen (") + sFehler +
                                  QStringLiteral("): ") + FDownloadUrl);
                Vars->MyMessageDlg(
                    QStringLiteral("Die heruntergeladene Programmversion ist beschädigt oder nicht "
                                   "vom Hersteller signiert und wird nicht installiert.\r"
                                   "Bitte versuchen Sie es später erneut."),
                    TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
            } else if (out.commit()) {
                // The owner needs the right to execute, which a newly written file does not have
                // by itself.
                QFile::setPermissions(ziel, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
                ok = QFileInfo::exists(ziel);
            }
        }
        FLaeuft = false;
        ProgressBar->hide();
        cxButton1->setText(kJetzt);
    }
    if (ok && !bAbbruch) {
        // Date and "0" together with the setup on disk make mStatus give 1 next time, so nothing
        // is downloaded twice.
        mStatusDateiSchreiben(FDatum.toString(kDatumsFormat), QStringLiteral("0"));
        return true;
    }
    // The setup is removed and the marker goes back to "0". Even if the date is already that of
    // the new release, the missing setup makes mStatus give 2, so the download is offered again.
    if (QFile::exists(ziel)) QFile::remove(ziel);
    QString erste = mStatusDateiLesen().value(0);
    // Without a readable first line the running program's own date is entered, so the file keeps
    // its two lines.
    if (erste.isEmpty()) erste = Vars->dtProgrammVersion.date().toString(kDatumsFormat);
    mStatusDateiSchreiben(erste, QStringLiteral("0"));
    return false;
}
