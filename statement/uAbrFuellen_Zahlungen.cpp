// Advance payments of a statement account booked at rates other than 19 %, split into net and VAT
// for the master row (the 16 % half-year of 2020 keeps them apart).

#include "statement/uAbrLauf.h"

#include "core/mMain_Datamod.h"
#include "statement/mAbrEngine.h"

#include <map>
#include <unordered_set>
#include <vector>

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

// The same sums for every resident account of the house that shows VAT, both positions at once, per
// account, position and rate. The residents lead the joins, so the bookings are looked up by
// account, each side of the account once: a payment (ARTOP 11 or 12) counts itself, an allocation
// (ARTOP 0) its parts. Every such account gets at least one row, a row without a position where
// nothing of it counts.
const char* const kIstHausSQL =
    "select KNR, ZPOS, MWST, sum(BETRAG) as BETRAG from (\n"
    "  select w.KNR, iif(b.ARTOP = 0, z.ARTOP, b.ARTOP) as ZPOS, iif(b.ARTOP = 0, z.MWSTOP, b.MWSTOP) as "
    "MWST,\n"
    "  -iif(b.ARTOP = 0, z.BETRAG, b.BETRAG) as BETRAG\n"
    "  from BEWOHNER w left join BUCHUNG b on b.ONRSOLL = w.ONR and b.KSOLL = w.KNR and b.ARTOP in (0, 11, "
    "12)\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  left join BUCHZAHL z on z.BNR = b.BNR and b.ARTOP = 0 and z.ARTOP in (11, 12)\n"
    "  where w.ONR = :IONR and w.BMWSTAUSW = 'J'\n"
    "  union all\n"
    "  select w.KNR, iif(b.ARTOP = 0, z.ARTOP, b.ARTOP), iif(b.ARTOP = 0, z.MWSTOP, b.MWSTOP),\n"
    "  iif(b.ARTOP = 0, z.BETRAG, b.BETRAG)\n"
    "  from BEWOHNER w left join BUCHUNG b on b.ONRHABEN = w.ONR and b.KHABEN = w.KNR and b.ARTOP in (0, 11, "
    "12)\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  left join BUCHZAHL z on z.BNR = b.BNR and b.ARTOP = 0 and z.ARTOP in (11, 12)\n"
    "  where w.ONR = :IONR and w.BMWSTAUSW = 'J'\n"
    ") where coalesce(MWST, 0) <> 19\n"
    "group by KNR, ZPOS, MWST";

const char* const kSollHausSQL =
    "select KNR, ZPOS, MWST, sum(BETRAG) as BETRAG from (\n"
    "  select w.KNR, b.ARTHABEN as ZPOS, b.MWST, b.BETRAG\n"
    "  from BEWOHNER w left join BUCHUNG b on b.ONRSOLL = w.ONR and b.KSOLL = w.KNR and b.ONRHABEN = w.ONR\n"
    "  and b.ARTHABEN in (11, 12) and b.OPNR is not null and b.OPBETRAG is not null\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  where w.ONR = :IONR and w.BMWSTAUSW = 'J'\n"
    "  union all\n"
    "  select w.KNR, b.ARTSOLL, b.MWST, -b.BETRAG\n"
    "  from BEWOHNER w left join BUCHUNG b on b.ONRHABEN = w.ONR and b.KHABEN = w.KNR and b.ONRSOLL = w.ONR\n"
    "  and b.ARTSOLL in (11, 12) and b.OPNR is not null and b.OPBETRAG is not null\n"
    "  and b.WDATUM >= :DTVONWDATUM and b.WDATUM <= :DTBISWDATUM\n"
    "  where w.ONR = :IONR and w.BMWSTAUSW = 'J'\n"
    ") where coalesce(MWST, 0) <> 19\n"
    "group by KNR, ZPOS, MWST";

struct TSatzBetrag {
    Currency rSatz, rBrutto;
};

} // namespace

// The gross sums per rate of the run's accounts: those of the house's residents who show VAT, for
// positions 11 and 12, read with one query at the first call; any other account or position by a
// query of its own.
class TZahlungenNettoUst {
public:
    const std::vector<TSatzBetrag>& Betraege(int iONR, int iKNR, int iZPos, const QDate& dtVon,
                                             const QDate& dtBis, bool bIstVZ) {
        if (!m_bGelesen || iONR != m_iONR || dtVon != m_dtVon || dtBis != m_dtBis || bIstVZ != m_bIstVZ)
            hausLesen(iONR, dtVon, dtBis, bIstVZ);
        if ((iZPos == 11 || iZPos == 12) && m_konten.count(iKNR)) {
            const auto it = m_betraege.find({iKNR, iZPos});
            return it == m_betraege.end() ? m_leer : it->second;
        }
        if (!m_einzeln)
            m_einzeln = std::make_unique<TIBQuery>(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        TIBQuery& q = *m_einzeln;
        q.SetSQLIfChanged(QString::fromLatin1(bIstVZ ? kIstSQL : kSollSQL));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
        q.ParamByName(QStringLiteral("ZPOS")).SetAsInteger(iZPos);
        q.ParamByName(QStringLiteral("DTVONWDATUM")).SetAsDate(dtVon);
        q.ParamByName(QStringLiteral("DTBISWDATUM")).SetAsDate(dtBis);
        q.Open();
        m_zeilen.clear();
        for (; !q.Eof(); q.Next())
            m_zeilen.push_back({q.FieldByName(QStringLiteral("MWST")).AsCurrency(),
                                q.FieldByName(QStringLiteral("BETRAG")).AsCurrency()});
        q.Close();
        return m_zeilen;
    }

private:
    void hausLesen(int iONR, const QDate& dtVon, const QDate& dtBis, bool bIstVZ) {
        m_iONR = iONR;
        m_dtVon = dtVon;
        m_dtBis = dtBis;
        m_bIstVZ = bIstVZ;
        m_bGelesen = true;
        m_konten.clear();
        m_betraege.clear();
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QString::fromLatin1(bIstVZ ? kIstHausSQL : kSollHausSQL));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        q.ParamByName(QStringLiteral("DTVONWDATUM")).SetAsDate(dtVon);
        q.ParamByName(QStringLiteral("DTBISWDATUM")).SetAsDate(dtBis);
        q.Open();
        TField& knr = q.FieldByName(QStringLiteral("KNR"));
        TField& pos = q.FieldByName(QStringLiteral("ZPOS"));
        TField& satz = q.FieldByName(QStringLiteral("MWST"));
        TField& betrag = q.FieldByName(QStringLiteral("BETRAG"));
        for (; !q.Eof(); q.Next()) {
            m_konten.insert(knr.AsInteger());
            if (!pos.IsNull())
                m_betraege[{knr.AsInteger(), pos.AsInteger()}].push_back(
                    {satz.AsCurrency(), betrag.AsCurrency()});
        }
        q.Close();
    }

    bool m_bGelesen = false;
    int m_iONR = 0;
    QDate m_dtVon, m_dtBis;
    bool m_bIstVZ = false;
    std::unordered_set<int> m_konten;
    std::map<std::pair<int, int>, std::vector<TSatzBetrag>> m_betraege; // by account and position
    const std::vector<TSatzBetrag> m_leer;
    std::unique_ptr<TIBQuery> m_einzeln; // prepared once, for the other accounts
    std::vector<TSatzBetrag> m_zeilen;
};

void mZahlungenNettoUst(const AbrLauf_Typ& aLauf, int iZPos) {
    TIBDataSet& m = Main_DM->NKMasterIBDataSet;
    if (!aLauf.Zahlungen) aLauf.Zahlungen = std::make_shared<TZahlungenNettoUst>();
    const std::vector<TSatzBetrag>& betraege = aLauf.Zahlungen->Betraege(
        m.FieldByName(QStringLiteral("ONR")).AsInteger(), m.FieldByName(QStringLiteral("KNR")).AsInteger(),
        iZPos, m.FieldByName(QStringLiteral("ABRVON")).AsDate(),
        m.FieldByName(QStringLiteral("ABRBIS")).AsDate(), aLauf.Optionen.bIstVZ);
    TField& netto = m.FieldByName(QStringLiteral("NEUVZ5"));
    TField& ust = m.FieldByName(QStringLiteral("NEUVZ6"));
    // Per rate: net = gross × 100 / (100 + rate) and VAT = gross − net, each rounded once to cents.
    for (const TSatzBetrag& z : betraege) {
        const TBruch brutto = TBruch::Betrag(z.rBrutto);
        const TBruch satz = TBruch::Betrag(z.rSatz);
        const TBruch netto_ = brutto * TBruch(100) / (TBruch(100) + satz);
        netto.SetAsCurrency(netto.AsCurrency() + Gerundet(netto_));
        ust.SetAsCurrency(ust.AsCurrency() + Gerundet(brutto + netto_ * TBruch(-1)));
    }
}
