#include "statement/uAbrKontext.h"

#include "platform/ui/MsgDlg.h"

namespace {

void box(const QString& s, TMsgDlgType t) {
    Vars->MyMessageDlg(s, t, {TMsgDlgBtn::mbOK}, 0);
}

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
    k.iKNR = Vars->iKNR;
    k.ObjektArt = iObjektArt;
    k.BewVZArten = Vars->BewVZArten;
    k.EigVZArten = Vars->EigVZArten;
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
