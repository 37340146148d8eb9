/*
 * Prepares the SQL text, record keys and in-memory column layouts of a data module once, at
 * construction, and then answers balance, list and copy requests through these components. Main_DM
 * supplies the connection and the binding, so it has to exist before a TDM_2 is created. The
 * balance methods share member queries: each call closes its query, sets the parameters, opens it,
 * reads the result and closes it again, so a result has to be read out before the next call.
 * Balances are computed in Currency, and the double overloads only convert at the end. Yes/no
 * values go to the database as "J" and "N", and an invalid date goes as NULL.
 */
#include "core/mDM_2.h"

#include "core/DateProc.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"

#include <cmath>
#include <tuple>

// Stays null until the code that creates the module assigns it; the constructor does not set it.
TDM_2* DM_2 = nullptr;

namespace {

// The stored procedures and the flag columns take a letter rather than a boolean, so each flag
// passed to them goes through here.
QString flag(bool b) {
    return b ? QStringLiteral("J") : QStringLiteral("N");
}

// An invalid date stays invalid instead of becoming midnight of some day, so callers can still
// recognise it.
QDateTime atMidnight(const QDate& d) {
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// An invalid date clears the parameter, which sends NULL. In a plain comparison such as
// WDatum>=:DTVON a NULL bound is never true, so the query then finds no rows rather than an
// open-ended period.
void setDate(TIBQuery& q, const QString& name, const QDate& d) {
    TParam& p = q.ParamByName(name);
    if (d.isValid())
        p.SetAsDateTime(atMidnight(d));
    else
        p.Clear();
}

// Defines an in-memory table from a list of name, type and size. The size matters for strings; the
// other types pass 0. Numeric columns get four decimals, matching the fixed-point Currency values.
void fields(TdxMemData& t, const char* name,
            std::initializer_list<std::tuple<const char*, TFieldType, int>> defs) {
    // The name has to be in place before pNamen receives the table.
    t.objectName = QString::fromLatin1(name);
    Main_DM->pNamen(t);
    for (const auto& [f, type, size] : defs)
        t.AddField(QString::fromLatin1(f), type, size, type == TFieldType::Numeric ? 4 : 0);
}

constexpr TFieldType I = TFieldType::Integer;
constexpr TFieldType S = TFieldType::String;
constexpr TFieldType C = TFieldType::Numeric; // currency: fixed point, four decimals
constexpr TFieldType F = TFieldType::Float;
constexpr TFieldType D = TFieldType::Date;

} // namespace

// Main_DM is dereferenced during this call, so it must already be set.
TDM_2::TDM_2() {
    setupComponents();
}

// Gives the components their connection, SQL text and key columns; nothing is opened here. The key
// passed to pKeyed names the columns that identify one record, several of them separated by
// semicolons. Parameters in the texts, such as :iONR, have to be set by the user of a data set
// before it is opened.
void TDM_2::setupComponents() {
    Main_DM->pBind(BankOrteIBDataSet, "BankOrteIBDataSet");
    BankOrteIBDataSet.SetSelectSQL(QStringLiteral("select * from BANKORT where art =:iART order by Bank"));
    TMain_DM::pKeyed(BankOrteIBDataSet, QStringLiteral("BANKORT"), QStringLiteral("BANK"));

    Main_DM->pBind(MusterIBDataSet, "MusterIBDataSet");
    MusterIBDataSet.SetSelectSQL(QStringLiteral("select * from MUSTERKR where LAND=:ILAND order by MKRNR"));
    TMain_DM::pKeyed(MusterIBDataSet, QStringLiteral("MUSTERKR"), QStringLiteral("MKRNR"));

    Main_DM->pBind(BUschluIBDataSet, "BUschluIBDataSet");
    // Shows only numbers 2 to 8, although UschluEinfuegenIn writes 1 to 49 into this table.
    // UschluEinfuegenIn also replaces this select text when it is given this data set.
    BUschluIBDataSet.SetSelectSQL(
        QStringLiteral("select * from BUSCHLU where ONR=:iONR and NR>=2 and NR<=8 order by NR"));
    TMain_DM::pKeyed(BUschluIBDataSet, QStringLiteral("BUSCHLU"), QStringLiteral("LFDNR"));
    Main_DM->pBind(EUschluIBDataSet, "EUschluIBDataSet");
    EUschluIBDataSet.SetSelectSQL(QStringLiteral("select * from EUSCHLU where ONR=:iONR order by NR"));
    TMain_DM::pKeyed(EUschluIBDataSet, QStringLiteral("EUSCHLU"), QStringLiteral("LFDNR"));

    Main_DM->pBind(AuftrIBDataSet, "AuftrIBDataSet");
    AuftrIBDataSet.SetSelectSQL(QStringLiteral("select * from AUFTRAG"));
    TMain_DM::pKeyed(AuftrIBDataSet, QStringLiteral("AUFTRAG"), QStringLiteral("ANR"));
    Main_DM->pBind(BankIBDataSet, "BankIBDataSet");
    BankIBDataSet.SetSelectSQL(QStringLiteral("select * from BANKEN"));
    TMain_DM::pKeyed(BankIBDataSet, QStringLiteral("BANKEN"), QStringLiteral("NR"));
    Main_DM->pBind(NKAnpassIBDataSet, "NKAnpassIBDataSet");
    NKAnpassIBDataSet.SetSelectSQL(QStringLiteral("select * from NKANPASS"));
    TMain_DM::pKeyed(NKAnpassIBDataSet, QStringLiteral("NKANPASS"), QStringLiteral("ONR;KNR;ART"));

    // Accounts of ONR 0 and 1 whose KBEW is 'J' or not filled in. NULL needs its own test because
    // a comparison with '' is not true for it. Two data sets share the text, so each can keep its
    // own position in the same list.
    const QString templateAccounts = QStringLiteral("select * from KONTEN where ONR in (0, 1) and (KBEW = "
                                                    "'J' or KBEW is null or KBEW = '') order by KNR");
    Main_DM->pBind(KontenIBDataSet, "KontenIBDataSet");
    KontenIBDataSet.SetSelectSQL(templateAccounts);
    TMain_DM::pKeyed(KontenIBDataSet, QStringLiteral("KONTEN"), QStringLiteral("ONR;KNR"));
    Main_DM->pBind(KontenHdIBDataSet, "KontenHdIBDataSet");
    KontenHdIBDataSet.SetSelectSQL(templateAccounts);
    TMain_DM::pKeyed(KontenHdIBDataSet, QStringLiteral("KONTEN"), QStringLiteral("ONR;KNR"));
    // This data set gets its key here but no select text, unlike the two before it.
    Main_DM->pBind(KontenAusIBDataSet, "KontenAusIBDataSet");
    TMain_DM::pKeyed(KontenAusIBDataSet, QStringLiteral("KONTEN"), QStringLiteral("ONR;KNR"));

    Main_DM->pBind(BuchIBDataSet, "BuchIBDataSet");
    BuchIBDataSet.SetSelectSQL(QStringLiteral("select  * from BUCHUNG where BNR=:IBNR"));
    TMain_DM::pKeyed(BuchIBDataSet, QStringLiteral("BUCHUNG"), QStringLiteral("BNR"));

    Main_DM->pBind(OPSplitIBQuery, "OPSplitIBQuery");
    // Reads the bookings that belong to one split. The test is on NULL, not on zero, so a booking
    // whose open amount has been paid down to 0 still appears.
    OPSplitIBQuery.SetSQL(QStringLiteral(
        "select bnr,onrsoll, onrhaben, "
        "ksoll,khaben,artsoll,arthaben,datum,betrag,opbetrag,text,mwst,belegnr, "
        "beleglink from buchung where SPLITNR=:SPLITNR and OPBETRAG IS NOT NULL order by khaben"));
    Main_DM->pBind(WDatumIBQuery, "WDatumIBQuery");
    WDatumIBQuery.SetSQL(QStringLiteral("select wdatum from buchung where bnr=:bnr"));

    Main_DM->pBind(NKNachzIBDataSet, "NKNachzIBDataSet");
    // This select and the next one divide the rows of an ONR by the sign of GesErg. A result of
    // exactly 0 belongs here, and a row with GesErg NULL appears in neither. Changing one
    // condition without the other would lose rows or show them twice.
    NKNachzIBDataSet.SetSelectSQL(
        QStringLiteral("select * from NKGUTNA where ONR =:IONR\nand GesErg<=0\norder by knr"));
    TMain_DM::pKeyed(NKNachzIBDataSet, QStringLiteral("NKGUTNA"), QStringLiteral("ONR;KNR"));
    Main_DM->pBind(NKGuthIBDataSet, "NKGuthIBDataSet");
    NKGuthIBDataSet.SetSelectSQL(
        QStringLiteral("select * from NKGUTNA where ONR =:IONR\nand GesErg>0\norder by knr"));
    TMain_DM::pKeyed(NKGuthIBDataSet, QStringLiteral("NKGUTNA"), QStringLiteral("ONR;KNR"));

    Main_DM->pBind(HDBuchIBDataSet, "HDBuchIBDataSet");
    HDBuchIBDataSet.SetSelectSQL(QStringLiteral("select * from HDBUCH where NR = -1"));
    TMain_DM::pKeyed(HDBuchIBDataSet, QStringLiteral("HDBUCH"), QStringLiteral("NR"));

    Main_DM->pBind(IBQueryBewAusnahmen, "IBQueryBewAusnahmen");
    IBQueryBewAusnahmen.SetSQL(
        QStringLiteral("select knr from umlageausnahme where onr=:ionr and beknr=:iknr order by knr"));
    // BEZ is not a column of the select; the handler below fills it for each row. It has to be
    // declared as calculated because the handler looks it up by name.
    IBQueryBewAusnahmen.AddCalcField(QStringLiteral("BEZ"), TFieldType::String, 200);
    IBQueryBewAusnahmen.OnCalcFields = [this](TDataSet& ds) { IBQueryBewAusnahmenCalcFields(ds); };

    Main_DM->pBind(PTIBDataSet1, "PTIBDataSet1");
    PTIBDataSet1.SetSelectSQL(QStringLiteral("select * from PMALT where LSTNR=:INR"));

    Main_DM->pBind(GetKostenSaldoIBQuery, "GetKostenSaldoIBQuery");
    GetKostenSaldoIBQuery.SetSQL(
        QStringLiteral("select * from KONTOSALDO(:IONR, :IKNR, :DTVON, :DTBIS, :BWDATUM)"));
    // These two get their SQL text in nurUmlSummen, on first use.
    Main_DM->pBind(KostenSaldoNurUmlSollIBQuery, "KostenSaldoNurUmlSollIBQuery");
    Main_DM->pBind(KostenSaldoNurUmlHabenIBQuery, "KostenSaldoNurUmlHabenIBQuery");
    Main_DM->pBind(KontoSaldo_AltIBQuery, "KontoSaldo_AltIBQuery");
    KontoSaldo_AltIBQuery.SetSQL(
        QStringLiteral("select * from KONTOSALDO_ALT (:ONR, :KNR, :DTBIS, :BSOLL, :BWDATUM)"));

    // The explicit type of the first pair fixes the element type of the list; the remaining
    // entries are converted to it. A statement added here also needs its SQL text below.
    for (auto [q, name] : {std::pair<TIBQuery*, const char*>{&OPBetragUpdateSQL, "OPBetragUpdateSQL"},
                           {&OPLastBankUpdateSQL, "OPLastBankUpdateSQL"},
                           {&SplitBuchInsertSQL, "SplitBuchInsertSQL"},
                           {&SplitOPBetragUpdateSQL, "SplitOPBetragUpdateSQL"},
                           {&ZahlbuInsertIBSQL, "ZahlbuInsertIBSQL"}})
        Main_DM->pBind(*q, name);
    // The database does the subtraction, so the current open amount need not be read first: 100.00
    // with RBETRAG 30.00 leaves 70.00, and a negative RBETRAG raises the amount again. An OPBETRAG
    // of NULL stays NULL.
    OPBetragUpdateSQL.SetSQL(
        QStringLiteral("update buchung set OPBETRAG=OPBETRAG - :RBETRAG where BNR=:BNR"));
    OPLastBankUpdateSQL.SetSQL(QStringLiteral("update buchung set LASTBANK=:LBANK where BNR=:BNR"));
    SplitBuchInsertSQL.SetSQL(
        QStringLiteral("insert into splitbuch (BNR, Betrag, OPBetrag) Values (:BNR, :Betrag, :OPBetrag)"));
    // Works like the update on buchung, but changes every splitbuch row that carries this BNR.
    SplitOPBetragUpdateSQL.SetSQL(
        QStringLiteral("update splitbuch set OPBETRAG=OPBETRAG - :RBETRAG where BNR=:BNR"));
    ZahlbuInsertIBSQL.SetSQL(
        QStringLiteral("insert into buchzahl (BNR, KNR, BETRAG, OPNR, ARTOP,MWSTOP) values "
                       "(:BNR, :KNR, :Betrag, :OPNR,:ARTOP,:MWSTOP)"));

    // From here on the tables live in memory only. Code that fills them finds the columns by these
    // names, and the string sizes set the length each column is declared with.
    fields(dxMemDataDirKosten, "dxMemDataDirKosten",
           {{"KNR", I, 0}, {"FName", S, 188}, {"SValueN", C, 0}, {"SValueB", C, 0}});
    fields(dxMemDataLohnKosten, "dxMemDataLohnKosten",
           {{"ONR", I, 0}, {"KNR", I, 0}, {"FName", S, 188}, {"SValueN", C, 0}, {"SValueB", C, 0}});
    fields(dxMemDataAnschreiben, "dxMemDataAnschreiben",
           {{"KNR", I, 0},
            {"Mieternummer", S, 20},
            {"Anrede", S, 20},
            {"Nachname1", S, 80},
            {"Nachname2", S, 80},
            {"Strasse", S, 100},
            {"PLZ", S, 35},
            {"Briefanrede", S, 255},
            {"Vorname", S, 35},
            {"Adressevermieter", S, 35},
            {"Plzortvermieter", S, 35},
            {"TelefonBeruflich", S, 20},
            {"Faxnummer", S, 20},
            {"EmailAdresse", S, 80}});
    fields(dxMemDataVerteilung, "dxMemDataVerteilung",
           {{"ONR", I, 0},
            {"KNR", I, 0},
            {"FlaecheGesamt", F, 0},
            {"Flaeche", F, 0},
            {"EinheitenGes", F, 0},
            {"Einheiten", F, 0},
            {"WasserGes", F, 0},
            {"Wasser", F, 0},
            {"Miettage", F, 0},
            {"PersTageGes", F, 0},
            {"PersonenZahl", I, 0},
            {"PersonenTage", F, 0}});
    fields(PTIBDataSet, "PTIBDataSet",
           {{"LSTNR", I, 0},
            {"ONR", I, 0},
            {"ENR", I, 0},
            {"KNR", I, 0},
            {"NAME", S, 88},
            {"VON", D, 0},
            {"BIS", D, 0},
            {"PERS", F, 0},
            {"TAGE", F, 0},
            {"SNR", I, 0},
            {"SBEZ", S, 15},
            {"SEINH", S, 5},
            {"TITEL", S, 20}});
}

// Appends a copy of the current record and leaves it unposted. Key columns are copied too, so the
// caller has to give the new record its own key where one is required, and then post it.
void TDM_2::mDuplicateCurrentRecord(TDataSet& aDataSet) {
    // The values have to be saved before Append, because afterwards the current record is the new,
    // empty one.
    std::vector<TValue> values;
    std::vector<bool> calculated;
    for (int i = 0; i < aDataSet.FieldCount(); ++i) {
        values.push_back(aDataSet.Fields(i).value());
        calculated.push_back(aDataSet.FieldDefs().at(i).Calculated);
    }
    aDataSet.Append();
    // Calculated fields are skipped: their values come from the data set's own calculation and are
    // not stored.
    for (int i = 0; i < aDataSet.FieldCount(); ++i)
        if (!calculated[i]) aDataSet.Fields(i).Assign(values[i]);
}

// Fills aCBox with one line per row of GET_HAUSLIST and, if wanted, pONRs with the numbers in the
// same order, so one index serves both lists. Returns the index of iONR. If iONR is not in the
// list, the first entry is chosen and iONR changed to match it; an empty list gives -1 and sets
// iONR to 0.
int TDM_2::mGetHausList(QStringList& aCBox, int& iONR, int iGKonto, QList<int>* pONRs) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select * from GET_HAUSLIST(:IGKONTO,:IVERWNR)"));
    q.ParamByName(QStringLiteral("IGKONTO")).SetAsInteger(iGKonto);
    q.ParamByName(QStringLiteral("IVERWNR")).SetAsInteger(-1);
    q.Open();
    aCBox.clear();
    if (pONRs) pONRs->clear();
    int result = -1;
    int first = 0;
    for (; !q.Eof(); q.Next()) {
        const int onr = q.FieldByName(QStringLiteral("ONR")).AsInteger();
        if (pONRs) pONRs->append(onr);
        // Must run before the line is appended, since an empty list is what marks the first row.
        if (aCBox.isEmpty()) first = onr;
        // The size before appending is the index this row will get: with two lines already in the
        // list it is 2. If a number occurs twice, the first one counts.
        if (onr == iONR && result < 0) result = static_cast<int>(aCBox.size());
        // The number is padded to at least three digits, so 7 becomes "007", while 1234 stays
        // whole. mGetCBoxIndex reads it back from in front of the first " - ", so the two formats
        // must change together. The three texts go into a single arg call, so that a "%1" inside a
        // name is not taken for a placeholder.
        aCBox << QStringLiteral("%1 - %2, %3 in %4")
                     .arg(onr, 3, 10, QLatin1Char('0'))
                     .arg(q.FieldByName(QStringLiteral("OBEZ")).AsString().trimmed(),
                          q.FieldByName(QStringLiteral("OSTRASSE")).AsString().trimmed(),
                          q.FieldByName(QStringLiteral("OPLZORT")).AsString().trimmed());
    }
    q.Close();
    if (result >= 0) return result;
    if (aCBox.isEmpty()) {
        iONR = 0;
        return -1;
    }
    iONR = first;
    return 0;
}

// Finds the line whose leading number is iONR; "007 - ..." is read as 7. Without a match it
// returns 0, also for an empty list, so the result alone does not prove that the number was found.
int TDM_2::mGetCBoxIndex(const QStringList& aCBox, int iONR) {
    for (int i = 0; i < aCBox.size(); ++i) {
        bool ok = false;
        // A text that is no number converts to 0, so without the check of ok it would count as a
        // match for iONR 0.
        if (aCBox[i].section(QStringLiteral(" - "), 0, 0).toInt(&ok) == iONR && ok) return i;
    }
    return 0;
}

namespace {

// Leaves the query open on its result; the caller reads the columns and closes it. Closing first
// makes the query run again with the new parameters even if an earlier call left it open.
void kostenSaldoOeffnen(TIBQuery& q, int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis,
                        bool bWDatum) {
    q.Close();
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
    setDate(q, QStringLiteral("DTVON"), dtVon);
    setDate(q, QStringLiteral("DTBIS"), dtBis);
    q.ParamByName(QStringLiteral("BWDATUM")).SetAsString(flag(bWDatum));
    q.Open();
}

// Debit and credit sums of the bookings to allocate of cost account iKNR: lesen(q, bSoll) takes
// the columns Saldo and SaldoNetto of each side. A booking without a rate counts with its full amount
// in the net sum as well. The two queries are prepared once (a statement run asks for every cost
// account).
template <class Lesen>
void nurUmlSummen(TIBQuery& soll, TIBQuery& haben, int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis,
                  Lesen lesen) {
    // The debit side runs first, then the credit side. Both use the same statement and differ only
    // in the two column names, which are put into the text because SQL parameters can stand only
    // for values.
    for (auto [q, onrCol, kCol] :
         {std::tuple{&soll, "ONRSOLL", "KSOLL"}, std::tuple{&haben, "ONRHABEN", "KHABEN"}}) {
        // The net amount is taken out of the gross one: 119.00 at a rate of 19 gives 119*100/119 =
        // 100.00. Rows with NICHTUMLEGEN or WDatum NULL fail the conditions and are left out.
        q->SetSQLIfChanged(
            QStringLiteral("SELECT SUM(BETRAG) as Saldo, sum((betrag*100) / (100+coalesce(mwst, "
                           "0))) as SaldoNetto from buchung WHERE %1 = :IONR and %2 = :IKNR AND "
                           "NICHTUMLEGEN = 'N' AND (WDatum>=:DTVON and WDatum<=:DTBIS) ")
                .arg(QLatin1String(onrCol), QLatin1String(kCol)));
        q->Close();
        q->ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        q->ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
        setDate(*q, QStringLiteral("DTVON"), dtVon);
        setDate(*q, QStringLiteral("DTBIS"), dtBis);
        q->Open();
        // Has to happen while the query is open; the flag is true for the debit side.
        lesen(*q, q == &soll);
        q->Close();
    }
}

} // namespace

// Converts the result of the Currency overload. The type of the last argument alone decides which
// of the two is called.
double TDM_2::mGetKostenSaldo(int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                              double& rSaldoNetto) {
    Currency rNetto;
    const Currency saldo = mGetKostenSaldo(iONR, iKNR, dtVon, dtBis, bWDatum, rNetto);
    rSaldoNetto = rNetto.ToDouble();
    return saldo.ToDouble();
}

// Returns the balance that KONTOSALDO computes for the period and puts the net balance into
// rSaldoNetto. Both columns are read before Close, which ends access to the row.
Currency TDM_2::mGetKostenSaldo(int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                                Currency& rSaldoNetto) {
    TIBQuery& q = GetKostenSaldoIBQuery;
    kostenSaldoOeffnen(q, iONR, iKNR, dtVon, dtBis, bWDatum);
    const Currency saldo = q.FieldByName(QStringLiteral("SALDO")).AsCurrency();
    rSaldoNetto = q.FieldByName(QStringLiteral("SALDONETTO")).AsCurrency();
    q.Close();
    return saldo;
}

// Balance up to and including the day before dtDatum: for 01.01.2024 it covers 01.01.1900 to
// 31.12.2023, so bookings on dtDatum itself do not count. The day is subtracted on a date string,
// so both conversions must use the same dd.MM.yyyy format. The net balance is discarded.
double TDM_2::mGetKontoAnfSaldoRueckl(int iONR, int iKNR, const QDate& dtDatum, bool bWDatum) {
    const QString sVortag = DateStrAddDays(dtDatum.toString(QStringLiteral("dd.MM.yyyy")), -1);
    double rNetto = 0;
    return mGetKostenSaldo(iONR, iKNR, QDate(1900, 1, 1),
                           QDate::fromString(sVortag, QStringLiteral("dd.MM.yyyy")), bWDatum, rNetto);
}

// Takes only an end date, and bSoll is passed on as "J" or "N"; the calculation itself happens in
// the KONTOSALDO_ALT procedure.
double TDM_2::mGetKontoSaldo_Alt(int iONR, int iKNR, const QDate& dtBis, bool bSoll, bool bWDatum) {
    TIBQuery& q = KontoSaldo_AltIBQuery;
    q.Close();
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("KNR")).SetAsInteger(iKNR);
    setDate(q, QStringLiteral("DTBIS"), dtBis);
    q.ParamByName(QStringLiteral("BSOLL")).SetAsString(flag(bSoll));
    q.ParamByName(QStringLiteral("BWDATUM")).SetAsString(flag(bWDatum));
    q.Open();
    const double saldo = q.FieldByName(QStringLiteral("SALDO")).AsFloat();
    q.Close();
    return saldo;
}

double TDM_2::mGetKostenSaldoNurUml(int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                                    double& rSaldoNetto) {
    Currency rNetto;
    const Currency saldo = mGetKostenSaldoNurUml(iONR, iKNR, dtVon, dtBis, bWDatum, rNetto);
    rSaldoNetto = rNetto.ToDouble();
    return saldo.ToDouble();
}

// Debit minus credit over the bookings that are to be allocated: debits of 500.00 and credits of
// 120.00 give 380.00, and the net sums are combined the same way. The period is tested against
// WDatum whatever the flag says, as nurUmlSummen has no other date column.
Currency TDM_2::mGetKostenSaldoNurUml(int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis, bool,
                                      Currency& rSaldoNetto) {
    Currency saldo, netto;
    nurUmlSummen(KostenSaldoNurUmlSollIBQuery, KostenSaldoNurUmlHabenIBQuery, iONR, iKNR, dtVon, dtBis,
                 [&](TIBQuery& q, bool bSoll) {
                     const Currency s = q.FieldByName(QStringLiteral("Saldo")).AsCurrency();
                     const Currency n = q.FieldByName(QStringLiteral("SaldoNetto")).AsCurrency();
                     saldo += bSoll ? s : -s;
                     netto += bSoll ? n : -n;
                 });
    rSaldoNetto = netto;
    return saldo;
}

// Spreads the arrays of the Currency overload over separate variables. Index 0 is unused in both
// pointer tables, so an index equals the slot number from 1 to 6.
double TDM_2::mGetKostenSaldo_UST(int iOnr, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                                  double& rSaldoNetto, double& rMwst1, double& rMwst2, double& rMwst3,
                                  double& rMwst4, double& rMwst5, double& rMwst6, double& rNetto1,
                                  double& rNetto2, double& rNetto3, double& rNetto4, double& rNetto5,
                                  double& rNetto6) {
    std::array<double, 7> mwst{};
    std::array<Currency, 7> netto{};
    Currency rNetto;
    const Currency saldo = mGetKostenSaldo_UST(iOnr, iKNR, dtVon, dtBis, bWDatum, rNetto, mwst, netto);
    rSaldoNetto = rNetto.ToDouble();
    double* m[7] = {nullptr, &rMwst1, &rMwst2, &rMwst3, &rMwst4, &rMwst5, &rMwst6};
    double* n[7] = {nullptr, &rNetto1, &rNetto2, &rNetto3, &rNetto4, &rNetto5, &rNetto6};
    for (int s = 1; s <= 6; ++s) {
        *m[s] = mwst[s];
        *n[s] = netto[s].ToDouble();
    }
    return saldo.ToDouble();
}

// Splits the balance by tax rate. The slots of rMwst and rNetto follow the order of
// Main_DM->rUstSatz, not the column order of the procedure, so a slot means the same rate for
// every account. Element 0 of both arrays stays zero.
Currency TDM_2::mGetKostenSaldo_UST(int iOnr, int iKNR, const QDate& dtVon, const QDate& dtBis, bool bWDatum,
                                    Currency& rSaldoNetto, std::array<double, 7>& rMwst,
                                    std::array<Currency, 7>& rNetto) {
    // Cleared first, so that slots without an amount, and all slots after the early return below,
    // hold zero rather than values of an earlier call.
    rMwst.fill(0);
    rNetto.fill(Currency());
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.objectName = QStringLiteral("KostenSaldoUst");
    q.SetSQL(QStringLiteral("select * from KONTOSALDO_UST(:IONR, :IKNR, :DTVON, :DTBIS, :BWDATUM)"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iOnr);
    q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
    setDate(q, QStringLiteral("DTVON"), dtVon);
    setDate(q, QStringLiteral("DTBIS"), dtBis);
    q.ParamByName(QStringLiteral("BWDATUM")).SetAsString(flag(bWDatum));
    q.Open();
    const Currency saldo = q.FieldByName(QStringLiteral("SALDO")).AsCurrency();
    rSaldoNetto = q.FieldByName(QStringLiteral("SALDONETTO")).AsCurrency();
    // With a balance of zero the split is skipped; rSaldoNetto has already been set at this point.
    if (saldo == Currency()) return saldo;

    // Each non-empty column goes to the first of the run's six rates that it matches, else to slot 6;
    // columns meeting in one slot add up, so no amount is lost.
    const double* rates = Main_DM->rUstSatz;
    for (int i = 1; i <= 6; ++i) {
        const Currency n = q.FieldByName(QStringLiteral("NETTO%1").arg(i)).AsCurrency();
        if (n == Currency()) continue;
        const double m = q.FieldByName(QStringLiteral("MWST%1").arg(i)).AsFloat();
        // With rates[1] = 19 and rates[2] = 7, a column with MWST 7 and NETTO 200.00 goes to slot
        // 2, while MWST 16 matches neither and, if no other slot holds 16, stays in slot 6.
        int slot = 6;
        for (int s = 1; s <= 6; ++s) {
            // The rates are floating-point numbers, so they are compared with a tolerance instead
            // of for equality.
            if (std::fabs(rates[s] - m) < 0.001) {
                slot = s;
                break;
            }
        }
        // The rate shown is the slot's own, not the one read from the column. Slots that receive
        // no amount keep a rate of 0.
        rMwst[slot] = rates[slot];
        rNetto[slot] += n;
    }
    return saldo;
}

// Writes the keys of the list as new records, 1 to 49 into buschlu and 50 to 99 into euschlu, so
// the list must be valid up to index 99. With bStamm the value in iONR is stored in MKRNR and ONR
// is not set. Data sets and number source come from the caller, so it can work on others than the
// module's own. Nothing is committed here.
void UschluEinfuegenIn(TIBDataSet& bUschlu, TIBDataSet& eUschlu, const UschlList_Typ& list,
                       const std::function<int(const QString&)>& genValue, int iONR, bool bStamm) {
    const QString ownerCol = bStamm ? QStringLiteral("MKRNR") : QStringLiteral("ONR");
    auto write = [&](TIBDataSet& ds, const QString& table, int von, int bis, const QString& gen) {
        // The data set may still be open with another select, so it is closed before its text
        // changes. Existing keys are not needed for appending, hence the select on ONR -1, which
        // serves to provide the columns. The data set is left closed and with this text.
        ds.Close();
        ds.SetSelectSQL(QStringLiteral("select * from %1 where ONR=-1").arg(table));
        ds.Open();
        for (int nr = von; nr <= bis; ++nr) {
            const UschlRec_Typ& key = list[nr];
            ds.Append();
            ds.FieldByName(QStringLiteral("NR")).SetAsInteger(nr);
            ds.FieldByName(ownerCol).SetAsInteger(iONR);
            ds.FieldByName(QStringLiteral("BEZ")).SetAsString(key.SBez);
            ds.FieldByName(QStringLiteral("EINHEIT")).SetAsString(key.SEinh);
            ds.FieldByName(QStringLiteral("ART")).SetAsInteger(SchlArtCode(key.SArt));
            ds.FieldByName(QStringLiteral("WEG")).SetAsString(flag(key.SWEG));
            ds.FieldByName(QStringLiteral("ZAEHLER")).SetAsString(flag(key.bZaehler));
            ds.FieldByName(QStringLiteral("ZSUMME")).SetAsInteger(key.iZSumme);
            // Each record takes a fresh LFDNR, the key column of both tables, from the generator
            // belonging to its table.
            ds.FieldByName(QStringLiteral("LFDNR")).SetAsInteger(genValue(gen));
            ds.Post();
        }
        ds.Close();
    };
    write(bUschlu, QStringLiteral("buschlu"), 1, 49, QStringLiteral("BUSCHLU_LFDNR_GEN"));
    write(eUschlu, QStringLiteral("euschlu"), 50, 99, QStringLiteral("EUSCHLU_LFDNR_GEN"));
}

// Uses the module's own data sets and the key list in Vars, and draws each LFDNR from the database
// generator in steps of 1.
void TDM_2::mUschluEinfuegen(int iONR, bool bStamm) {
    UschluEinfuegenIn(
        BUschluIBDataSet, EUschluIBDataSet, Vars->USchlList,
        [](const QString& gen) { return Main_DM->mGetGenValue(gen, 1); }, iONR, bStamm);
}

void TDM_2::IBQueryBewAusnahmenCalcFields(TDataSet& DataSet) {
    // The select returns only knr, so the ONR is taken from the parameter the query was opened
    // with. Changing that parameter while the rows are still in use would change the names looked
    // up.
    const int onr = IBQueryBewAusnahmen.ParamByName(QStringLiteral("ionr")).AsInteger();
    DataSet.FieldByName(QStringLiteral("BEZ"))
        .SetAsString(Vars->mGetKontoBez(onr, DataSet.FieldByName(QStringLiteral("KNR")).AsInteger(), false));
}
