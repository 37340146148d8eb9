#include "core/AktuelleInfoAusdemWeb.h"

#include "Lib/Controller/Http/NetRequest.h"
#include "core/mGlobvars.h"
#include "core/uWeb.h"
#include "platform/ini/IniFile.h"

#include <QCheckBox>
#include <QNetworkAccessManager>
#include <QTextBrowser>
#include <QVBoxLayout>

TAktuelleInfoAusdemWebForm::TAktuelleInfoAusdemWebForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AktuelleInfoAusdemWebForm"));
    setWindowTitle(QStringLiteral("Aktuelle Informationen aus dem Web"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1008, 729);
    auto* l = new QVBoxLayout(this);
    EdgeBrowser1 = new QTextBrowser(this);
    EdgeBrowser1->setObjectName(QStringLiteral("EdgeBrowser1"));
    EdgeBrowser1->setOpenLinks(false);
    EdgeBrowser1->hide();
    cbNichtMehrAnzeigen =
        new QCheckBox(QStringLiteral("Diese Information nicht mehr für die nächsten 7 Tage anzeigen"), this);
    cbNichtMehrAnzeigen->setObjectName(QStringLiteral("cbNichtMehrAnzeigen"));
    l->addWidget(EdgeBrowser1, 1);
    l->addStretch(0);
    l->addWidget(cbNichtMehrAnzeigen);
    connect(EdgeBrowser1, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { EdgeBrowser1NewWindowRequested(url); });
    FormCreate();
}

void TAktuelleInfoAusdemWebForm::FormCreate() {
    const QString adresse = TWebAdressen::Neuigkeiten();
    if (!Vars->fCheckLink(adresse, false)) return;
    QNetworkAccessManager nam;
    const Lib::Http::TNetReply r =
        Lib::Http::Send(nam, "GET", QNetworkRequest(QUrl(adresse)), {}, TWebAdressen::ZeitLimitMs());
    m_seite = QUrl(adresse);
    EdgeBrowser1NavigationCompleted(r.Status == 200, r.Body);
}

void TAktuelleInfoAusdemWebForm::EdgeBrowser1NavigationCompleted(bool IsSuccess, const QByteArray& html) {
    if (!IsSuccess) return;
    // Relative links and pictures resolve against the page.
    EdgeBrowser1->document()->setBaseUrl(m_seite);
    EdgeBrowser1->setHtml(QString::fromUtf8(html));
    EdgeBrowser1->show();
}

void TAktuelleInfoAusdemWebForm::EdgeBrowser1NewWindowRequested(const QUrl& url) {
    const QString adresse = m_seite.resolved(url).toString();
    if (Vars->fCheckLink(adresse, true)) OpenUrlInBrowser(adresse);
}

void TAktuelleInfoAusdemWebForm::done(int r) {
    FormClose();
    QDialog::done(r);
}

void TAktuelleInfoAusdemWebForm::FormClose() {
    const QString datei = TarvionIniDatei();
    try {
        TIniFile ini(datei);
        ini.WriteBool(QStringLiteral("Voreinstellungen"), QStringLiteral("NeuesAusDemWeb"),
                      cbNichtMehrAnzeigen->isChecked());
        if (cbNichtMehrAnzeigen->isChecked())
            ini.WriteDateTime(QStringLiteral("Voreinstellungen"), QStringLiteral("NeuesAusDemWebDatum"),
                              QDateTime(QDate::currentDate(), QTime(0, 0)));
    } catch (const EIniFileException&) {
        Vars->MyMessageDlg(QStringLiteral("In die Datei ") + datei +
                               QStringLiteral(" konnte nicht geschrieben werden."),
                           TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    }
}
