// Advance payments of a statement account booked at rates other than 19 %, split into net and VAT
// for the master row (the 16 % half-year of 2020 keeps them apart).

#include "statement/uAbrLauf.h"

#include "core/mMain_Datamod.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrZeilen_intern.h"

namespace {

// Paid amounts: payments on the account (credit side) count, refunds (debit side) count negative;
// bookings of a payment allocation (ARTOP 0) count by their BUCHZAHL parts (joined from the account's
// bookings, so the parts are looked up by booking and not scanned in full). Summed per position and
// rate exactly; the bookings of the account are read once for both positions.
const char* const kIstSQL =
    "select ZPOS, MWST, sum(BETRAG) as BETRAG from (\n"
    "  select b.ARTOP as ZPOS, b.MWSTOP as MWST, -b.BETRAG as BETRAG\n"
    "  from BUCHUNG b where b.ONRSOLL = :IONR and b.KSOLL = :IKNR and b.ARTOP in (:ZPOS, :ZPOS2)\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  union all\n"
    "  select b.ARTOP, b.MWSTOP, b.BETRAG\n"
    "  from BUCHUNG b where b.ONRHABEN = :IONR and b.KHABEN = :IKNR and b.ARTOP in (:ZPOS, :ZPOS2)\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  union all\n"
    "  select z.ARTOP, z.MWSTOP, -z.BETRAG\n"
    "  from BUCHUNG b left join BUCHZAHL z on z.BNR = b.BNR and z.ARTOP in (:ZPOS, :ZPOS2)\n"
    "  where b.ONRSOLL = :IONR and b.KSOLL = :IKNR and b.ARTOP = 0 and z.BNR is not null\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  union all\n"
    "  select z.ARTOP, z.MWSTOP, z.BETRAG\n"
    "  from BUCHUNG b left join BUCHZAHL z on z.BNR = b.BNR and z.ARTOP in (:ZPOS, :ZPOS2)\n"
    "  where b.ONRHABEN = :IONR and b.KHABEN = :IKNR and b.ARTOP = 0 and z.BNR is not null\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    ") where coalesce(MWST, 0) <> 19\n"
    "group by ZPOS, MWST";

// Amounts owed: the debit positions of the account and their reversals.
const char* const kSollSQL =
    "select ZPOS, MWST, sum(BETRAG) as BETRAG from (\n"
    "  select b.ARTHABEN as ZPOS, b.MWST, b.BETRAG\n"
    "  from BUCHUNG b where b.ONRSOLL = :IONR and b.KSOLL = :IKNR and b.ONRHABEN = :IONR\n"
    "  and b.ARTHABEN in (:ZPOS, :ZPOS2) and b.OPNR is not null and b.OPBETRAG is not null\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  union all\n"
    "  select b.ARTSOLL, b.MWST, -b.BETRAG\n"
    "  from BUCHUNG b where b.ONRHABEN = :IONR and b.KHABEN = :IKNR and b.ONRSOLL = :IONR\n"
    "  and b.ARTSOLL in (:ZPOS, :ZPOS2) and b.OPNR is not null and b.OPBETRAG is not null\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    ") where coalesce(MWST, 0) <> 19\n"
    "group by ZPOS, MWST";

} // namespace

void mZahlungenNettoUst(const AbrLauf_Typ& aLauf, int iZPos, int iZPos2) {
    TIBDataSet& m = Main_DM->NKMasterIBDataSet;
    if (!aLauf.Zahlungen)
        aLauf.Zahlungen = std::make_shared<TIBQuery>(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    TIBQuery& q = *aLauf.Zahlungen;
    static const QString kSQL[2] = {QString::fromLatin1(kSollSQL), QString::fromLatin1(kIstSQL)};
    q.SetSQLIfChanged(kSQL[aLauf.Optionen.bIstVZ ? 1 : 0]);
    abrzeilen::TFeldCache& mf = abrzeilen::masterFelder;
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(mf(m, "ONR").AsInteger());
    q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(mf(m, "KNR").AsInteger());
    q.ParamByName(QStringLiteral("ZPOS")).SetAsInteger(iZPos);
    q.ParamByName(QStringLiteral("ZPOS2")).SetAsInteger(iZPos2);
    q.ParamByName(QStringLiteral("DTVONWDATUM")).SetAsDate(mf(m, "ABRVON").AsDate());
    q.ParamByName(QStringLiteral("DTBISWDATUM")).SetAsDate(mf(m, "ABRBIS").AsDate());
    q.Open();
    TField& netto = mf(m, "NEUVZ5");
    TField& ust = mf(m, "NEUVZ6");
    // Per position and rate: net = gross × 100 / (100 + rate), VAT = gross − net, each rounded to cents.
    if (!q.Eof()) {
        TField& fBetrag = q.FieldByName(QStringLiteral("BETRAG"));
        TField& fMwst = q.FieldByName(QStringLiteral("MWST"));
        for (; !q.Eof(); q.Next()) {
            const TBruch brutto = TBruch::Betrag(fBetrag.AsCurrency());
            const TBruch satz = TBruch::Betrag(fMwst.AsCurrency());
            const TBruch netto_ = brutto * TBruch(100) / (TBruch(100) + satz);
            netto.SetAsCurrency(netto.AsCurrency() + Gerundet(netto_));
            ust.SetAsCurrency(ust.AsCurrency() + Gerundet(brutto + netto_ * TBruch(-1)));
        }
    }
    q.Close();
}
