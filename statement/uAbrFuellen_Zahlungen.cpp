// Advance payments of a statement account booked at rates other than 19 %, split into net and VAT
// for the master row (the 16 % half-year of 2020 keeps them apart).

#include "statement/uAbrLauf.h"

#include "core/mMain_Datamod.h"
#include "statement/mAbrEngine.h"

namespace {

// Paid amounts: payments on the account (credit side) count, refunds (debit side) count negative;
// bookings of a payment allocation (ARTOP 0) count by their BUCHZAHL parts (joined from the account's
// bookings, so the parts are looked up by booking and not scanned in full). Summed per rate exactly.
const char* const kIstSQL =
    "select MWST, sum(BETRAG) as BETRAG from (\n"
    "  select b.MWSTOP as MWST, -b.BETRAG as BETRAG\n"
    "  from BUCHUNG b where b.ONRSOLL = :IONR and b.KSOLL = :IKNR and b.ARTOP = :ZPOS\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  union all\n"
    "  select b.MWSTOP, b.BETRAG\n"
    "  from BUCHUNG b where b.ONRHABEN = :IONR and b.KHABEN = :IKNR and b.ARTOP = :ZPOS\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  union all\n"
    "  select z.MWSTOP, -z.BETRAG\n"
    "  from BUCHUNG b left join BUCHZAHL z on z.BNR = b.BNR and z.ARTOP = :ZPOS\n"
    "  where b.ONRSOLL = :IONR and b.KSOLL = :IKNR and b.ARTOP = 0 and z.BNR is not null\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  union all\n"
    "  select z.MWSTOP, z.BETRAG\n"
    "  from BUCHUNG b left join BUCHZAHL z on z.BNR = b.BNR and z.ARTOP = :ZPOS\n"
    "  where b.ONRHABEN = :IONR and b.KHABEN = :IKNR and b.ARTOP = 0 and z.BNR is not null\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    ") where coalesce(MWST, 0) <> 19\n"
    "group by MWST";

// Amounts owed: the debit positions of the account and their reversals.
const char* const kSollSQL =
    "select MWST, sum(BETRAG) as BETRAG from (\n"
    "  select b.MWST, b.BETRAG\n"
    "  from BUCHUNG b where b.ONRSOLL = :IONR and b.KSOLL = :IKNR and b.ONRHABEN = :IONR\n"
    "  and b.ARTHABEN = :ZPOS and b.OPNR is not null and b.OPBETRAG is not null\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  union all\n"
    "  select b.MWST, -b.BETRAG\n"
    "  from BUCHUNG b where b.ONRHABEN = :IONR and b.KHABEN = :IKNR and b.ONRSOLL = :IONR\n"
    "  and b.ARTSOLL = :ZPOS and b.OPNR is not null and b.OPBETRAG is not null\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    ") where coalesce(MWST, 0) <> 19\n"
    "group by MWST";

} // namespace

void mZahlungenNettoUst(const AbrLauf_Typ& aLauf, int iZPos) {
    TIBDataSet& m = Main_DM->NKMasterIBDataSet;
    // The query lives for the run: prepared once for all master rows.
    if (!aLauf.Zahlungen)
        aLauf.Zahlungen = std::make_shared<TIBQuery>(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    TIBQuery& q = *aLauf.Zahlungen;
    q.SetSQLIfChanged(QString::fromLatin1(aLauf.Optionen.bIstVZ ? kIstSQL : kSollSQL));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(m.FieldByName(QStringLiteral("ONR")).AsInteger());
    q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(m.FieldByName(QStringLiteral("KNR")).AsInteger());
    q.ParamByName(QStringLiteral("ZPOS")).SetAsInteger(iZPos);
    q.ParamByName(QStringLiteral("DTVONWDATUM")).SetAsDate(m.FieldByName(QStringLiteral("ABRVON")).AsDate());
    q.ParamByName(QStringLiteral("DTBISWDATUM")).SetAsDate(m.FieldByName(QStringLiteral("ABRBIS")).AsDate());
    q.Open();
    TField& netto = m.FieldByName(QStringLiteral("NEUVZ5"));
    TField& ust = m.FieldByName(QStringLiteral("NEUVZ6"));
    // Per rate: net = gross × 100 / (100 + rate) and VAT = gross − net, each rounded once to cents.
    for (; !q.Eof(); q.Next()) {
        const TBruch brutto = TBruch::Betrag(q.FieldByName(QStringLiteral("BETRAG")).AsCurrency());
        const TBruch satz = TBruch::Betrag(q.FieldByName(QStringLiteral("MWST")).AsCurrency());
        const TBruch netto_ = brutto * TBruch(100) / (TBruch(100) + satz);
        netto.SetAsCurrency(netto.AsCurrency() + Gerundet(netto_));
        ust.SetAsCurrency(ust.AsCurrency() + Gerundet(brutto + netto_ * TBruch(-1)));
    }
    q.Close();
}
