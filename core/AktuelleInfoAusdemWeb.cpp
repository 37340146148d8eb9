#include "core/AktuelleInfoAusdemWeb.h"

#include "core/mGlobvars.h"
#include "core/uWeb.h"
#include "platform/ini/IniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

QWebEngineProfile* TAktuelleInfoAusdemWebForm::Profil() {
    static QWebEngineProfile* profil = nullptr;
    if (!profil) {
        profil = new QWebEngineProfile(QStringLiteral("Tarvion26"), qApp);
        const QString ordner = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               QStringLiteral("/Tarvion26.WebEngine");
        QDir().mkpath(ordner);
        profil->setPersistentStoragePath(ordner);
        profil->setCachePath(ordner + QStringLiteral("/Cache"));
    }
    return profil;
}

TAktuelleInfoAusdemWebForm::TAktuelleInfoAusdemWebForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AktuelleInfoAusdemWebForm"));
    setWindowTitle(QStringLiteral("Aktuelle Informationen aus dem Web"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1008, 729);
    auto* l = new QVBoxLayout(this);
    EdgeBrowser1 = new QWebEngineView(this);
    EdgeBrowser1->setObjectName(QStringLiteral("EdgeBrowser1"));
    EdgeBrowser1->setPage(new QWebEnginePage(Profil(), EdgeBrowser1));
    EdgeBrowser1->hide();
    cbNichtMehrAnzeigen =
        new QCheckBox(QStringLiteral("Diese Information nicht mehr für die nächsten 7 Tage anzeigen"), this);
    cbNichtMehrAnzeigen->setObjectName(QStringLiteral("cbNichtMehrAnzeigen"));
    l->addWidget(EdgeBrowser1, 1);
    l->addStretch(0);
    l->addWidget(cbNichtMehrAnzeigen);
    connect(EdgeBrowser1, &QWebEngineView::loadFinished, this,
            [this](bool ok) { EdgeBrowser1NavigationCompleted(ok); });
    connect(EdgeBrowser1->page(), &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& r) { EdgeBrowser1NewWindowRequested(r); });
    FormCreate();
}

void TAktuelleInfoAusdemWebForm::FormCreate() {
    const QString adresse = TWebAdressen::Neuigkeiten();
    if (!Vars->fCheckLink(adresse, false)) return;
    m_seite = QUrl(adresse);
    EdgeBrowser1->hide();
    EdgeBrowser1->load(m_seite);
}

void TAktuelleInfoAusdemWebForm::EdgeBrowser1NavigationCompleted(bool IsSuccess) {
    if (IsSuccess) EdgeBrowser1->show();
    emit navigationBeendet(IsSuccess);
}

void TAktuelleInfoAusdemWebForm::EdgeBrowser1NewWindowRequested(QWebEngineNewWindowRequest& Args) {
    // Not opened in the request: no window of the program's own shows the page.
    const QString adresse = Args.requestedUrl().toString();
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
