// Year-end bookings of the cost accounts and the automatic advance-payment bookings of the residents.

#include "statement/uAbrechnung.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "core/uRunden.h"
#include "platform/db/TTransaktion.h"
#include "statement/uAbrLauf.h"
#include "statement/uAbrechnung_intern.h"

#include <algorithm>
#include <numeric>
#include <optional>

using namespace abr_intern;

double mProzentAusBruttoNetto(Currency rBrutto, Currency rNetto) {
    if (rNetto == Currency()) return 0;
    return endlich((rBrutto.ToDouble() / rNetto.ToDouble() - 1) * 100);
}

namespace {

constexpr int kKostenVon = 40000, kKostenBis = 40036;

// A block with the integer parameters of `zahlen` (house, accounts), then from, to.
void blockBinden(TIBSQL& q, std::initializer_list<int> zahlen, const QDate& dtVon, const QDate& dtBis) {
    int i = 0;
    for (const int z : zahlen)
        q.Param(i++).SetAsInteger(z);
    q.Param(i++).SetAsDate(dtVon);
    q.Param(i).SetAsDate(dtBis);
    q.ExecQuery();
    q.Close();
}

void blockVorbereiten(TIBSQL& q, const char* name, const char* sql) {
    q.SetDatabase(&Main_DM->IBDatabase1);
    q.SetTransaction(&Main_DM->IBTransaction1);
    q.objectName = QString::fromLatin1(name);
    q.ParamCheck = false;
    q.SetSQL(QString::fromLatin1(sql));
}

// The debit-side bookings of the cost accounts iVon..iBis in the period with their allocations and
// household-services rows.
void jahresendLoeschenVorbereiten(TIBSQL& q) {
    blockVorbereiten(
        q, "JahresendLoeschenSQL",
        "execute block (o integer = ?, k1 integer = ?, k2 integer = ?, v date = ?, b date = ?) as\n"
        "declare variable n integer;\n"
        "begin\n"
        "  for select BNR from BUCHUNG where ONRSOLL = :o and KSOLL >= :k1 and KSOLL <= :k2\n"
        "      and DATUM >= :v and DATUM <= :b into :n do\n"
        "  begin\n"
        "    delete from BUCHZAHL where BNR = :n;\n"
        "    delete from HDBUCH where BNR = :n;\n"
        "  end\n"
        "  delete from BUCHUNG where ONRSOLL = :o and KSOLL >= :k1 and KSOLL <= :k2\n"
        "    and DATUM >= :v and DATUM <= :b;\n"
        "end");
}

void jahresendbuchungenLoeschen(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis) {
    TIBSQL q;
    jahresendLoeschenVorbereiten(q);
    blockBinden(q, {K.iONR, kKostenVon, kKostenBis}, dtVon, dtBis);
}

// A cost account of the house: what its year-end booking takes and the rows the step leaves for it.
struct TKostenkonto {
    int iKNR = 0;
    Currency rKosten, rNetto, rLohn;
    QString sBez;
    TSollGruppe soll;
};

std::vector<TKostenkonto> kostenkontenLesen(const TAbrKontext& K, int iInklGew, const QDate& dtBis) {
    std::vector<TKostenkonto> konten;
    TIBQuery q;
    aufHauptverbindung(q, "JahresendKontenQuery");
    q.SetSQL(QStringLiteral("select * from konten where ONR = :iONR and KNR >= 40000 and KNR <= 40036"));
    q.ParamByName(QStringLiteral("iONR")).SetAsInteger(K.iONR);
    for (q.Open(); !q.Eof(); q.Next()) {
        TKostenkonto k;
        k.iKNR = q.FieldByName(QStringLiteral("KNR")).AsInteger();
        k.rKosten = q.FieldByName(QStringLiteral("KWBRUTTOALT")).AsCurrency();
        k.rNetto = q.FieldByName(QStringLiteral("KWBRUTTO")).AsCurrency();
        k.rLohn = q.FieldByName(QStringLiteral("KUST")).AsCurrency();
        k.sBez = q.FieldByName(QStringLiteral("KBEZ")).AsString();
        k.soll.buchungen.push_back(jahresendbuchungsZeile(K, iInklGew, k.iKNR, dtBis, k.rKosten, k.rNetto));
        if (k.rLohn != Currency())
            k.soll.hd.push_back(hdZeile(k.sBez, k.rKosten, k.rLohn).Verweis(QStringLiteral("BNR"), 0));
        konten.push_back(std::move(k));
    }
    return konten;
}

// The year-end bookings of the house's cost accounts: an account whose bookings of the period are
// already the ones it gets stays untouched, any other one has them deleted and written anew.
void jahresendbuchungenSchreiben(const TAbrKontext& K, int iInklGew, const QDate& dtVon, const QDate& dtBis,
                                 const std::vector<TKostenkonto>& konten, const TBuchungsbestand& bestand) {
    const TBuchungsschreiber schreiber;
    TIBSQL loeschen;
    jahresendLoeschenVorbereiten(loeschen);
    QSet<int> mitKonto;
    for (const TKostenkonto& k : konten) {
        mitKonto << k.iKNR;
        if (bestand.Gleich(k.iKNR, k.soll)) continue;
        blockBinden(loeschen, {K.iONR, k.iKNR, k.iKNR}, dtVon, dtBis);
        const int iBNR = mJahresendbuchung(K, iInklGew, k.iKNR, dtBis, k.rKosten, k.rNetto);
        if (k.rLohn != Currency()) mHDBuchSchreiben(iBNR, k.sBez, k.rKosten, k.rLohn);
    }
    // Bookings on cost accounts the house does not have.
    for (const int iKNR : bestand.Konten())
        if (iKNR >= kKostenVon && iKNR <= kKostenBis && !mitKonto.contains(iKNR))
            blockBinden(loeschen, {K.iONR, iKNR, iKNR}, dtVon, dtBis);
}

// The debit-side bookings of an account in the period, each open item with every booking that
// belongs to it (parts, payments, split head), in one statement per account.
void kontoLoeschenVorbereiten(TIBSQL& q) {
    blockVorbereiten(
        q, "KontoBuchungenLoeschenSQL",
        "execute block (o integer = ?, k integer = ?, v date = ?, b date = ?) as\n"
        "declare variable op integer;\n"
        "begin\n"
        "  for select distinct OPNR from BUCHUNG where ONRSOLL = :o and KSOLL = :k\n"
        "      and DATUM >= :v and DATUM <= :b and OPNR is not null into :op do\n"
        "  begin\n"
        "    delete from BUCHUNG where OPNR = :op;\n"
        "    delete from SPLITBUCH where BNR = :op;\n"
        "  end\n"
        "  delete from BUCHUNG where ONRSOLL = :o and KSOLL = :k and DATUM >= :v and DATUM <= :b;\n"
        "end");
}

// False with the database's reason in sGrund when it refuses.
bool kontoBuchungenLoeschen(TIBSQL& q, int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis,
                            QString& sGrund) {
    try {
        blockBinden(q, {iONR, iKNR}, dtVon, dtBis);
        return true;
    } catch (const EDatabaseError& e) {
        q.Close();
        sGrund = mDBFehlerText(e);
        return false;
    }
}

QString loeschFehlerText(int iKNR, const QString& sGrund, bool bVorauszahlungen) {
    if (!bVorauszahlungen)
        return QStringLiteral("Die Buchungen des Kontos %1 im Abrechnungszeitraum konnten nicht "
                              "gelöscht werden; alle Buchungen bleiben, wie sie waren.\r\n")
                   .arg(::mGetKontoStr(iKNR)) +
               sGrund;
    return QStringLiteral("Die bisherigen Buchungen des Kontos %1 im Abrechnungszeitraum "
                          "konnten nicht gelöscht werden.\r\nDie Vorauszahlungen werden "
                          "nicht neu gebucht, damit sie nicht doppelt erscheinen; alle "
                          "Buchungen bleiben, wie sie waren. Bitte prüfen Sie die "
                          "Buchungen des Kontos und öffnen Sie die Abrechnung erneut.\r\n")
               .arg(::mGetKontoStr(iKNR)) +
           sGrund;
}

// The advance payments Z3/Z4 of a resident as the debit position books them. In a house whose costs are
// kept with VAT (INKLGEW 1) a resident who shows VAT outside Austria typed them net: each position is
// booked gross at his rate (net + VAT, rounded once) with that rate in MWST, so that its payment
// carries it too. Any other resident's amounts are booked as typed, without VAT.
struct TVorauszahlung {
    rPosBetraege_Typ aBetraege{};
    Currency rGesamt;
    int iMwstIndex = 0; // the resident's rate number; 0: no VAT
    double rMwst = 0;   // that rate in percent
    bool Leer() const { return aBetraege[3] == Currency() && aBetraege[4] == Currency(); }
};

TVorauszahlung vorauszahlung(const TAbrKontext& K, bool bInklGew, Currency rZ3, Currency rZ4, bool bMwstAusw,
                             int iMwstSatz) {
    TVorauszahlung v;
    const double rSatz = iMwstSatz >= 1 && iMwstSatz <= 8 ? K.Mwst_Saetze[static_cast<size_t>(iMwstSatz)] : 0;
    if (bInklGew && bMwstAusw && K.Land != TLand::Oesterreich && rSatz != 0) {
        v.iMwstIndex = iMwstSatz;
        v.rMwst = rSatz * 100.0;
        rZ3 = Gerundet(rZ3 * mBruttoFaktor(rSatz));
        rZ4 = Gerundet(rZ4 * mBruttoFaktor(rSatz));
    }
    v.aBetraege[3] = rZ3;
    v.aBetraege[4] = rZ4;
    v.rGesamt = rZ3 + rZ4;
    return v;
}

// What vorauszahlungenSchreiben leaves for a resident account, told beforehand: the parts of the debit
// position (mSollstellungBuchen), the payment that settles its open item (mOffenePostenAusgleichen on
// the row of OFFENE_SOLLSTELLUNGEN_DIREKT, the split's parts as mSplitLesen reads them) and the kinds
// the insert trigger of BUCHUNG gives the columns left empty.
class TVorauszahlungsSoll {
public:
    TVorauszahlungsSoll(const TAbrKontext& K, int iLEVBankNr, const QDate& dtBis)
        : K(K), m_iLEV(iLEVBankNr), m_dtBis(dtBis) {}
    // False when the rows cannot be told beforehand (they are then written anew).
    bool Gruppe(int iKNR, const TVorauszahlung& v, TSollGruppe& g);

private:
    static qint64 schluessel(int iONR, int iKNR) { return (qint64(iONR) << 32) | quint32(iKNR); }
    void laden();
    // KONTEN.KKLASSE of the house's row; none for a missing row or NULL.
    std::optional<int> klasse(int iONR, int iKNR) const {
        const auto it = m_klassen.constFind(schluessel(iONR, iKNR));
        return it == m_klassen.constEnd() ? std::nullopt : *it;
    }
    // The kind the trigger takes: the account's class in the house, else in house 0.
    std::optional<int> triggerKlasse(int iONR, int iKNR) const {
        const std::optional<int> k = klasse(iONR, iKNR);
        return k ? k : klasse(0, iKNR);
    }
    void triggerArten(TSollZeile& z) const;
    // ARTOP of the open item of account iKNR owed on advance-payment account iKNROP.
    int artOP(int iKNR, int iKNROP);

    const TAbrKontext& K;
    int m_iLEV;
    QDate m_dtBis;
    bool m_bGeladen = false;
    int m_iBankKNR = 0;
    QHash<qint64, std::optional<int>> m_klassen;
    QHash<qint64, int> m_artOP;
};

int zahl(const TSollZeile& z, const char* sSpalte) {
    for (const auto& [s, w] : z.werte)
        if (s == QLatin1String(sSpalte)) return static_cast<int>(std::get<int64_t>(w));
    return 0;
}

void TVorauszahlungsSoll::laden() {
    if (m_bGeladen) return;
    m_bGeladen = true;
    TIBQuery q;
    aufHauptverbindung(q, "VZSollKlassenQuery");
    q.SetSQL(QStringLiteral("select ONR, KNR, KKLASSE from KONTEN where ONR = :IONR or ONR = 0"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(K.iONR);
    for (q.Open(); !q.Eof(); q.Next())
        m_klassen.insert(schluessel(q.Fields(0).AsInteger(), q.Fields(1).AsInteger()),
                         q.Fields(2).IsNull() ? std::nullopt : std::optional<int>(q.Fields(2).AsInteger()));
    m_iBankKNR = objektBankKNR(K.iONR, m_iLEV);
}

void TVorauszahlungsSoll::triggerArten(TSollZeile& z) const {
    if (const auto k = triggerKlasse(zahl(z, "ONRSOLL"), zahl(z, "KSOLL")))
        z(QStringLiteral("ARTSOLL"), int64_t{*k});
    if (const auto k = triggerKlasse(zahl(z, "ONRHABEN"), zahl(z, "KHABEN")))
        z(QStringLiteral("ARTHABEN"), int64_t{*k});
}

int TVorauszahlungsSoll::artOP(int iKNR, int iKNROP) {
    // VZ_ART tells residents from owners by the account number alone.
    const qint64 key = schluessel(iKNR < 200000 ? 0 : 1, iKNROP);
    const auto it = m_artOP.constFind(key);
    if (it != m_artOP.constEnd()) return *it;
    TIBQuery q;
    aufHauptverbindung(q, "VZSollArtQuery");
    q.SetSQL(
        QStringLiteral("select coalesce((select VZPOS from VZ_ART(:IONR, :IKNR, :IKNROP)), (select KKLASSE "
                       "from KONTEN where ONR = :IONR and KNR = :IKNROP), 0) from RDB$DATABASE"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(K.iONR);
    q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
    q.ParamByName(QStringLiteral("IKNROP")).SetAsInteger(iKNROP);
    q.Open();
    const int iArt = q.Fields(0).AsInteger();
    m_artOP.insert(key, iArt);
    return iArt;
}

bool TVorauszahlungsSoll::Gruppe(int iKNR, const TVorauszahlung& v, TSollGruppe& g) {
    // Without a direct-debit bank the debit position asks the resident's VAT and bank.
    if (m_iLEV == -1) return false;
    laden();
    const VZArten_Typ& a = K.BewVZArten;
    const QString sText = QStringLiteral("Zahlung");
    const rPosBetraege_Typ& aBetraege = v.aBetraege;
    const Currency rGesamt = v.rGesamt;
    int n = 0;
    for (int p = 1; p <= 48; ++p)
        if (aBetraege[p] != Currency()) ++n;
    const bool bSplit = n >= 2;

    // The parts; the first one is the split head or the single booking.
    std::vector<int> pos;
    std::vector<Currency> offen;
    for (int p = 1; p <= 48; ++p) {
        if (!a.bSoll[p] || aBetraege[p] == Currency()) continue;
        TSollZeile t = sollstellungsteilZeile(K, K.iONR, iKNR, a.KNR[p], m_dtBis, aBetraege[p], v.rMwst,
                                              sText, m_iLEV, QStringLiteral("N"));
        triggerArten(t);
        if (bSplit)
            t.Verweis(QStringLiteral("SPLITNR"), 0).Verweis(QStringLiteral("OPNR"), 0);
        else
            t.Verweis(QStringLiteral("OPNR"), static_cast<int>(g.buchungen.size()));
        g.buchungen.push_back(std::move(t));
        pos.push_back(p);
        offen.push_back(aBetraege[p]);
    }
    if (pos.empty()) return true;
    Currency rSplitOffen = rGesamt;

    // The open item: the split as a whole or the single booking, when something is open.
    const Currency rOffen = bSplit ? rGesamt : aBetraege[pos[0]];
    if (rOffen != Currency()) {
        const int iKNROP = a.KNR[pos[0]];
        const int iKKlasse = triggerKlasse(K.iONR, iKNR).value_or(0);
        OPZuordnung_Typ z;
        z.iObjekt = K.iONR;
        z.Seiten(rOffen < Currency(), iKNR, iKKlasse, m_iBankKNR, m_iLEV);
        z.dtWDatum = m_dtBis;
        const bool bPlus = z.iKlasseSoll == 71 || (z.iKlasseHaben >= 60 && z.iKlasseHaben <= 64);
        const Currency rAbzug = bPlus ? rGesamt : -rGesamt;
        const int iZahlung = static_cast<int>(g.buchungen.size());
        TSollZeile zahlung =
            bSplit ? zahlungsZeile(K, z, m_dtBis, rGesamt, 0, 0, 0, 0, 0, QStringLiteral("N"), -1, sText)
                   : zahlungsZeile(K, z, m_dtBis, rGesamt, 0, artOP(iKNR, iKNROP), iKNROP, v.rMwst, 0,
                                   QStringLiteral("N"), -1, sText);
        triggerArten(zahlung);
        zahlung.Verweis(QStringLiteral("OPNR"), 0);
        g.buchungen.push_back(std::move(zahlung));
        if (!bSplit) {
            offen[0] = offen[0] - rAbzug;
        } else {
            rSplitOffen = rSplitOffen - rAbzug;
            // The parts by slot, read in the order of KHABEN.
            std::vector<size_t> folge(pos.size());
            std::iota(folge.begin(), folge.end(), size_t{0});
            std::sort(folge.begin(), folge.end(),
                      [&](size_t x, size_t y) { return a.KNR[pos[x]] < a.KNR[pos[y]]; });
            for (size_t i = 1; i < folge.size(); ++i)
                if (a.KNR[pos[folge[i]]] == a.KNR[pos[folge[i - 1]]]) return false;
            struct TPlatz {
                Currency rBetrag;
                size_t iTeil = 0;
                int iKNR = 0, iArt = 0;
            };
            std::array<TPlatz, 49> plaetze{};
            int iSlot = 0;
            const int iArtSoll = triggerKlasse(K.iONR, iKNR).value_or(0);
            for (const size_t i : folge) {
                int iKonto = iKNR, iArt = iArtSoll;
                if (iArtSoll >= 60 && iArtSoll <= 64) {
                    iKonto = a.KNR[pos[i]];
                    iArt = triggerKlasse(K.iONR, iKonto).value_or(0);
                    iSlot = ::mGetPos(iKonto);
                } else {
                    ++iSlot;
                }
                if (iSlot < 1 || iSlot > 48) continue;
                plaetze[static_cast<size_t>(iSlot)] = {aBetraege[pos[i]], i, iKonto, iArt};
            }
            for (int p = 1; p <= 48; ++p) {
                const TPlatz& t = plaetze[static_cast<size_t>(p)];
                if (t.rBetrag == Currency()) continue;
                g.zuordnungen.push_back(
                    TSollZeile()(QStringLiteral("KNR"), int64_t{t.iKNR})(QStringLiteral("BETRAG"), t.rBetrag)(
                        QStringLiteral("ARTOP"), int64_t{t.iArt})(QStringLiteral("MWSTOP"), v.rMwst)
                        .Verweis(QStringLiteral("BNR"), iZahlung)
                        .Verweis(QStringLiteral("OPNR"), static_cast<int>(t.iTeil)));
                offen[t.iTeil] = offen[t.iTeil] - t.rBetrag;
            }
        }
    }
    for (size_t i = 0; i < pos.size(); ++i)
        g.buchungen[i](QStringLiteral("OPBETRAG"), offen[i]);
    // A split's rest is cleared.
    if (bSplit)
        g.splits.push_back(
            TSollZeile()(QStringLiteral("BETRAG"), rGesamt)(QStringLiteral("OPBETRAG"), Currency())
                .Verweis(QStringLiteral("BNR"), 0));
    return true;
}

// The listed residents' advance payments as they are booked and the rows the step leaves for each
// (none when they cannot be told beforehand).
struct TVorauszahlungen {
    QHash<int, TVorauszahlung> vz;
    QHash<int, TSollGruppe> soll;
};

TVorauszahlungen vorauszahlungenPlanen(const TAbrKontext& K, const QList<int>& iKNRList, int iLEVBankNr,
                                       const QDate& dtBis) {
    TVorauszahlungen plan;
    if (iKNRList.isEmpty()) return plan;
    // The house's VAT switch and the residents' advance payments Z3/Z4 and VAT of every account at once.
    {
        TIBQuery q;
        aufHauptverbindung(q, "VorauszahlungenQuery");
        q.SetSQL(QStringLiteral(
            "select b.KNR, b.Z3, b.Z4, b.BMWSTAUSW, b.BMWSTSATZ, o.INKLGEW from BEWOHNER b join OBJEKTE o on "
            "o.ONR = b.ONR where b.ONR = :IONR"));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(K.iONR);
        for (q.Open(); !q.Eof(); q.Next())
            plan.vz.insert(q.Fields(0).AsInteger(),
                           vorauszahlung(K, q.Fields(5).AsInteger() == 1, q.Fields(1).AsCurrency(),
                                         q.Fields(2).AsCurrency(),
                                         q.Fields(3).AsString() == QLatin1String("J"),
                                         q.Fields(4).AsInteger()));
    }
    TVorauszahlungsSoll vorhersage(K, iLEVBankNr, dtBis);
    for (const int iKNR : iKNRList) {
        TSollGruppe g;
        if (vorhersage.Gruppe(iKNR, plan.vz.value(iKNR), g)) plan.soll.insert(iKNR, std::move(g));
    }
    return plan;
}

// What the bookings of the period come to per account, for the accounts whose rows are told.
QHash<int, int> erwarteteBuchungen(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis,
                                   const std::vector<TKostenkonto>* kosten, const TVorauszahlungen* vz) {
    QHash<int, int> n;
    if (kosten)
        for (const TKostenkonto& k : *kosten)
            n.insert(k.iKNR, TBuchungsbestand::Debitseite(k.soll, K.iONR, k.iKNR, dtVon, dtBis));
    if (vz)
        for (auto it = vz->soll.cbegin(); it != vz->soll.cend(); ++it)
            n.insert(it.key(), TBuchungsbestand::Debitseite(it.value(), K.iONR, it.key(), dtVon, dtBis));
    return n;
}

// The advance-payment bookings of the listed residents: an account whose bookings of the period are
// already the ones it gets stays untouched, any other one has them deleted and written anew.
bool vorauszahlungenSchreiben(const TAbrKontext& K, const QList<int>& iKNRList, int iLEVBankNr,
                              const QDate& dtVon, const QDate& dtBis, const TVorauszahlungen& plan,
                              const TBuchungsbestand& bestand) {
    const TBuchungsschreiber schreiber;
    TIBQuery op;
    aufHauptverbindung(op, "OffeneSollstellungenQuery");
    op.SetSQL(QStringLiteral("select * from OFFENE_SOLLSTELLUNGEN_DIREKT (:IBNR)"));
    TIBSQL loeschen;
    kontoLoeschenVorbereiten(loeschen);
    TIBQuery sb;
    aufHauptverbindung(sb, "SplitRestQuery");
    sb.SetSQL(QStringLiteral("select opbetrag from splitbuch where bnr=:bnr"));
    TIBSQL upd(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    upd.objectName = QStringLiteral("SplitRestSQL");
    upd.SetSQL(QStringLiteral("update splitbuch set opbetrag=0 where bnr=:bnr"));
    int iBankKNR = 0; // looked up with the first payment

    for (const int iKNR : iKNRList) {
        const TVorauszahlung v = plan.vz.value(iKNR);
        const auto soll = plan.soll.constFind(iKNR);
        if (soll != plan.soll.cend() && bestand.Gleich(iKNR, *soll)) continue;
        QString sGrund;
        if (!kontoBuchungenLoeschen(loeschen, K.iONR, iKNR, dtVon, dtBis, sGrund)) {
            // Writing the advance payments again would book them twice beside the old ones.
            K.Meldungen.mFehler(loeschFehlerText(iKNR, sGrund, true));
            return false;
        }
        if (v.Leer()) continue;

        const int iBNR = mSollstellungBuchen(
            K, K.iONR, iKNR, v.iMwstIndex ? QStringLiteral("J") : QStringLiteral("N"), dtBis, v.iMwstIndex,
            v.rGesamt, QStringLiteral("N"), QStringLiteral("Zahlung"), iLEVBankNr, K.BewVZArten, v.aBetraege);
        if (iBNR != 0) {
            op.Close();
            op.ParamByName(QStringLiteral("IBNR")).SetAsInteger(iBNR);
            op.Open();
            mSplitLesen(iBNR, OPPositionen);
            op.First();
            mOffenePostenAusgleichen(K, op, iLEVBankNr, iBankKNR, dtBis, v.rGesamt, QStringLiteral("Zahlung"),
                                     2);
            op.Close();
        }

        sb.Close();
        sb.ParamByName(QStringLiteral("bnr")).SetAsInteger(iBNR);
        sb.Open();
        const bool bRest =
            !sb.IsEmpty() && sb.FieldByName(QStringLiteral("OPBETRAG")).AsCurrency() != Currency();
        sb.Close();
        if (bRest) {
            upd.Close();
            upd.ParamByName(QStringLiteral("bnr")).SetAsInteger(iBNR);
            upd.ExecQuery();
            upd.Close();
        }
    }
    return true;
}

} // namespace

void mJahresendbuchungenLoeschen(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis) {
    // One unit on the main transaction: committed when it ends, taken back whole when it fails.
    TTransaktion schritt(Main_DM->IBTransaction1);
    jahresendbuchungenLoeschen(K, dtVon, dtBis);
    schritt.Commit();
}

TSollZeile abr_intern::jahresendbuchungsZeile(const TAbrKontext& K, int iInklGew, int iKNR,
                                              const QDate& dtDatum, Currency rKosten, Currency rNetto) {
    TSollZeile z;
    z(QStringLiteral("ONRSOLL"), int64_t{K.iONR})(QStringLiteral("ONRHABEN"), int64_t{K.iONR})(
        QStringLiteral("KSOLL"), int64_t{iKNR})(QStringLiteral("KHABEN"), int64_t{K.iKNR})(
        QStringLiteral("DATUM"), dtDatum)(QStringLiteral("WDATUM"), dtDatum)(QStringLiteral("BETRAG"),
                                                                             rKosten);
    if (iInklGew == 0)
        z(QStringLiteral("MWST"), 0.0);
    else if (iInklGew == 1)
        z(QStringLiteral("MWST"), mProzentAusBruttoNetto(rKosten, rNetto));
    z(QStringLiteral("NICHTUMLEGEN"), QStringLiteral("N"));
    // The credit side is the house's bank account; its bank number goes with it.
    if (K.iAktBank > 0) z(QStringLiteral("BANKNRHABEN"), int64_t{K.iAktBank});
    z(QStringLiteral("TEXT"), QStringLiteral("Jahresendbuchung"))(QStringLiteral("ARTSOLL"), int64_t{1})(
        QStringLiteral("ARTHABEN"),
        int64_t{20})(QStringLiteral("GN"), int64_t{0})(QStringLiteral("VERWALTER_ID"), int64_t{K.iAktVerw});
    return z;
}

int mJahresendbuchung(const TAbrKontext& K, int iInklGew, int iKNR, const QDate& dtDatum, Currency rKosten,
                      Currency rNetto) {
    const TBuchungsschreiber schreiber;
    TIBDataSet& ds = DM_2->BuchIBDataSet;
    try {
        ds.Append();
        const int iBNR = Main_DM->mGetGenValue(QStringLiteral("BUCHUNG_BNR_GEN"), 1);
        ds.FieldByName(QStringLiteral("BNR")).SetAsInteger(iBNR);
        jahresendbuchungsZeile(K, iInklGew, iKNR, dtDatum, rKosten, rNetto).Setzen(ds);
        ds.Post();
        return iBNR;
    } catch (...) {
        if (ds.State() == TDataSetState::Insert) ds.Cancel();
        throw;
    }
}

bool mJahresendbuchungenErstellen(const TAbrKontext& K, int iInklGew, const QDate& dtVon,
                                  const QDate& dtBis) {
    if (!periodeGueltig(dtVon, dtBis)) {
        meldeUngueltigePeriode(K.Meldungen);
        return false;
    }
    TTransaktion schritt(Main_DM->IBTransaction1);
    const std::vector<TKostenkonto> konten = kostenkontenLesen(K, iInklGew, dtBis);
    const TBuchungsbestand bestand(K.iONR, dtVon, dtBis, true, {},
                                   erwarteteBuchungen(K, dtVon, dtBis, &konten, nullptr));
    jahresendbuchungenSchreiben(K, iInklGew, dtVon, dtBis, konten, bestand);
    schritt.Commit();
    return true;
}

bool mKontoBuchungenLoeschen(const TAbrKontext& K, int iKNR, const QDate& dtVon, const QDate& dtBis) {
    TTransaktion schritt(Main_DM->IBTransaction1);
    TIBSQL q;
    kontoLoeschenVorbereiten(q);
    QString sGrund;
    if (!kontoBuchungenLoeschen(q, K.iONR, iKNR, dtVon, dtBis, sGrund)) {
        K.Meldungen.mFehler(loeschFehlerText(iKNR, sGrund, false));
        return false;
    }
    schritt.Commit();
    return true;
}

bool mVorauszahlungenBuchen(const TAbrKontext& K, const QList<int>& iKNRList, int iLEVBankNr,
                            const QDate& dtVon, const QDate& dtBis) {
    if (!periodeGueltig(dtVon, dtBis)) {
        meldeUngueltigePeriode(K.Meldungen);
        return false;
    }
    TTransaktion schritt(Main_DM->IBTransaction1);
    const TVorauszahlungen plan = vorauszahlungenPlanen(K, iKNRList, iLEVBankNr, dtBis);
    const TBuchungsbestand bestand(K.iONR, dtVon, dtBis, false, iKNRList,
                                   erwarteteBuchungen(K, dtVon, dtBis, nullptr, &plan));
    if (!vorauszahlungenSchreiben(K, iKNRList, iLEVBankNr, dtVon, dtBis, plan, bestand)) return false;
    schritt.Commit();
    return true;
}

bool mAbrBuchungenErstellen(const TAbrKontext& K, int iInklGew, const QList<int>& iKNRList, int iLEVBankNr,
                            const QDate& dtVon, const QDate& dtBis) {
    if (!periodeGueltig(dtVon, dtBis)) {
        meldeUngueltigePeriode(K.Meldungen);
        return false;
    }
    TTransaktion schritt(Main_DM->IBTransaction1);
    const std::vector<TKostenkonto> konten = kostenkontenLesen(K, iInklGew, dtBis);
    const TVorauszahlungen plan = vorauszahlungenPlanen(K, iKNRList, iLEVBankNr, dtBis);
    const TBuchungsbestand bestand(K.iONR, dtVon, dtBis, true, iKNRList,
                                   erwarteteBuchungen(K, dtVon, dtBis, &konten, &plan));
    jahresendbuchungenSchreiben(K, iInklGew, dtVon, dtBis, konten, bestand);
    if (!vorauszahlungenSchreiben(K, iKNRList, iLEVBankNr, dtVon, dtBis, plan, bestand)) return false;
    schritt.Commit();
    return true;
}
