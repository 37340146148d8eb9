// Rounding, account-number texts and the number routines of houses, units, accounts and banks.

#include "core/mGlobvars.h"

#include <algorithm>
#include <functional>

#include "core/mDM_2.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "core/uLeereBank.h"
#include "core/uRunden.h"
#include "platform/db/IBQuery.h"
#include "platform/db/TTransaktion.h"

#include <QMap>
#include <vector>

namespace {

// First column of a one-row select on `q`; 0 when there is no row or it is NULL.
int scalarInt(TIBQuery& q) {
    q.Open();
    // Eof is tested first, so no field is read from an empty result. Callers cannot tell a stored
    // 0 from a missing row.
    const int v = q.Eof() || q.Fields(0).IsNull() ? 0 : q.Fields(0).AsInteger();
    q.Close();
    return v;
}

// The first number of first..last that the ascending list does not hold at its position; after the
// end of the list its last number is compared again. 1 when every number is taken.
// The lowest number from 1 to last that `numbers` (ascending) does not hold; 0 when all are taken.
int firstFreeNumber(const std::vector<int>& numbers, int last) {
    // The list must be sorted, because idx only moves forward. Duplicates and values below 1 are
    // skipped by the inner loop. For 1, 2, 2, 4 the numbers 1 and 2 are found; at 3 idx passes
    // both 2s and stops at 4, so 3 is returned.
    size_t idx = 0;
    for (int i = 1; i <= last; ++i) {
        while (idx < numbers.size() && numbers[idx] < i)
            ++idx;
        if (idx == numbers.size() || numbers[idx] != i) return i;
    }
    return 0;
}

// Unit numbers of a house that are taken: its units, and every number whose resident or owner
// accounts still carry bookings of the house (a new unit under it would take over those bookings).
QString belegteEinheitenSQL() {
    // An account number holds the unit in its middle digits: 100512 and 200512 both give 512 after
    // mod and 5 after the division by 100. The house has three parameter names here, one for each
    // part of the union, and bindHaus fills them.
    return QStringLiteral(
        "select ENR from wohnung where ONR = :ONR\n"
        "union select mod(KSOLL, 100000) / 100 from buchung where ONRSOLL = :ONR2 and KSOLL between "
        "100000 and 299999\n"
        "union select mod(KHABEN, 100000) / 100 from buchung where ONRHABEN = :ONR3 and KHABEN between "
        "100000 and 299999");
}

// The query must already hold the text of belegteEinheitenSQL, since all three names are set.
void bindHaus(TIBQuery& q, int iONR) {
    for (const char* p : {"ONR", "ONR2", "ONR3"})
        q.ParamByName(QString::fromLatin1(p)).SetAsInteger(iONR);
}

} // namespace

// The leading :: here and in the wrappers below is essential: without it the name would find the
// member itself, and the call would recurse without end.
long double TVars::RoundUp(long double X) {
    return ::RoundUp(X);
}
long double TVars::RoundX(long double Value, int nk) {
    return ::RoundX(Value, nk);
}
double TVars::MyRound(double r) {
    return ::MyRound(r);
}
double TVars::MyCHRound(double rBetrag) {
    return ::MyCHRound(rBetrag);
}
QString TVars::mGetKontoStr(int iKNR) {
    return ::mGetKontoStr(iKNR);
}
QString TVars::mPunktRaus(const QString& s) {
    return ::mPunktRaus(s);
}
bool TVars::CheckWechsel(int pKNR) {
    return ::CheckWechsel(pKNR);
}
void TVars::mGetWhgNr(int iKtoSoll, bool& bAlt, int& iENr) {
    ::mGetWhgNr(iKtoSoll, bAlt, iENr);
}
int TVars::mGetPos(int iKNR) {
    return ::mGetPos(iKNR);
}

// Attaches the shared query to the connection and transaction of Main_DM, closing it first, and
// does so only when they differ. No SQL is set here, so the query must already carry a statement
// with the parameters ONR and KNR.
TIBQuery& TVars::knrBezQuery() {
    TIBQuery& q = *KNRBEZIBQuery;
    if (q.Database() != &Main_DM->IBDatabase1 || q.Transaction() != &Main_DM->IBTransaction1) {
        q.Close();
        q.SetDatabase(&Main_DM->IBDatabase1);
        q.SetTransaction(&Main_DM->IBTransaction1);
    }
    return q;
}

// An unknown account and an account with an empty name both give an empty text. The last parameter
// has no effect.
QString TVars::mGetKontoBez(int iONR, int iKNR, bool /*bMitUSchl*/) {
    TIBQuery& q = knrBezQuery();
    q.Close();
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("KNR")).SetAsInteger(iKNR);
    q.Open();
    const QString s = q.Eof() ? QString() : q.FieldByName(QStringLiteral("KBEZ")).AsString();
    q.Close();
    return s;
}

// Gives 0 when nobody in the house has this person number. The select has no order, so with
// several matches the row delivered first by the database decides.
int TVars::mGetAktKNR(int iONR, int iBewNR) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select KNR from bewohner where ONR=:ONR and BewNR=:BewNR"));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("BewNR")).SetAsInteger(iBewNR);
    return scalarInt(q);
}

// Same lookup and same 0 as in mGetAktKNR, but for the unit.
int TVars::mGetAktEinh(int iONR, int iBewNR) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select ENR from bewohner where ONR=:ONR and BewNR=:BewNR"));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("BewNR")).SetAsInteger(iBewNR);
    return scalarInt(q);
}

// Returns the highest number found, not the next free one, and 0 when the unit has neither
// residents nor bookings. The caller has to handle that 0 before adding 1.
int TVars::mGetMaxKNR(int iONR, int iENR) {
    // Accounts of deleted residents keep their bookings: such a number counts as taken, so that the
    // next resident (highest + 1) never inherits them.
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral(
        "select MAX(NR) as NR from (\n"
        "select KNR as NR from bewohner where ONR=:ONR and KNR>=:IUG and KNR<:IOG\n"
        "union all select KSOLL from buchung where ONRSOLL=:ONR2 and KSOLL>=:IUG2 and KSOLL<:IOG2\n"
        "union all select KHABEN from buchung where ONRHABEN=:ONR3 and KHABEN>=:IUG3 and KHABEN<:IOG3)"));
    // The three selects have their own parameter names, and the first one has no suffix, hence the
    // empty string in the list.
    for (const char* suffix : {"", "2", "3"}) {
        const QString s = QString::fromLatin1(suffix);
        q.ParamByName(QStringLiteral("ONR") + s).SetAsInteger(iONR);
        // The lower bound is inclusive and the upper one exclusive: for unit 5 the search covers
        // 100500 to 100598.
        q.ParamByName(QStringLiteral("IUG") + s).SetAsInteger(100000 + iENR * 100);
        q.ParamByName(QStringLiteral("IOG") + s).SetAsInteger(100099 + iENR * 100);
    }
    return scalarInt(q);
}

// Looks in bewohner, not in konten, so an account that exists without a resident gives false.
bool TVars::CheckKNR(int pONR, int pKNR) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select KNR from bewohner where ONR=:ONR and KNR=:KNR"));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(pONR);
    q.ParamByName(QStringLiteral("KNR")).SetAsInteger(pKNR);
    q.Open();
    const bool found = !q.Eof();
    q.Close();
    return found;
}

// Gives 0 when the bank is not linked to this house.
int TVars::mGetAktObjBankKNR(int pONR, int pBANKNR) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select knr from objbanken where ONR = :IONR and BANKNR = :iBANKNR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(pONR);
    q.ParamByName(QStringLiteral("iBANKNR")).SetAsInteger(pBANKNR);
    return scalarInt(q);
}

// Finds the lowest free bank account of the house from 1200 to 1399: with 1200, 1201 and 1203 in
// use it returns 1202. When the range is full the user gets a message and the caller gets 0, which
// must not be used as an account number. The second parameter is ignored.
int TVars::mGetNewObjBankKNR(int iONR, int /*iKNR*/) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select knr from objbanken where ONR = :IONR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.Open();
    QList<int> used;
    for (q.First(); !q.Eof(); q.Next())
        used << q.Fields(0).AsInteger();
    q.Close();
    for (int k = 1200; k < 1400; ++k) {
        if (!used.contains(k)) return k;
    }
    MyMessageDlg(QStringLiteral("Alle Kontonummern sind bereits für anderen Banken vergeben."),
                 TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return 0;
}

int TVars::mGetObjNum() {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("SELECT ONR FROM OBJEKTE WHERE ONR = (SELECT MIN(ONR) FROM OBJEKTE)"));
    q.Open();
    const int r = q.Eof() ? 1 : q.Fields(0).AsInteger() + 1;
    q.Close();
    return r;
}

// Looks for the lowest free number, for a house from 1 to 996 or for a unit of the current house
// iAktObj from 1 to 999. auchBelegt adds numbers that count as taken although the query does not
// return them. The result is 0 when none is free.
int TVars::mGetObjNumEx(bool bHaus, const QList<int>& auchBelegt) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    if (bHaus) {
        q.SetSQL(QStringLiteral("select ONR from objekte where ONR > 0 order by ONR"));
    } else {
        // The union has no single table column to sort by, so the order names the column position.
        q.SetSQL(belegteEinheitenSQL() + QStringLiteral("\norder by 1"));
        bindHaus(q, iAktObj);
    }
    q.Open();
    std::vector<int> numbers;
    for (q.First(); !q.Eof(); q.Next())
        numbers.push_back(q.Fields(0).AsInteger());
    q.Close();
    numbers.insert(numbers.end(), auchBelegt.begin(), auchBelegt.end());
    // The added numbers stand at the end, while firstFreeNumber needs an ascending list. Houses 1,
    // 2, 4 with 3 added become 1, 2, 3, 4 and give 5; unsorted, the 3 would be overlooked.
    std::sort(numbers.begin(), numbers.end());
    return firstFreeNumber(numbers, bHaus ? 996 : 999);
}

// Must be called from inside a catch block: the bare throw passes on the exception being handled,
// and with none active it would end the program.
int TVars::mObjNumNachKonflikt(const std::exception& e, QList<int>& belegt, int iONr) {
    // Only the key of the house row itself: a rule of the insert that fails on another table's key or
    // on a row another user holds is the true cause and is thrown on.
    const auto* ib = dynamic_cast<const EIBError*>(&e);
    if (!ib || mDBUrsache(e) != TDBUrsache::Doppelt || !ib->Message().contains(QLatin1String("\"OBJEKTE\"")))
        throw;
    // The list belongs to the caller and grows with each conflict, so a further attempt does not
    // get the same number again, even if the other row cannot be seen by this transaction.
    belegt.append(iONr);
    const int nr = mGetObjNumEx(true, belegt);
    if (nr == 0)
        throw EDatabaseError(QStringLiteral("Alle Hausnummern von 1 bis 996 sind vergeben oder werden gerade "
                                            "an einem anderen Arbeitsplatz angelegt."));
    return nr;
}

// Continues after the highest taken number, whereas mGetObjNumEx fills gaps: taken units 1, 2 and
// 5 give 6 here and 3 there. With nothing taken, the 0 from scalarInt leads to 1.
int TVars::mGetNeueEinhNr(int iONR) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select max(ENR) from (") + belegteEinheitenSQL() +
             QStringLiteral(") as t (ENR)"));
    bindHaus(q, iONR);
    return scalarInt(q) + 1;
}

// Drops the cause of a failure; a caller that wants to show it uses the free function with sGrund.
bool TVars::mLeereBankNeu(int iArt, int pOnr) {
    QString sGrund;
    return ::mLeereBankNeu(iArt, pOnr, sGrund);
}

// Creates an empty bank, its account 1200 and the link to the house, then enters the bank in the
// house row. ObjekteIBDataset must already stand on the house pOnr, because the current row is
// edited without a search. On failure the result is false and sGrund holds the cause; on success
// sGrund is left untouched.
bool mLeereBankNeu(int iArt, int pOnr, QString& sGrund) {
    try {
        // The bank, its booking account and the house's link to it are one step of the house dialog's
        // save: they stay pending with the new house, a failure takes back only these rows.
        TTransaktion neu(Main_DM->IBTransaction1, TTransaktion::Schritt);
        TIBDataSet& bank = DM_2->BankIBDataSet;
        bank.Open();
        bank.Append();
        // Fetched up front because the account, the link and the house row below all refer to this
        // number.
        const int nr = Main_DM->mGetGenValue(QStringLiteral("BANKEN_NR_GEN"), 1);
        bank.FieldByName(QStringLiteral("NR")).SetAsInteger(nr);
        bank.FieldByName(QStringLiteral("ART")).SetAsInteger(iArt);
        bank.FieldByName(QStringLiteral("KSTAND")).SetAsInteger(0);
        for (const char* f : {"KURZBEZ", "BEZEICHNUNG", "BLZ", "BIC", "IBAN", "KONTO", "INHABER"})
            bank.FieldByName(QString::fromLatin1(f)).SetAsString(QString());
        // Overwrites two of the texts just emptied, so this has to come after the loop.
        if (iArt == 1) {
            bank.FieldByName(QStringLiteral("BLZ")).SetAsString(QStringLiteral("0"));
            bank.FieldByName(QStringLiteral("KONTO")).SetAsString(QStringLiteral("0"));
        }
        bank.FieldByName(QStringLiteral("DATEVKNR")).SetAsInteger(iArt != 0 ? 1600 : 1800);
        bank.Post();

        TIBSQL& sql = Main_DM->TempIBSQL;
        sql.Close();
        sql.SetSQL(
            QStringLiteral("INSERT INTO KONTEN\n"
                           "(ONR,KNR,KBEZ,KVERTEILUNG,KKSTNR,KNRSTR,KKLASSE,EA,NEUTRAL,BANKNR, KBEW, BEW)\n"
                           "VALUES\n"
                           "(:IONR,:IKNR,:KBEZ,'N',3,:KNRSTR,20,4,0,:BANKNR, Null, :BEW)"));
        sql.ParamByName(QStringLiteral("IONR")).SetAsInteger(pOnr);
        // Fixed, since the bank is the first one of a new house. mGetNewObjBankKNR starts its
        // search at the same number and so offers 1201 for the next bank.
        sql.ParamByName(QStringLiteral("IKNR")).SetAsInteger(1200);
        sql.ParamByName(QStringLiteral("KBEZ")).SetAsString(QString());
        sql.ParamByName(QStringLiteral("KNRSTR")).SetAsString(QStringLiteral("01200"));
        sql.ParamByName(QStringLiteral("BANKNR")).SetAsInteger(nr);
        sql.ParamByName(QStringLiteral("BEW")).SetAsInteger(1);
        sql.ExecQuery();

        // The same shared statement object is used again, so it is closed before it gets a new
        // text.
        sql.Close();
        sql.SetSQL(QStringLiteral("insert into objbanken (ONR, KNR, BANKNR) values (:IONR,:IKNR,:IBNR)"));
        sql.ParamByName(QStringLiteral("IONR")).SetAsInteger(pOnr);
        sql.ParamByName(QStringLiteral("IKNR")).SetAsInteger(1200);
        sql.ParamByName(QStringLiteral("IBNR")).SetAsInteger(nr);
        sql.ExecQuery();

        TIBDataSet& obj = Main_DM->ObjekteIBDataset;
        obj.Edit();
        obj.FieldByName(QStringLiteral("LEVBankNr2")).SetAsInteger(nr);
        obj.FieldByName(QStringLiteral("LEVBankNr")).SetAsInteger(nr);
        obj.Post();
        neu.Commit();
        // Set only after the commit, so a failed attempt leaves the current bank unchanged.
        Vars->iAktBank = nr;
        return true;
    } catch (const std::exception& e) {
        TIBDataSet& bank = DM_2->BankIBDataSet;
        // An error before Post leaves the new row in edit state. Cancelling discards it, so the
        // shared dataset is not left with a half-filled record.
        if (bank.State() == TDataSetState::Insert || bank.State() == TDataSetState::Edit) bank.Cancel();
        // The German cause for the caller, the engine's own text to the service log.
        sGrund = mDBFehlerText(e);
        return false;
    }
}

// Works on the statement and number source it is given, so it is not tied to Main_DM. The account
// is inserted first and the resident second, with the same house, account and unit numbers.
// Nothing is committed here; that is left to the caller. The account starts as 'Unbelegt' until
// SetBewKontoBezIn gives it another name.
void SetDatenNeuerMieterIn(TIBSQL& sql, const std::function<int(const QString&)>& genValue, int pAktObj,
                           int pAktKNR, int pENR, const QString& pFText) {
    sql.Close();
    sql.SetSQL(QStringLiteral("insert into konten (ONR, KNR, ENR, KKLASSE, KBEZ, KKSTNR,KBEW,KUST,EA)\n"
                              "values(:IONR, :IKNR, :IENR, 60, 'Unbelegt',1,'J',0,1)"));
    sql.ParamByName(QStringLiteral("IONR")).SetAsInteger(pAktObj);
    sql.ParamByName(QStringLiteral("IKNR")).SetAsInteger(pAktKNR);
    sql.ParamByName(QStringLiteral("IENR")).SetAsInteger(pENR);
    sql.ExecQuery();
    // Drawn after the first insert, so a rejected account uses up no number.
    const int id = genValue(QStringLiteral("BEW_EIG_ID_GEN"));
    sql.Close();
    sql.SetSQL(QStringLiteral("insert into bewohner (ONR, KNR, ENR, ID, BNAME, BVNAME, FLIESSTEXT)\n"
                              "values(:IONR, :IKNR, :IENR, :IID, '','', :SFT)"));
    sql.ParamByName(QStringLiteral("IONR")).SetAsInteger(pAktObj);
    sql.ParamByName(QStringLiteral("IKNR")).SetAsInteger(pAktKNR);
    sql.ParamByName(QStringLiteral("IENR")).SetAsInteger(pENR);
    sql.ParamByName(QStringLiteral("IID")).SetAsInteger(id);
    sql.ParamByName(QStringLiteral("SFT")).SetAsString(pFText);
    sql.ExecQuery();
}

// The name comes first, then pEBez: "Laden" and "EG" give "Laden EG". With an empty name the blank
// stays in front, giving " EG". If the account does not exist, the update changes no row and
// raises no error.
void SetBewKontoBezIn(TIBSQL& sql, int pAktObj, int pAktKNR, const QString& pEBez, const QString& pBName) {
    const QString name =
        pBName.isEmpty() ? QStringLiteral(" ") + pEBez : pBName + QStringLiteral(" ") + pEBez;
    sql.Close();
    sql.SetSQL(QStringLiteral("update konten set konten.kbez = :KBEZ_NEU where ONR=:IONR and KNR=:IKNR"));
    sql.ParamByName(QStringLiteral("KBEZ_NEU")).SetAsString(name);
    sql.ParamByName(QStringLiteral("IONR")).SetAsInteger(pAktObj);
    sql.ParamByName(QStringLiteral("IKNR")).SetAsInteger(pAktKNR);
    sql.ExecQuery();
}

// Supplies the shared statement and the generators of Main_DM to SetDatenNeuerMieterIn. The text
// of TempIBSQL is replaced, so a caller must not rely on an earlier one.
void TVars::mSetDatenNeuerMieter(int pAktObj, int pAktKNR, int pENR, const QString& pFText) {
    SetDatenNeuerMieterIn(
        Main_DM->TempIBSQL, [](const QString& gen) { return Main_DM->mGetGenValue(gen, 1); }, pAktObj,
        pAktKNR, pENR, pFText);
}

void TVars::mSetBewKontoBez(int pAktObj, int pAktKNR, const QString& pEBez, const QString& pBName) {
    SetBewKontoBezIn(Main_DM->TempIBSQL, pAktObj, pAktKNR, pEBez, pBName);
}

// Splits accounts 40000 to 40025, both included, by KUSCHLNR1: -1 gets 3, another value gets 1.
// The conditions exclude each other and neither update changes KUSCHLNR1, so their order does not
// matter. A NULL there matches neither condition, and such an account keeps its kkstnr.
void TVars::SetKontenKKSTNR(int pAktObj) {
    TIBSQL& sql = Main_DM->TempIBSQL;
    for (const char* text : {"update konten set konten.kkstnr = 3 where ONR=:IONR and KNR >= :IKNR1 and "
                             "KNR <= :IKNR2 and KUSCHLNR1 = -1",
                             "update konten set konten.kkstnr = 1 where ONR=:IONR and KNR >= :IKNR1 and "
                             "KNR <= :IKNR2 and KUSCHLNR1 <> -1"}) {
        sql.Close();
        sql.SetSQL(QString::fromLatin1(text));
        sql.ParamByName(QStringLiteral("IONR")).SetAsInteger(pAktObj);
        sql.ParamByName(QStringLiteral("IKNR1")).SetAsInteger(40000);
        sql.ParamByName(QStringLiteral("IKNR2")).SetAsInteger(40025);
        sql.ExecQuery();
    }
}

// Copies the addresses used in house pAltOnr under new person numbers and points the residents of
// pNewOnr to the copies. Those residents must already exist and still carry the old numbers,
// otherwise the updates at the end find no rows.
void TVars::mDuplicateBewAdrTable(int pNewOnr, int pAltOnr) {
    // The new addresses and the tenancies pointing to them are written as one unit.
    TTransaktion kopie(Main_DM->IBTransaction1);
    TIBDataSet& adr = Main_DM->BewAdrIBDataSet;
    // The dataset is shared, so its own SELECT is kept here and put back after the copying.
    const QString savedSelect = adr.SelectSQL();
    adr.Close();
    adr.SetSelectSQL(
        QStringLiteral("SELECT * FROM BEWADR WHERE BEWNR IN (SELECT BEWNR FROM BEWOHNER WHERE ONR = "
                       ":iONR) ORDER BY BEWNR"));
    adr.ParamByName(QStringLiteral("iONR")).SetAsInteger(pAltOnr);
    adr.Open();
    adr.DisableControls();
    QMap<int, int> neu; // old person number -> new one
    // The numbers are gathered before anything is copied, because the copies are added to the very
    // dataset this loop walks through. The map also reduces repeated numbers to one entry.
    for (adr.First(); !adr.Eof(); adr.Next())
        neu.insert(adr.FieldByName(QStringLiteral("BEWNR")).AsInteger(), 0);
    for (auto it = neu.begin(); it != neu.end(); ++it) {
        if (!adr.Locate(QStringLiteral("BewNr"), it.key())) continue;
        const int nr = Main_DM->mGetGenValue(QStringLiteral("BEWEIG_ID_GEN"), 1);
        // Copies the record the cursor stands on, so the Locate above has to succeed first. The
        // copy still carries the old BEWNR, which is replaced before Post.
        DM_2->mDuplicateCurrentRecord(adr);
        adr.FieldByName(QStringLiteral("BEWNR")).SetAsInteger(nr);
        adr.Post();
        adr.Locate(QStringLiteral("BewNr"), it.key());
        // Entered only after Post, so the initial 0 keeps meaning that no copy exists.
        it.value() = nr;
    }
    adr.Close();
    adr.EnableControls();
    adr.SetSelectSQL(savedSelect);

    TIBSQL& sql = Main_DM->TempIBSQL;
    for (auto it = neu.cbegin(); it != neu.cend(); ++it) {
        // A person without a copied address keeps the old number.
        if (it.value() == 0) continue;
        sql.Close();
        // The house in the condition confines the change to the new house. If person 17 was copied
        // as 240, residents of pNewOnr with 17 get 240, while those of pAltOnr stay at 17.
        sql.SetSQL(
            QStringLiteral("UPDATE BEWOHNER SET BEWNR = :iNewBnr WHERE ONR = :iONR AND BEWNR = :iOldBnr"));
        sql.ParamByName(QStringLiteral("iNewBnr")).SetAsInteger(it.value());
        sql.ParamByName(QStringLiteral("iONR")).SetAsInteger(pNewOnr);
        sql.ParamByName(QStringLiteral("iOldBnr")).SetAsInteger(it.key());
        sql.ExecQuery();
    }
    // Reached only when every copy and every update has gone through; an exception on the way
    // skips it.
    kopie.Commit();
}
