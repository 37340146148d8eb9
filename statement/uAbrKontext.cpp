#include "statement/uAbrKontext.h"

#include "platform/ui/MsgDlg.h"
#include "statement/mSerienbrSplash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace {

void box(const QString& s, TMsgDlgType t) {
    Vars->MyMessageDlg(s, t, {TMsgDlgBtn::mbOK}, 0);
}

// The progress window of the fill run, shown from its first heading on while a widget application
// runs; released with the last copy of the context.
class Fortschrittsfenster {
public:
    Fortschrittsfenster() = default;
    ~Fortschrittsfenster() {
        if (m_bFenster) TVars::pFormRelease(SerienbrSplashForm);
    }
    Fortschrittsfenster(const Fortschrittsfenster&) = delete;
    Fortschrittsfenster& operator=(const Fortschrittsfenster&) = delete;
    void Beginn(const QString& s, int iMax) {
        if (!m_bFenster) {
            if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
            TVars::pCreateForm(SerienbrSplashForm);
            SerienbrSplashForm->cxButtonAbbruch->setEnabled(false);
            m_bFenster = true;
        }
        m_iPos = 0;
        m_iMax = iMax;
        m_gezeichnet.invalidate();
        SerienbrSplashForm->mBeginn(s, iMax);
        zeichnen(0);
        QApplication::processEvents();
    }
    // Pending events run after every account; the window is drawn at most every 100 ms and for the
    // last account (drawing it for each of hundreds of accounts takes longer than settling them).
    void Schritt(const QString& s) {
        if (!m_bFenster) return;
        ++m_iPos;
        if (!m_gezeichnet.isValid() || m_gezeichnet.elapsed() >= 100 || m_iPos == m_iMax) {
            SerienbrSplashForm->cxLabelUeberschrift->setText(s);
            zeichnen(m_iPos);
        }
        QApplication::processEvents();
    }

private:
    // The bar's new value and the window drawn once: QProgressBar::setValue draws the bar at once
    // by itself, which the window's drawing would repeat.
    void zeichnen(int iPos) {
        QProgressBar& bar = *SerienbrSplashForm->ProgressBar;
        bar.setUpdatesEnabled(false);
        bar.setValue(iPos);
        bar.setUpdatesEnabled(true);
        SerienbrSplashForm->repaint();
        m_gezeichnet.start();
    }

    bool m_bFenster = false;
    int m_iPos = 0;
    int m_iMax = 0;
    QElapsedTimer m_gezeichnet;
};

} // namespace

TAbrKontext mAbrKontextAusVars() {
    TAbrKontext k;
    k.iONR = Vars->iAktObj;
    k.iAktVerw = Vars->iAktVerw;
    k.iAktBank = Vars->iAktBank;
    k.iAbrTypCode = Vars->iAbrTyp;
    k.AbrTyp = AbrTypAusCode(Vars->iAbrTyp);
    k.Land = iLand;
    k.iAbrNachkommastellen = Vars->iAbrNachkommastellen;
    k.sGeldSymbol = Vars->sGeldSymbol;
    k.Mwst_Saetze = Vars->Mwst_Saetze;
    k.rMwstSatzAustria_BK = Vars->rMwstSatzAustria_BK;
    k.rMwstSatzAustria_HK = Vars->rMwstSatzAustria_HK;
    k.rMwstSatzAustria_BK_Privat = Vars->rMwstSatzAustria_BK_Privat;
    k.rMwstSatzAustria_HK_Privat = Vars->rMwstSatzAustria_HK_Privat;
    k.USchlList = &Vars->USchlList;
    k.ObjektArt = iObjektArt;
    auto fenster = std::make_shared<Fortschrittsfenster>();
    k.Fortschritt.Beginn = [fenster](const QString& s, int iMax) { fenster->Beginn(s, iMax); };
    k.Fortschritt.Schritt = [fenster](const QString& s) { fenster->Schritt(s); };
    k.SaetzeOesterreichGelesen = [](const TAbrKontext& a) {
        Vars->rMwstSatzAustria_BK = a.rMwstSatzAustria_BK;
        Vars->rMwstSatzAustria_HK = a.rMwstSatzAustria_HK;
        Vars->rMwstSatzAustria_BK_Privat = a.rMwstSatzAustria_BK_Privat;
        Vars->rMwstSatzAustria_HK_Privat = a.rMwstSatzAustria_HK_Privat;
    };
    k.iKNR = Vars->iKNR;
    k.BewVZArten = Vars->BewVZArten;
    k.EigVZArten = Vars->EigVZArten;
    k.sUstId = Vars->sUstId;
    k.sObjFinanzamt = Vars->sObjFinanzamt;
    k.sObjSteuerNr = Vars->sObjSteuerNr;
    k.sRechNr = Vars->sRechNr;
    k.piRechNr = &Vars->iRechNr;
    k.Meldungen.Hinweis = [](const QString& s) { box(s, TMsgDlgType::mtInformation); };
    k.Meldungen.Warnung = [](const QString& s) { box(s, TMsgDlgType::mtWarning); };
    k.Meldungen.Fehler = [](const QString& s) { box(s, TMsgDlgType::mtError); };
    k.Meldungen.Frage = [](const QString& s, bool bVorgabe) {
        return Vars->MyMessageDlg(s, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                                  {}, bVorgabe ? mrYes : mrNo) == mrYes;
    };
    return k;
}

TAbrKontext mBuchungsKontextAusVars() {
    Vars->mVZArten(Vars->iAktObj);
    return mAbrKontextAusVars();
}
