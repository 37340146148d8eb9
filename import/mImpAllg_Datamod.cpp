#include "import/mImpAllg_Datamod.h"

#include "Lib/Constants.h"
#include "core/mDM_2.h"
#include "core/mGlobvars.h"

TImpAllg_DM* ImpAllg_DM = nullptr;
TImpVars* ImpVars = nullptr;

TImpAllg_DM::TImpAllg_DM() {
    ImpIBDatabase.objectName = QStringLiteral("ImpIBDatabase");
    ImpIBTransaction.objectName = QStringLiteral("ImpIBTransaction");
    ImpIBTransaction.SetDefaultDatabase(&ImpIBDatabase);
    ImpIBDatabase.DefaultTransaction = &ImpIBTransaction;
    for (TIBQuery* q : {static_cast<TIBQuery*>(&impTempIBSQL), static_cast<TIBQuery*>(&impTemp2IBSQL),
                        &impTempIBQuery, &impTemp2IBQuery, static_cast<TIBQuery*>(&impBUschluIBDataSet),
                        static_cast<TIBQuery*>(&impEUschluIBDataSet)}) {
        q->SetDatabase(&ImpIBDatabase);
        q->SetTransaction(&ImpIBTransaction);
    }
    impBUschluIBDataSet.SetUpdateTable(QStringLiteral("BUSCHLU"), QStringLiteral("LFDNR"));
    impEUschluIBDataSet.SetUpdateTable(QStringLiteral("EUSCHLU"), QStringLiteral("LFDNR"));
    delete ImpVars;
    ImpVars = new TImpVars();
}

TImpAllg_DM::~TImpAllg_DM() {
    try {
        if (ImpIBDatabase.Connected()) {
            if (ImpIBTransaction.InTransaction()) ImpIBTransaction.Rollback();
            ImpIBDatabase.Close();
        }
    } catch (...) {
    }
    delete ImpVars;
    ImpVars = nullptr;
    if (ImpAllg_DM == this) ImpAllg_DM = nullptr;
}

bool TImpAllg_DM::ImpConnect(int pApp, int pAnzObj, int pAktObj, int pAktVerw, int pAnzEinh, int pAktEinh,
                             const QString& dbName, const QString& pUserDir, const QString& pIniPfad,
                             const QString& pDsPfad, const QString& pEXEPfad, const QString& pDatenPfad,
                             const QString& pBackupPfad, const QString& pIniDatei) {
    try {
        ImpPfade::UserDir = pUserDir;
        ImpPfade::IniPfad = pIniPfad;
        ImpPfade::DsPfad = pDsPfad;
        ImpPfade::EXEPfad = pEXEPfad;
        ImpPfade::BackupPfad = pBackupPfad;
        ImpVars->ieImpApp = pApp;
        ImpVars->ieAnzObj = pAnzObj;
        ImpVars->ieAktObj = pAktObj;
        ImpVars->ieAktVerw = pAktVerw;
        ImpVars->ieAnzEinh = pAnzEinh;
        ImpVars->ieAktEinh = pAktEinh;
        ImpVars->ieDatenPfad = pDatenPfad;
        ImpVars->ieIniDatei = pIniPfad + pIniDatei;
        ImpIBDatabase.DatabaseName = dbName;
        ieFBUsrNm = TConstants::FirebirdUsername();
        ieFBUsrKy = pApp == 2 ? TConstants::FirebirdPassword() : TConstants::FirebirdPasswordBK();
        // like every connection of the program: the server converts to and from UTF-8
        ImpIBDatabase.Params =
            QStringList{QStringLiteral("user_name=") + ieFBUsrNm, QStringLiteral("password=") + ieFBUsrKy,
                        QStringLiteral("lc_ctype=UTF8")};
        ImpIBDatabase.Open();
        ImpIBTransaction.StartTransaction();
        impLadeMwstSaetze();
        return true;
    } catch (...) {
        try {
            ImpIBDatabase.Close();
        } catch (...) {
        }
        return false;
    }
}

bool TImpAllg_DM::ImpDisconnect(int pApp, int& pAnzObj, int& pAktObj, int& pAktVerw, int& pAnzEinh,
                                int& pAktEinh) {
    try {
        if (ImpIBTransaction.InTransaction()) ImpIBTransaction.CommitRetaining();
        if (ImpIBDatabase.Connected()) {
            if (ImpIBTransaction.InTransaction()) ImpIBTransaction.Commit();
            ImpIBDatabase.Close();
        }
        pAnzObj = ImpVars->ieAnzObj;
        pAnzEinh = ImpVars->ieAnzEinh;
        return true;
    } catch (...) {
        return false;
    }
}

int TImpAllg_DM::impGetGenValue(const QString& sGenName, int i) {
    return int(ImpIBDatabase.GenId(sGenName, i));
}

void TImpAllg_DM::impUschluEinfuegen(int iONR, bool bStamm) {
    UschluEinfuegenIn(
        impBUschluIBDataSet, impEUschluIBDataSet, ImpVars->ieUSchlList,
        [this](const QString& gen) { return impGetGenValue(gen, 1); }, iONR, bStamm);
}

void TImpAllg_DM::impSetDatenNeuerMieter(int pAktObj, int pAktKNR, int pENR, const QString& pFText) {
    SetDatenNeuerMieterIn(
        impTempIBSQL, [this](const QString& gen) { return impGetGenValue(gen, 1); }, pAktObj, pAktKNR, pENR,
        pFText);
}

void TImpAllg_DM::impSetBewKontoBez(int pAktObj, int pAktKNR, const QString& pEBez, const QString& pBName) {
    SetBewKontoBezIn(impTempIBSQL, pAktObj, pAktKNR, pEBez, pBName);
}

bool TImpAllg_DM::IsFirstImport() {
    impTempIBQuery.Close();
    impTempIBQuery.SetSQL(QStringLiteral("SELECT COUNT(ONR) FROM IOBJEKTE"));
    impTempIBQuery.Open();
    return impTempIBQuery.Eof();
}

int TImpAllg_DM::impGetAktObjBankKNR(int pONR, int pBANKNR) {
    impTemp2IBQuery.Close();
    impTemp2IBQuery.SetSQL(
        QStringLiteral("select knr from objbanken where ONR = :IONR and BANKNR = :iBANKNR"));
    impTemp2IBQuery.ParamByName(QStringLiteral("IONR")).SetAsInteger(pONR);
    impTemp2IBQuery.ParamByName(QStringLiteral("iBANKNR")).SetAsInteger(pBANKNR);
    impTemp2IBQuery.Open();
    const int knr = impTemp2IBQuery.Eof() ? 0 : impTemp2IBQuery.Fields(0).AsInteger();
    impTemp2IBQuery.Close();
    return knr;
}

void TImpAllg_DM::GetAnzObj() {
    impTemp2IBQuery.Close();
    if (ImpVars->ieAlleObjekteZeigen == 0) {
        impTemp2IBQuery.SetSQL(QStringLiteral("select count(*) from objekte where ONR <> 0 and VERWNR = :V"));
        impTemp2IBQuery.ParamByName(QStringLiteral("V")).SetAsInteger(ImpVars->ieAktVerw);
    } else {
        impTemp2IBQuery.SetSQL(QStringLiteral("select count(*) from objekte where ONR <> 0"));
    }
    impTemp2IBQuery.Open();
    ImpVars->ieAnzObj = impTemp2IBQuery.Fields(0).AsInteger();
    impTemp2IBQuery.Close();
}

void TImpAllg_DM::impLadeMwstSaetze() {
    impTemp2IBQuery.Close();
    impTemp2IBQuery.SetSQL(QStringLiteral("select * from status where nr=1"));
    impTemp2IBQuery.Open();
    ImpVars->ieMwst_Saetze.fill(0);
    if (!impTemp2IBQuery.Eof())
        for (int i = 1; i <= 8; ++i)
            ImpVars->ieMwst_Saetze[i] =
                impTemp2IBQuery.FieldByName(QStringLiteral("MWSTSATZ%1").arg(i)).AsFloat();
    impTemp2IBQuery.Close();
}

int TImpAllg_DM::mCalculateIBANPruefsumme(const QString& sIBAN) {
    QString s = sIBAN;
    s.remove(' ');
    s = s.toUpper();
    const int w = s.indexOf(QStringLiteral("IBAN"));
    if (w >= 0) s.remove(w, 4);
    s = s.mid(4) + s.left(4);
    int rest = 0;
    for (QChar c : s) {
        if (c >= '0' && c <= '9')
            rest = (rest * 10 + (c.unicode() - '0')) % 97;
        else if (c >= 'A' && c <= 'Z')
            rest = (rest * 100 + (c.unicode() - 'A' + 10)) % 97;
        else
            return 0;
    }
    return rest;
}

QString TImpAllg_DM::mFormatIBAN_mit_Blanks(const QString& sIBAN) {
    QString s = sIBAN;
    s.remove(' ');
    s = s.toUpper();
    for (int pos = 4; pos < s.size() && s.size() < 34; pos += 5)
        s.insert(pos, ' ');
    return s;
}
