/*
 * Shows a news page from the web in a dialog and lets the user suppress it for a while. The
 * constructor builds the browser and the check box and then starts loading; the browser stays
 * hidden until a navigation succeeds. Links that ask for a new window go to the external browser
 * after a check. Closing the dialog stores the check box state in the ini file.
 */
#include "core/AktuelleInfoAusdemWeb.h"

#include "core/mGlobvars.h"
#include "core/uWeb.h"
#include "core/uWebBrowser.h"
#include "platform/ini/IniFile.h"

#include <QCheckBox>
#include <QVBoxLayout>

TAktuelleInfoAusdemWebForm::TAktuelleInfoAusdemWebForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AktuelleInfoAusdemWebForm"));
    setWindowTitle(QStringLiteral("Aktuelle Informationen aus dem Web"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1008, 729);
    auto* l = new QVBoxLayout(this);
    TWebBrowserAnbindung a;
    a.NavigationBeendet = [this](bool ok) { EdgeBrowser1NavigationCompleted(ok); };
    a.NeuesFenster = [this](const QUrl& u) { EdgeBrowser1NewWindowRequested(u); };
    // The callbacks must be set before this call, and View and Laden are read from the same object
    // after it. The result may be null, so later uses test it.
    m_browser = WebBrowserErzeugen(this, a);
    EdgeBrowser1 = a.View;
    m_laden = a.Laden;
    cbNichtMehrAnzeigen =
        new QCheckBox(QStringLiteral("Diese Information nicht mehr für die nächsten 7 Tage anzeigen"), this);
    cbNichtMehrAnzeigen->setObjectName(QStringLiteral("cbNichtMehrAnzeigen"));
    if (m_browser) {
        m_browser->setObjectName(QStringLiteral("EdgeBrowser1"));
        l->addWidget(m_browser, 1);
    }
    // Takes up the free space while the browser is hidden or absent, keeping the check box at the
    // bottom.
    l->addStretch(0);
    l->addWidget(cbNichtMehrAnzeigen);
    // Has to come last, as it uses the browser and the load function set above.
    FormCreate();
}

void TAktuelleInfoAusdemWebForm::FormCreate() {
    const QString adresse = TWebAdressen::Neuigkeiten();
    if (!m_browser || !Vars->fCheckLink(adresse, false)) return;
    m_seite = QUrl(adresse);
    m_browser->hide();
    m_laden(m_seite);
}

// After a failed first load the browser stays hidden, but the signal is sent either way.
void TAktuelleInfoAusdemWebForm::EdgeBrowser1NavigationCompleted(bool IsSuccess) {
    if (IsSuccess) m_browser->show();
    emit navigationBeendet(IsSuccess);
}

void TAktuelleInfoAusdemWebForm::EdgeBrowser1NewWindowRequested(const QUrl& Adresse) {
    // Not opened in the request: no window of the program's own shows the page.
    const QString adresse = Adresse.toString();
    if (Vars->fCheckLink(adresse, true)) OpenUrlInBrowser(adresse);
}

// Accepting, rejecting and closing the window all pass through here in QDialog, so the setting is
// saved each time.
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
        // The date is written only when the box is ticked; otherwise an earlier date stays in the
        // file.
        if (cbNichtMehrAnzeigen->isChecked())
            ini.WriteDateTime(QStringLiteral("Voreinstellungen"), QStringLiteral("NeuesAusDemWebDatum"),
                              QDateTime(QDate::currentDate(), QTime(0, 0)));
    } catch (const EIniFileException&) {
        // A failed write only leads to a warning, and the dialog still closes.
        Vars->MyMessageDlg(QStringLiteral("In die Datei ") + datei +
                               QStringLiteral(" konnte nicht geschrieben werden."),
                           TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    }
}
