// The fill run: run values, the resident pass over the statement accounts, the cost-account amounts
// and house totals, and the raw values of the point key.

#include "statement/uAbrFuellen.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ShutdownSignals.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrZeilen.h"
#include "statement/uAbrZeilen_Eigentuemer.h"
#include "statement/uAbrechnung.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Days from dtVon to dtBis, both ends counted.
int tage(const QDate& dtVon, const QDate& dtBis) {
    return static_cast<int>(dtVon.daysTo(dtBis)) + 1;
}

// Key slots of the cost account in hand that get a cost line (see mKostenkontoUmlegen).
int zeilenSlots(const TAbrKontext& K, TDataSet& k, bool bBewohner) {
    int iSchl1 = k.FieldByName(QStringLiteral("KUSCHLNR1")).AsInteger();
    const int iSollInNK = k.FieldByName(QStringLiteral("SOLL_IN_NK")).AsInteger();
    if (K.ObjektArt == TObjektArt::Sondereigentum && bBewohner && iSollInNK >= 1) iSchl1 = iSollInNK;
    int n = 0;
    if (k.FieldByName(QStringLiteral("KUSCHLPROZ1")).AsInteger() > 0 && AbrEngine->misKUSchlNrValid(iSchl1))
        ++n;
    if (k.FieldByName(QStringLiteral("KUSCHLPROZ2")).AsInteger() > 0 &&
        AbrEngine->misKUSchlNrValid(k.FieldByName(QStringLiteral("KUSCHLNR2")).AsInteger()))
        ++n;
    return n;
}

// The result datasets during the pass. Their rows are stored as posted (no defaults or rules of the
// database fill them in), so no posted row is read back. The cost lines of a house run to tens of
// thousands: they are written, not buffered, and their dataset is closed afterwards (the lines are
// read from the table).
class Ergebnisschreiben {
public:
    Ergebnisschreiben(std::initializer_list<TIBDataSet*> ds, TIBDataSet& zeilen) : m_zeilen(zeilen) {
        for (TIBDataSet* d : ds) {
            m_ds.push_back({d, d->RefreshSQL});
            d->RefreshSQL.clear();
        }
        m_zeilen.UniDirectional = true;
    }
    ~Ergebnisschreiben() {
        for (auto& [d, sql] : m_ds)
            d->RefreshSQL = sql;
        m_zeilen.UniDirectional = false;
        m_zeilen.Close();
    }
    Ergebnisschreiben(const Ergebnisschreiben&) = delete;
    Ergebnisschreiben& operator=(const Ergebnisschreiben&) = delete;

private:
    std::vector<std::pair<TIBDataSet*, QString>> m_ds;
    TIBDataSet& m_zeilen;
};

// During the pass the posted cost lines are written over the earlier lines of fruehere: a line takes
// its account's next earlier number. A line equal in every column to the earlier row of its number
// is not written at all (the earlier rows are read when a line of their account is posted, those of
// many accounts at a time; texts compare exactly, trailing blanks included); any other is written
// with "update or insert" over every column, so the row ends up as an inserted one would. Matching
// the house too keeps a new number that another house's line holds an error, as with the plain
// insert.
class Zeilenersatz {
public:
    Zeilenersatz(TIBDataSet& zeilen, TFruehereZeilen& fruehere)
        : m_zeilen(zeilen), m_insert(zeilen.ErzeugteInsertSQL()), m_vorPost(zeilen.BeforePost),
          m_fruehere(fruehere) {
        // The columns of the generated insert ("insert into T (A, B) values (:A, :B)").
        const qsizetype a = m_insert.indexOf(QLatin1Char('(')), b = m_insert.indexOf(QLatin1Char(')'));
        const QStringList spalten = m_insert.mid(a + 1, b - a - 1).split(QLatin1Char(','));
        for (const QString& sp : spalten)
            m_iFeld.push_back(m_zeilen.FieldByName(sp.trimmed()).Index());
        m_zeilen.InsertSQL = QStringLiteral("update or ") + m_insert + QStringLiteral(" matching (NR, ONR)");
        TField& knr = m_zeilen.FieldByName(QStringLiteral("KNR"));
        TField& nr = m_zeilen.FieldByName(QStringLiteral("NR"));
        m_iKnr = knr.Index();
        m_iNr = nr.Index();
        const auto spalte = [this](int iFeld) {
            return static_cast<int>(std::find(m_iFeld.begin(), m_iFeld.end(), iFeld) - m_iFeld.begin());
        };
        m_fruehere.Spalten(m_insert.mid(12, a - 12).trimmed(), spalten.join(QLatin1Char(',')), spalte(m_iNr),
                           spalte(m_iKnr));
        m_zeilen.BeforePost = [this, &knr, &nr](TDataSet& ds) {
            if (ds.State() != TDataSetState::Insert) return;
            const std::optional<int> n = m_fruehere.Nimm(knr.AsInteger());
            if (n) nr.SetAsInteger(*n);
            m_bFrueher = n.has_value();
        };
        m_zeilen.Gespeichert = [this](const TDataSet::Row& row) {
            return m_bFrueher && gleichWieFrueher(row);
        };
    }
    ~Zeilenersatz() {
        m_zeilen.BeforePost = m_vorPost;
        m_zeilen.InsertSQL = m_insert;
        m_zeilen.Gespeichert = nullptr;
    }
    Zeilenersatz(const Zeilenersatz&) = delete;
    Zeilenersatz& operator=(const Zeilenersatz&) = delete;

private:
    // True when the earlier row of the line's number holds the line's value in every column.
    bool gleichWieFrueher(const TDataSet::Row& row) {
        const std::vector<TValue>* alt = m_fruehere.Zeile(row[static_cast<size_t>(m_iNr)].AsInteger());
        if (!alt) return false;
        bool bGleich = true;
        for (size_t k = 0; k < m_iFeld.size() && bGleich; ++k) {
            const TValue& neu = row[static_cast<size_t>(m_iFeld[k])];
            const TValue& a = (*alt)[k];
            bGleich = neu.IsNull() == a.IsNull() && (neu.IsNull() || TValue::Compare(neu, a) == 0);
        }
        m_fruehere.Verglichen(bGleich);
        return bGleich;
    }

    TIBDataSet& m_zeilen;
    const QString m_insert;
    const TDataSet::Event m_vorPost;
    TFruehereZeilen& m_fruehere;
    std::vector<int> m_iFeld; // the dataset's fields of the insert's columns, in their order
    int m_iKnr = -1, m_iNr = -1;
    bool m_bFrueher = false; // the line being posted took an earlier number
};

QString bewohnerSQL() {
    return QStringLiteral(
               "select k.ONR, k.KNR, k.MAWAGNIS, k.KBEZ, k.KNRSTR, k.KKLASSE, k.IHRABRVON, k.IHRABRBIS,\n"
               "b.BMWSTAUSW as MWSTAUSW, b.BMWSTSATZ as MWSTSATZ, b.Z1, b.Z2, b.Z3, b.Z4, b.Z5, b.Z6, b.Z7, "
               "b.Z8,\n"
               "b.STAFFEL, b.MIETE1, b.MIETE2, b.MIETE3, b.MIETE4, b.MIETE5, b.MIETE6, b.MIETE7, b.MIETE8, "
               "b.MIETE9,\n"
               "b.MIETE10, b.MIETDATUM1, b.MIETDATUM2, b.MIETDATUM3, b.MIETDATUM4, b.MIETDATUM5, "
               "b.MIETDATUM6,\n"
               "b.MIETDATUM7, b.MIETDATUM8, b.MIETDATUM9, b.MIETDATUM10, b.BEWSTATUS, "
               "a.KOMMUNIKATIONSKANAL,\n"
               "a.BFIRMA as Firma, a.BFIRMANAME as FirmaName, a.ADR_NR_POSTANSCHRIFT, a.POSTANSCHRIFT_ART,\n"
               "a.BNAME as Name, a.BNAME2 as Name2, a.BANREDE as Anrede, a.BANREDE2 as Anrede2, a.BVNAME as "
               "VName,\n"
               "a.BVNAME2 as VName2, a.BSTR as Str, a.BPLZORT as PLZOrt, a.BBRIEFAN as BriefAn,\n"
               "a.BBRIEFAN2 as BriefAn2, a.BBRIEFANREDE_BK as AnredeBK, a.BTITEL as Titel, a.BTITEL2 as "
               "Titel2,\n"
               "a.BZUSATZ as Zusatz, a.BZUSATZ2 as Zusatz2, a.BEMAIL as EMAIL, a.BFAX as FAX, a.EMAIL_JA,\n"
               "a.BLAND as LAND, a.ABRMIETERNR as ABRMNR, w.EBEZ, w.ART, w.ENR\n"
               "from KONTEN k, BEWOHNER b, BEWADR a, WOHNUNG w\n"
               "where b.BEWNR = a.BEWNR and k.ONR = b.ONR and k.KNR = b.KNR and k.ONR = w.ONR and k.ENR = "
               "w.ENR\n"
               "and k.ONR = :IONR and k.KABRECHNEN = 2 and ") +
           SqlBewohnerKonto(QStringLiteral("k.KNR")) + QStringLiteral("\norder by k.ONR, k.KNR");
}

const char* const kEigentuemerSQL =
    "select e.EIGNR, e.KNR, e.BANKID, e.EZBEGINN, e.EZENDE, e.RECHNR, e.RECHNRSTR, e.USTID,\n"
    "e.STEUERNUMMER, e.FINANZAMT, a.ETITEL, a.EVNAME, a.ENAME, a.ETITEL2, a.EVNAME2, a.ENAME2,\n"
    "a.EZUSATZ, a.EZUSATZ2, a.ESTR, a.EPLZORT, a.ETEL1, a.EFAX, a.ELAND,\n"
    "a.ADR_NR_POSTANSCHRIFT, a.EFIRMA, a.EFIRMANAME, g.BANK as EBANK, g.BLZ as EBLZ,\n"
    "g.KONTO as EKONTO, g.BIC as EBIC, g.IBAN as EIBAN, g.KONTOINH as EKONTOINH\n"
    "from EIGENTUEMER e join EIGADR a on a.EIGNR = e.EIGNR\n"
    "left join EIGBANKEN g on g.EIGNR = e.EIGNR and g.ID = e.BANKID\n"
    "where e.ONR = :IONR and e.ENR = :IENR\n"
    "order by e.KNR";

// The owner accounts of the run, with the column names of the resident query where there is a
// counterpart (no BEWSTATUS: the address block tells an owner row by it).
QString eigentuemerKontenSQL(const QString& sOrder) {
    return QStringLiteral(
               "select k.ONR, k.KNR, k.MAWAGNIS, k.KBEZ, k.KNRSTR, k.KKLASSE, k.IHRABRVON, k.IHRABRBIS,\n"
               "e.EMWSTAUSW as MWSTAUSW, e.EMWSTSATZ as MWSTSATZ, e.Z1, e.Z2, e.Z3, e.Z4, e.Z5, e.Z6, e.Z7, "
               "e.Z8,\n"
               "e.EZBEGINN, e.EZENDE, e.EIGNR, e.RECHNR, e.RECHNRSTR,\n"
               "a.EFIRMA as Firma, a.EFIRMANAME as FirmaName, a.ADR_NR_POSTANSCHRIFT, a.ENAME as Name,\n"
               "a.ENAME2 as Name2, a.EANREDE as Anrede, a.EANREDE2 as Anrede2, a.EVNAME as VName,\n"
               "a.EVNAME2 as VName2, a.ESTR as Str, a.EPLZORT as PLZOrt, a.EBRIEFAN as BriefAn, a.ETITEL as "
               "Titel,\n"
               "a.ETITEL2 as Titel2, a.EZUSATZ as Zusatz, a.EZUSATZ2 as Zusatz2, a.EEMAIL as EMAIL, a.EFAX "
               "as FAX,\n"
               "a.ELAND as LAND, w.EBEZ, w.ART, w.ENR\n"
               "from KONTEN k join EIGENTUEMER e on e.ONR = k.ONR and e.KNR = k.KNR\n"
               "join WOHNUNG w on w.ONR = k.ONR and w.ENR = k.ENR\n"
               "left join EIGADR a on a.EIGNR = e.EIGNR\n"
               "where k.ONR = :IONR and k.KABRECHNEN = 2 and ") +
           SqlEigentuemerKonto(QStringLiteral("k.KNR")) + QStringLiteral("\norder by ") + sOrder;
}

// Advances the statement number: 4 is left out.
void naechsteNr(AbrLauf_Typ& aLauf) {
    if (++aLauf.iAbrNr == 4) ++aLauf.iAbrNr;
}

} // namespace

// ---- shares and keys -------------------------------------------------------------------------------

bool mNurAnteilSchluessel(const TAbrKontext& K, TDataSet& k) {
    auto anteilSchluessel = [&K](int i) {
        return AbrEngine->misKUSchlNrValid(i) && IstAnteilSchluessel((*K.USchlList)[i].SArt);
    };
    const int iProz1 = k.FieldByName(QStringLiteral("KUSCHLPROZ1")).AsInteger();
    const int iProz2 = k.FieldByName(QStringLiteral("KUSCHLPROZ2")).AsInteger();
    const int iSchl1 = k.FieldByName(QStringLiteral("KUSCHLNR1")).AsInteger();
    const int iSchl2 = k.FieldByName(QStringLiteral("KUSCHLNR2")).AsInteger();
    // Every key with a positive percentage must be a share key; an account without a first
    // percentage is judged by its second key alone.
    if (iProz1 > 0) return anteilSchluessel(iSchl1) && (iProz2 <= 0 || anteilSchluessel(iSchl2));
    return iProz2 > 0 && anteilSchluessel(iSchl2);
}

std::unordered_map<int, TKontoAnteile> mKontoAnteileLesen(const TAbrKontext& K, bool bWipl, int iSchlVon,
                                                          int iSchlBis) {
    std::unordered_map<int, TKontoAnteile> anteile;
    // Only the columns read.
    const QString sHeizk = bWipl ? QStringLiteral("WIPLHEIZK") : QStringLiteral("HEIZK");
    QString sSpalten = QStringLiteral("KNR, ") + sHeizk;
    for (int k = iSchlVon; k <= iSchlBis; ++k)
        sSpalten += QStringLiteral(", S%1").arg(k);
    TIBQuery ant(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    ant.SetSQL(QStringLiteral("select %1 from abranteile where ONR=:IONR").arg(sSpalten));
    ant.ParamByName(QStringLiteral("IONR")).SetAsInteger(K.iONR);
    ant.Open();
    std::array<TField*, 100> spalten{};
    for (int k = iSchlVon; k <= iSchlBis; ++k)
        spalten[k] = &ant.FieldByName(QStringLiteral("S%1").arg(k));
    TField& heizk = ant.FieldByName(sHeizk);
    TField& knr = ant.FieldByName(QStringLiteral("KNR"));
    for (; !ant.Eof(); ant.Next()) {
        // The first row of an account counts, as a select of the account's row reads it.
        auto [it, neu] = anteile.try_emplace(knr.AsInteger());
        if (!neu) continue;
        for (int k = iSchlVon; k <= iSchlBis; ++k)
            it->second.s[k] = spalten[k]->AsFloat();
        it->second.rHeizK = heizk.AsCurrency();
    }
    ant.Close();
    return anteile;
}

// ---- fill run ---------------------------------------------------------------------------------------

void mLaufIniWerte(int iONR, const QDate& dtHeute, double& rMAW, double& rIntHKUstSatz) {
    const TIniFile ini(TarvionIniDatei());
    rMAW = ini.ReadFloat(QStringLiteral("MAWagnis"), QStringLiteral("MAW"), IniDefaults::MAWagnis_MAW);
    const bool bHeuteImHalbjahr16 = mImHalbjahr16(dtHeute);
    const QString sText = ini.ReadString(QStringLiteral("INTHK"), QString::number(iONR),
                                         bHeuteImHalbjahr16 ? IniDefaults::INTHK_16 : IniDefaults::INTHK_19);
    double r = 0;
    rIntHKUstSatz = TIniFile::StrToFloat(sText, r) ? r : 0;
}

TFruehereZeilen::TFruehereZeilen(int iONR) : m_iONR(iONR), m_iGelesenBis(-std::numeric_limits<int>::max()) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select first 1 NR from NKDETAIL where ONR = :IONR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.Open();
    m_bVorhanden = !q.Eof();
}

bool TFruehereZeilen::NeueNummernDarueber() const {
    if (!m_bVorhanden) return true;
    // Along the primary key: the numbers above the generator's are normally none.
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select first 1 NR from NKDETAIL where NR > :GEN and ONR + 0 = :IONR"));
    q.ParamByName(QStringLiteral("GEN"))
        .SetAsInteger(Main_DM->mGetGenValue(QStringLiteral("NKDETAIL_NR_GEN"), 0));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(m_iONR);
    q.Open();
    return q.Eof();
}

void TFruehereZeilen::Spalten(const QString& sTabelle, const QString& sSpalten, int iNrSpalte,
                              int iKnrSpalte) {
    m_sTabelle = sTabelle;
    m_sSpalten = sSpalten;
    m_iNrSpalte = iNrSpalte;
    m_iKnrSpalte = iKnrSpalte;
}

void TFruehereZeilen::lesen(int64_t iBis, bool bNurNummern, bool bSpanneAnpassen) {
    m_zeilen.clear();
    if (bNurNummern) {
        nummernLesen(iBis);
        m_iGelesenBis = iBis;
        return;
    }
    // The rows of a range of accounts in one query, few rows in memory; the range adapts to the
    // number of rows an account has.
    static constexpr size_t kZeilenJeLesen = 4096;
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select %1 from %2 where ONR = :IONR and KNR > :VON and KNR <= :BIS")
                 .arg(m_sSpalten, m_sTabelle));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(m_iONR);
    q.ParamByName(QStringLiteral("VON")).SetAsInteger(m_iGelesenBis);
    q.ParamByName(QStringLiteral("BIS")).SetAsInteger(iBis);
    q.Open();
    std::vector<Konto*> neu;
    for (; !q.Eof(); q.Next()) {
        const int iNR = q.Fields(m_iNrSpalte).AsInteger();
        Konto& k = m_konten[q.Fields(m_iKnrSpalte).AsInteger()];
        if (k.nr.empty()) neu.push_back(&k);
        k.nr.push_back(iNR);
        std::vector<TValue> z;
        z.reserve(static_cast<size_t>(q.FieldCount()));
        for (int i = 0; i < q.FieldCount(); ++i)
            z.push_back(q.Fields(i).value());
        m_zeilen.emplace(iNR, std::move(z));
    }
    for (Konto* k : neu)
        std::sort(k->nr.begin(), k->nr.end());
    if (bSpanneAnpassen && iBis < std::numeric_limits<int>::max()) {
        const size_t n = m_zeilen.size();
        if (n > kZeilenJeLesen && m_iSpanne > 1)
            m_iSpanne /= 2;
        else if (n < kZeilenJeLesen / 4 && m_iSpanne < (int64_t{1} << 30))
            m_iSpanne *= 2;
    }
    m_iGelesenBis = iBis;
}

void TFruehereZeilen::nummernLesen(int64_t iBis) {
    // Per account its lowest and highest number and their count: where the numbers run without a
    // gap, as a run writes them, that is the list. The numbers of the other accounts are read one
    // by one.
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select KNR, min(NR), max(NR), count(*) from %1 where ONR = :IONR and KNR > :VON "
                            "and KNR <= :BIS group by KNR")
                 .arg(m_sTabelle));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(m_iONR);
    q.ParamByName(QStringLiteral("VON")).SetAsInteger(m_iGelesenBis);
    q.ParamByName(QStringLiteral("BIS")).SetAsInteger(iBis);
    std::vector<int> mitLuecke;
    for (q.Open(); !q.Eof(); q.Next()) {
        const int iKNR = q.Fields(0).AsInteger();
        const int64_t iVon = q.Fields(1).AsLargeInt(), iBisNr = q.Fields(2).AsLargeInt();
        const int64_t n = q.Fields(3).AsLargeInt();
        if (iBisNr - iVon + 1 != n) {
            mitLuecke.push_back(iKNR);
            continue;
        }
        std::vector<int>& nr = m_konten[iKNR].nr;
        nr.reserve(static_cast<size_t>(n));
        for (int64_t i = iVon; i <= iBisNr; ++i)
            nr.push_back(static_cast<int>(i));
    }
    if (mitLuecke.empty()) return;
    TIBQuery e(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    e.SetSQL(QStringLiteral("select NR from %1 where ONR = :IONR and KNR = :IKNR").arg(m_sTabelle));
    for (int iKNR : mitLuecke) {
        e.Close();
        e.ParamByName(QStringLiteral("IONR")).SetAsInteger(m_iONR);
        e.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
        std::vector<int>& nr = m_konten[iKNR].nr;
        for (e.Open(); !e.Eof(); e.Next())
            nr.push_back(e.Fields(0).AsInteger());
        std::sort(nr.begin(), nr.end());
    }
}

std::optional<int> TFruehereZeilen::Nimm(int iKNR) {
    if (!m_bVorhanden) return std::nullopt;
    if (iKNR > m_iGelesenBis) {
        // Where the lines of a range mostly differ from their earlier rows (the costs changed), the
        // next ranges are not compared; every third range is, to find out whether that still holds.
        // That range is a sample: an eighth of the usual range of accounts.
        bool bNurNummern = false;
        if (m_iOhneZeilen > 0) {
            --m_iOhneZeilen;
            bNurNummern = true;
        } else if (m_nVerglichen > 0 && m_nGleich * 8 < m_nVerglichen) {
            m_iOhneZeilen = 1;
            bNurNummern = true;
        }
        const bool bProbe = !bNurNummern && m_bZuletztNurNummern;
        m_bZuletztNurNummern = bNurNummern;
        m_nVerglichen = m_nGleich = 0;
        const int64_t iSpanne = bProbe ? std::max<int64_t>(1, m_iSpanne / 8) : m_iSpanne;
        lesen(std::min<int64_t>(std::max<int64_t>(iKNR, m_iGelesenBis + iSpanne),
                                std::numeric_limits<int>::max()),
              bNurNummern, !bProbe);
    }
    const auto it = m_konten.find(iKNR);
    if (it == m_konten.end() || it->second.genommen == it->second.nr.size()) return std::nullopt;
    return it->second.nr[it->second.genommen++];
}

void TFruehereZeilen::Verglichen(bool bGleich) {
    ++m_nVerglichen;
    if (bGleich) ++m_nGleich;
}

const std::vector<TValue>* TFruehereZeilen::Zeile(int iNR) const {
    const auto it = m_zeilen.find(iNR);
    return it == m_zeilen.end() ? nullptr : &it->second;
}

void TFruehereZeilen::RestLoeschen() {
    if (!m_bVorhanden) return;
    // The numbers of the accounts no line asked for.
    if (m_iGelesenBis < std::numeric_limits<int>::max()) lesen(std::numeric_limits<int>::max(), true, false);
    m_zeilen.clear();
    // All earlier numbers of the house in order, marked when taken; each run of numbers not taken is
    // deleted as one range (the new numbers lie above every earlier one).
    std::vector<std::pair<int, bool>> alle;
    for (const auto& [iKNR, k] : m_konten)
        for (size_t i = 0; i < k.nr.size(); ++i)
            alle.emplace_back(k.nr[i], i < k.genommen);
    std::sort(alle.begin(), alle.end());
    TIBSQL del(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    del.SetSQL(QStringLiteral("delete from NKDETAIL where ONR = :IONR and NR between :VON and :BIS"));
    for (size_t i = 0; i < alle.size();) {
        if (alle[i].second) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < alle.size() && !alle[j + 1].second)
            ++j;
        del.Close();
        del.ParamByName(QStringLiteral("IONR")).SetAsInteger(m_iONR);
        del.ParamByName(QStringLiteral("VON")).SetAsInteger(alle[i].first);
        del.ParamByName(QStringLiteral("BIS")).SetAsInteger(alle[j].first);
        del.ExecQuery();
        i = j + 1;
    }
    m_konten.clear();
}

void mFuelle_Abrechnung(const TAbrKontext& K, const AbrOptionen_Typ& Optionen, TFruehereZeilen* fruehere) {
    TMain_DM& dm = *Main_DM;
    const int iONR = K.iONR;

    AbrLauf_Typ lauf;
    lauf.K = K;
    lauf.Optionen = Optionen;
    lauf.FruehereZeilen = fruehere;
    lauf.rKontoAnteil.fill(0);

    mLaufIniWerte(iONR, QDate::currentDate(), lauf.rMAW, lauf.rIntHKUstSatz);

    if (K.Land == TLand::Oesterreich) {
        TIBQuery q(&dm.IBDatabase1, &dm.IBTransaction1);
        q.SetSQL(
            QStringLiteral("select MWSTSATZ_G, MWSTSATZ_P from VORAUSZ where ONR=:IONR and KKLASSE=:IKK"));
        auto satz = [&](int iKKlasse, double& rG, double& rP) {
            q.Close();
            q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
            q.ParamByName(QStringLiteral("IKK")).SetAsInteger(iKKlasse);
            q.Open();
            rG = q.Eof() ? 0 : q.FieldByName(QStringLiteral("MWSTSATZ_G")).AsFloat();
            rP = q.Eof() ? 0 : q.FieldByName(QStringLiteral("MWSTSATZ_P")).AsFloat();
            q.Close();
        };
        TAbrKontext& k = lauf.K;
        satz(11, k.rMwstSatzAustria_BK, k.rMwstSatzAustria_BK_Privat);
        satz(12, k.rMwstSatzAustria_HK, k.rMwstSatzAustria_HK_Privat);
        for (auto [r, rStandard] :
             {std::pair{&k.rMwstSatzAustria_BK, 0.2}, std::pair{&k.rMwstSatzAustria_BK_Privat, 0.1},
              std::pair{&k.rMwstSatzAustria_HK, 0.2}, std::pair{&k.rMwstSatzAustria_HK_Privat, 0.2}})
            if (*r == 0) *r = rStandard;
        if (K.SaetzeOesterreichGelesen) K.SaetzeOesterreichGelesen(k);
    }

    // The settings row may be open for the main window; then it stays open.
    TIBDataSet& st = dm.StatusTableIBDataSet;
    const bool bStatusOffen = st.Active();
    if (!bStatusOffen) st.Open();
    lauf.bMAWagnis = st.FieldByName(QStringLiteral("VERWWWW")).AsString() == QStringLiteral("J");
    if (!bStatusOffen) st.Close();

    dm.VorauszIBDataSet.Close();
    dm.VorauszIBDataSet.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    dm.VorauszIBDataSet.Open();

    TIBDataSet& nachz = DM_2->NKNachzIBDataSet;
    nachz.Close();
    nachz.SetSelectSQL(QStringLiteral("select * from NKGUTNA where ONR =:IONR"));
    nachz.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);

    lauf.bWipl = IstWirtschaftsplan(K.AbrTyp);
    lauf.iAbrTage = tage(Optionen.dtAbrVon, Optionen.dtAbrBis);
    lauf.iAbrNr = 1;

    dm.dxMemDataAusnahmen.Close();
    dm.dxMemDataAusnahmen.Open();

    // The passes of the statement type; another type runs none.
    switch (K.AbrTyp) {
    case TAbrTyp::Mieter:
        mKontenAbrechnen(lauf, true);
        break;
    case TAbrTyp::EigentuemerUndMieter:
        mKontenAbrechnen(lauf, false);
        mKontenAbrechnen(lauf, true);
        break;
    case TAbrTyp::Eigentuemer:
        if (K.ObjektArt == TObjektArt::Sondereigentum && !Optionen.bIstVZ && Optionen.bVZSUM)
            mBewohnerVZZumHausgeld(K, Optionen);
        mKontenAbrechnen(lauf, false);
        if (K.ObjektArt == TObjektArt::Sondereigentum) {
            naechsteNr(lauf);
            mKontenAbrechnen(lauf, true);
        }
        break;
    case TAbrTyp::Wirtschaftsplan:
        mKontenAbrechnen(lauf, false);
        break;
    case TAbrTyp::WirtschaftsplanUndMieter:
        mKontenAbrechnen(lauf, false);
        naechsteNr(lauf);
        mKontenAbrechnen(lauf, true);
        break;
    case TAbrTyp::Keiner:
        break;
    }

    dm.dxMemDataAusnahmen.Close();
    dm.VorauszIBDataSet.Close();
    dm.NKAnpassIBDataSet.Close();
    nachz.Close();
    nachz.SetSelectSQL(QStringLiteral("select * from NKGUTNA where ONR =:IONR\nand GesErg<=0"));
}

// ---- statement loop -------------------------------------------------------------------------------

bool mKontenAbrechnen(AbrLauf_Typ& aLauf, bool bBewohner) {
    TMain_DM& dm = *Main_DM;
    const TAbrKontext& K = aLauf.K;
    const int iONR = K.iONR;
    const TAbrTyp eTyp = K.AbrTyp;
    const AbrOptionen_Typ& opt = aLauf.Optionen;
    aLauf.bBewohner = bBewohner;
    // The owner pass settles the owner accounts on the owners' keys 50..99; the resident pass of an
    // owners' association and of a business plan with residents settles them too, on the resident
    // keys with the shares of their units' residents.
    const bool bEigentuemer = !bBewohner;
    const bool bProEigentuemer =
        bBewohner && (eTyp == TAbrTyp::Eigentuemer || eTyp == TAbrTyp::WirtschaftsplanUndMieter);
    const int iSchlVon = bEigentuemer ? 50 : 1;
    const int iSchlBis = bEigentuemer ? 99 : 49;

    // The graduated amounts of the house for the master rows, read once.
    struct Staffel {
        explicit Staffel(int iONR) { AbrEngine->mStaffelVorladen(iONR); }
        ~Staffel() { AbrEngine->mStaffelVergessen(); }
        Staffel(const Staffel&) = delete;
        Staffel& operator=(const Staffel&) = delete;
    } staffel(iONR);

    // Allocation exceptions of the accounts in the statement; the owner pass has none.
    aLauf.Ausnahmen.clear();
    aLauf.bAusnahmenMenge = true;
    if (bBewohner) {
        TIBQuery q(&dm.IBDatabase1, &dm.IBTransaction1);
        q.SetSQL(QStringLiteral("select umlageausnahme.* from umlageausnahme,konten where "
                                "umlageausnahme.onr=:ionr and umlageausnahme.onr=konten.onr and "
                                "umlageausnahme.beknr=konten.knr and kabrechnen>0"));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        q.Open();
        TdxMemData& aus = dm.dxMemDataAusnahmen;
        for (; !q.Eof(); q.Next()) {
            aus.Append();
            aus.FieldByName(QStringLiteral("ONR")).SetAsInteger(iONR);
            aus.FieldByName(QStringLiteral("KNR"))
                .SetAsInteger(q.FieldByName(QStringLiteral("KNR")).AsInteger());
            aus.FieldByName(QStringLiteral("BKNR"))
                .SetAsInteger(q.FieldByName(QStringLiteral("BEKNR")).AsInteger());
            aus.Post();
            aLauf.Ausnahmen.insert({q.FieldByName(QStringLiteral("BEKNR")).AsInteger(),
                                    q.FieldByName(QStringLiteral("KNR")).AsInteger()});
        }
        q.Close();
    }

    // The cost-account list of the pass; its amounts are stored first.
    TIBQuery konten(&dm.IBDatabase1, &dm.IBTransaction1);
    if (bEigentuemer)
        mKostenkontenBetraegeEigentuemer(aLauf, konten);
    else
        mKostenkontenBetraege(aLauf, konten);

    TIBQuery bew(&dm.IBDatabase1, &dm.IBTransaction1);
    if (bEigentuemer)
        bew.SetSQL(eigentuemerKontenSQL(QStringLiteral("k.ONR, k.KNR")));
    else if (bProEigentuemer)
        bew.SetSQL(eigentuemerKontenSQL(QStringLiteral("w.ENR, e.EZBEGINN, k.KNR")));
    else
        bew.SetSQL(bewohnerSQL());
    bew.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);

    TIBQuery eig(&dm.IBDatabase1, &dm.IBTransaction1);
    eig.SetSQL(QString::fromLatin1(kEigentuemerSQL));
    eig.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);

    TVars::pSetNKDataSetTable(dm.NKMasterIBDataSet, true, aLauf.bWipl);
    TVars::pSetNKDataSetTable(dm.NKDetailIBDataSet, false, aLauf.bWipl);
    const Ergebnisschreiben ergebnisse{
        {&dm.NKMasterIBDataSet, &dm.NKDetailIBDataSet, &dm.NKAnpassIBDataSet, &DM_2->NKNachzIBDataSet},
        dm.NKDetailIBDataSet};
    // The cost lines are only appended: their dataset is opened without reading the house's lines
    // (the run deleted them or writes over them; a later pass writes lines of other accounts). The
    // master rows are read, a later pass finds the rows of an earlier one.
    for (TIBDataSet* ds : {&dm.NKDetailIBDataSet, &dm.NKMasterIBDataSet}) {
        ds->Close();
        ds->ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    }
    dm.NKDetailIBDataSet.OpenOhneZeilen();
    dm.NKMasterIBDataSet.Open();
    std::optional<Zeilenersatz> ersatz;
    if (bBewohner && aLauf.FruehereZeilen) ersatz.emplace(dm.NKDetailIBDataSet, *aLauf.FruehereZeilen);

    // The shares of every account of the run, read once.
    std::unordered_map<int, TKontoAnteile> anteile = mKontoAnteileLesen(K, aLauf.bWipl, iSchlVon, iSchlBis);
    // Per owner: the resident shares of its unit.
    std::unordered_map<int, TKontoAnteile> bewohnerAnteile;
    if (bProEigentuemer)
        bewohnerAnteile = mBewohnerAnteileJeEigentuemer(K, opt.dtAbrVon, opt.dtAbrBis, aLauf.bWipl);

    // One number of NKDETAIL_NR_GEN per line that an account can get (its cost lines and the heating
    // line), drawn at once for the house.
    int iSlots = 1;
    for (konten.First(); !konten.Eof(); konten.Next())
        iSlots += zeilenSlots(K, konten, bBewohner);

    bew.Open(); // reads all rows
    if (bew.RecordCount() > 0) {
        aLauf.iDetailNrLetzte =
            dm.mGetGenValue(QStringLiteral("NKDETAIL_NR_GEN"), iSlots * bew.RecordCount());
        aLauf.iDetailNrNaechste = aLauf.iDetailNrLetzte - iSlots * bew.RecordCount() + 1;
    }
    aLauf.Bewohner = &bew;
    aLauf.Kostenkonto = &konten;
    aLauf.Eigentuemer = &eig;
    int iVorigeKNR = bew.Eof() ? 0 : bew.FieldByName(QStringLiteral("KNR")).AsInteger();

    K.Fortschritt.mBeginn(QStringLiteral("Abrechnung wird erstellt..."), bew.RecordCount());

    const QDate dtHalbVon = mHalbjahr16Von(), dtHalbBis = mHalbjahr16Bis();
    // The columns of the account query, looked up once for the pass.
    TField& fKnr = bew.FieldByName(QStringLiteral("KNR"));
    TField& fKnrStr = bew.FieldByName(QStringLiteral("KNRSTR"));
    TField& fKBez = bew.FieldByName(QStringLiteral("KBEZ"));
    TField& fMwstAusw = bew.FieldByName(QStringLiteral("MWSTAUSW"));
    TField& fMwstSatz = bew.FieldByName(QStringLiteral("MWSTSATZ"));
    TField& fIhrVon = bew.FieldByName(QStringLiteral("IHRABRVON"));
    TField& fIhrBis = bew.FieldByName(QStringLiteral("IHRABRBIS"));
    TField* fEzBeginn =
        bEigentuemer || bProEigentuemer ? &bew.FieldByName(QStringLiteral("EZBEGINN")) : nullptr;
    TField* fEzEnde = bEigentuemer || bProEigentuemer ? &bew.FieldByName(QStringLiteral("EZENDE")) : nullptr;
    const QString sSchritt = QStringLiteral("Abrechnung wird erstellt für ");
    const QString sJa = QStringLiteral("J");
    while (!bew.Eof()) {
        const int iKNR = fKnr.AsInteger();
        tsys::TAbbrechbarerLauf::Pruefen();
        K.Fortschritt.mSchritt(sSchritt + fKnrStr.AsString() + QLatin1Char(' ') + fKBez.AsString());
        tsys::TAbbrechbarerLauf::Pruefen();

        aLauf.bMwstAusw = fMwstAusw.AsString() == sJa;
        if (!aLauf.bMwstAusw) {
            aLauf.rMwstSatz = 0;
        } else if (K.Land == TLand::Oesterreich) {
            aLauf.rMwstSatz = opt.iBKHK == 2 ? K.rMwstSatzAustria_HK : K.rMwstSatzAustria_BK;
        } else {
            const int i = fMwstSatz.AsInteger();
            aLauf.rMwstSatz = i >= 1 && i <= 8 ? K.Mwst_Saetze[i] : 0;
        }

        // The own period; an owner account without one has its ownership within the period.
        QDate dtIhrVon = fIhrVon.AsDate();
        QDate dtIhrBis = fIhrBis.AsDate();
        QDate dtEigVon, dtEigBis;
        if (bEigentuemer || bProEigentuemer) {
            dtEigVon = fEzBeginn->AsDate();
            dtEigBis = fEzEnde->AsDate();
            mEigenerZeitraum(bew, opt.dtAbrVon, opt.dtAbrBis, dtIhrVon, dtIhrBis);
        }
        aLauf.iIhrAbrTage = tage(dtIhrVon, dtIhrBis);

        aLauf.iAbrTage16Proz = 0;
        aLauf.iIhrAbrTage16Proz = 0;
        if (K.Land == TLand::Deutschland && aLauf.bMwstAusw) {
            aLauf.dtVon16 = opt.dtAbrVon;
            aLauf.dtBis16 = opt.dtAbrBis;
            AbrEngine->mImZeitraum(dtHalbVon, dtHalbBis, aLauf.dtVon16, aLauf.dtBis16, aLauf.iAbrTage16Proz);
            aLauf.dtIhrVon16 = dtIhrVon;
            aLauf.dtIhrBis16 = dtIhrBis;
            AbrEngine->mImZeitraum(dtHalbVon, dtHalbBis, aLauf.dtIhrVon16, aLauf.dtIhrBis16,
                                   aLauf.iIhrAbrTage16Proz);
        }

        konten.First();
        aLauf.mKontoSummenLoeschen();

        {
            const auto& quelle = bProEigentuemer ? bewohnerAnteile : anteile;
            const auto it = quelle.find(iKNR);
            aLauf.rKontoAnteil.fill(0); // the keys of the other side count nothing
            for (int k = iSchlVon; k <= iSchlBis; ++k)
                aLauf.rKontoAnteil[k] = it == quelle.end() ? 0 : it->second.s[k];
            aLauf.rHeizK = it == quelle.end() ? Currency() : it->second.rHeizK;
        }

        dm.dxMemDataVZ.Locate(QStringLiteral("KNR"), iKNR);

        if (bEigentuemer) {
            mEigentuemerZeilen(aLauf, iKNR, dtEigVon, dtEigBis);
        } else {
            for (konten.First(); !konten.Eof(); konten.Next())
                mKostenkontoUmlegen(aLauf);
            mHeizkostenZeileSchreiben(aLauf);
            if (bProEigentuemer) {
                mHausgeldNeuSchreiben(aLauf, iKNR, Gerundet(aLauf.rBKAnt + aLauf.rHKAnt));
            } else {
                mNKMasterZeileSchreiben(aLauf);
                if (!aLauf.bWipl) mNKGutNaZeileSchreiben(aLauf, iKNR);
            }
        }

        bew.Next();
        if (!bew.Eof()) {
            const int iNeu = fKnr.AsInteger();
            if (iNeu != iVorigeKNR) {
                naechsteNr(aLauf);
                iVorigeKNR = iNeu;
            }
        }
    }

    konten.Close();
    bew.Close();
    aLauf.Bewohner = aLauf.Kostenkonto = nullptr;
    aLauf.Eigentuemer = nullptr;
    aLauf.bAusnahmenMenge = false;
    aLauf.Ausnahmen.clear();
    aLauf.iDetailNrLetzte = -1;
    return true;
}

// The owner account's lines in their order: cost lines, unconsumed fuel (owners' statements),
// business-plan additions, heating line, master row (a business plan with the new house money),
// reserves, payments, bank heading, credit or arrears (not for business plans: they write their
// own tables only).
void mEigentuemerZeilen(AbrLauf_Typ& aLauf, int iKNR, const QDate& dtEigVon, const QDate& dtEigBis) {
    const TAbrTyp eTyp = aLauf.K.AbrTyp;
    const bool bWEG = MitRuecklagen(eTyp);
    TDataSet& konten = *aLauf.Kostenkonto;
    for (konten.First(); !konten.Eof(); konten.Next())
        mKostenkontoUmlegen(aLauf);
    if (bWEG) FuelLines(aLauf);
    if (IstWirtschaftsplan(eTyp)) WiplAdditions(aLauf);
    mHeizkostenZeileSchreiben(aLauf);
    mNKMasterZeileSchreiben(aLauf);
    if (aLauf.bWipl) mHausgeldNeuSchreiben(aLauf, iKNR, Currency());
    if (bWEG) {
        OwnerReserves(aLauf, iKNR, dtEigVon, dtEigBis);
        if (aLauf.Optionen.CheckBoxPosVZEIG) OwnerPayments(aLauf, iKNR);
        BankHeading(aLauf, iKNR);
    }
    if (!aLauf.bWipl) mNKGutNaZeileSchreiben(aLauf, iKNR);
}

// ---- cost-account amounts and house totals ----------------------------------------------------------

void mLetztesKBEWMerken(AbrLauf_Typ& aLauf, TDataSet& konten) {
    aLauf.sLetztesKBEW.clear();
    if (konten.IsEmpty()) return;
    konten.Last();
    aLauf.sLetztesKBEW = konten.FieldByName(QStringLiteral("KBEW")).AsString();
    konten.First();
}

void mKostenkontenOeffnen(TIBQuery& konten, int iONR, const AbrOptionen_Typ& opt) {
    const int iVon = opt.iBKHK == 3 ? 1 : opt.iBKHK;
    const int iBis = opt.iBKHK == 3 ? 2 : opt.iBKHK;
    konten.Close();
    konten.SetSQL(QStringLiteral("select * from Konten where ONr=:ONR\n"
                                 "and KKstNr>=:KNRVON and KKstNr<=:KNRBIS\nand ") +
                  SqlSachkonto(QStringLiteral("KNr")) + QStringLiteral("\nand (KBEW='J')\norder by KNr"));
    konten.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    konten.ParamByName(QStringLiteral("KNRVON")).SetAsInteger(iVon);
    konten.ParamByName(QStringLiteral("KNRBIS")).SetAsInteger(iBis);
    konten.Open();
}

namespace {

// The period amounts of a cost account distributed by share keys alone: gross and net of what is
// passed on, the account's whole balance gross and net.
struct TKostenBetraege {
    Currency brutto, netto, gesamt, gesNetto;
};

TKostenBetraege kostenBetraege(const TAbrKontext& K, const AbrOptionen_Typ& opt, TDataSet& konten) {
    const int iONR = K.iONR;
    const int iKNR = konten.FieldByName(QStringLiteral("KNR")).AsInteger();
    const bool bKlasse19 = konten.FieldByName(QStringLiteral("KKLASSE")).AsInteger() == 19;
    TKostenBetraege b;
    if (MitMieterDurchgang(K.AbrTyp)) {
        // The whole balance for both amounts; class 19 from the income side.
        b.brutto = DM_2->mGetKostenSaldo(iONR, iKNR, opt.dtAbrVon, opt.dtAbrBis, true, b.netto);
        if (bKlasse19) {
            b.brutto = -b.brutto;
            b.netto = -b.netto;
        }
        b.gesamt = b.brutto;
        b.gesNetto = b.netto;
    } else {
        b.brutto = DM_2->mGetKostenSaldoNurUml(iONR, iKNR, opt.dtAbrVon, opt.dtAbrBis, true, b.netto);
        b.gesamt = DM_2->mGetKostenSaldo(iONR, iKNR, opt.dtAbrVon, opt.dtAbrBis, true, b.gesNetto);
        if (bKlasse19) b.gesamt = -b.gesamt;
    }
    return b;
}

} // namespace

Currency mKostenkontoBrutto(const TAbrKontext& K, const AbrOptionen_Typ& opt, TDataSet& konten) {
    if (!mNurAnteilSchluessel(K, konten)) return konten.FieldByName(QStringLiteral("OPBETRAG")).AsCurrency();
    return Gerundet(kostenBetraege(K, opt, konten).brutto);
}

void mKostenkontenBetraege(AbrLauf_Typ& aLauf, TIBQuery& konten) {
    TMain_DM& dm = *Main_DM;
    const TAbrKontext& K = aLauf.K;
    const int iONR = K.iONR;
    const AbrOptionen_Typ& opt = aLauf.Optionen;

    auto oeffnen = [&] { mKostenkontenOeffnen(konten, iONR, opt); };
    oeffnen();

    TIBSQL updAnteil(&dm.IBDatabase1, &dm.IBTransaction1);
    updAnteil.SetSQL(QStringLiteral("update konten set OPBETRAG=:KW1, MAW=:KW2, KGESAMTMITNUML=:KNL, "
                                    "KGESAMTMITNUMLNETTO=:KNLNETTO, NBK_16KOSTEN=:NBK_16KOSTEN\n"
                                    "where ONR=:IONR and KNR=:IKNR"));
    updAnteil.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    TIBSQL updSonst(&dm.IBDatabase1, &dm.IBTransaction1);
    updSonst.SetSQL(QStringLiteral("update konten set KGESAMTMITNUML=:BETR1,KGESAMTMITNUMLNETTO=:BETR2 where "
                                   "ONR=:IONR and KNR=:IKNR"));
    updSonst.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);

    QDate dtVon16, dtBis16;
    const bool bMitHalbjahr16 =
        K.Land == TLand::Deutschland && mSechzehnProzentFenster(dtVon16, dtBis16, opt.dtAbrVon, opt.dtAbrBis);
    // The resident passes of the owner and tenant statement and of the business plan with residents.
    const bool bEigTyp = MitMieterDurchgang(K.AbrTyp);

    for (; !konten.Eof(); konten.Next()) {
        const int iKNR = konten.FieldByName(QStringLiteral("KNR")).AsInteger();
        aLauf.bAnteilSchluessel = mNurAnteilSchluessel(K, konten);

        if (aLauf.bAnteilSchluessel) {
            const TKostenBetraege b = kostenBetraege(K, opt, konten);
            Currency halb;
            if (bMitHalbjahr16) DM_2->mGetKostenSaldoNurUml(iONR, iKNR, dtVon16, dtBis16, true, halb);
            updAnteil.ParamByName(QStringLiteral("KW1")).SetAsCurrency(Gerundet(b.brutto));
            updAnteil.ParamByName(QStringLiteral("KW2")).SetAsCurrency(Gerundet(b.netto));
            updAnteil.ParamByName(QStringLiteral("KNL")).SetAsCurrency(b.gesamt);
            updAnteil.ParamByName(QStringLiteral("KNLNETTO")).SetAsCurrency(b.gesNetto);
            updAnteil.ParamByName(QStringLiteral("NBK_16KOSTEN")).SetAsCurrency(Gerundet(halb));
            updAnteil.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
            updAnteil.ExecSQL();
        } else {
            Currency gesNetto;
            const Currency gesamt =
                DM_2->mGetKostenSaldo(iONR, iKNR, opt.dtAbrVon, opt.dtAbrBis, true, gesNetto);
            if (gesamt == Currency() || bEigTyp) {
                updSonst.ParamByName(QStringLiteral("BETR1"))
                    .SetAsCurrency(konten.FieldByName(QStringLiteral("OPBETRAG")).AsCurrency());
                updSonst.ParamByName(QStringLiteral("BETR2"))
                    .SetAsCurrency(konten.FieldByName(QStringLiteral("MAW")).AsCurrency());
            } else {
                updSonst.ParamByName(QStringLiteral("BETR1")).SetAsCurrency(gesamt);
                updSonst.ParamByName(QStringLiteral("BETR2")).SetAsCurrency(gesNetto);
            }
            updSonst.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
            updSonst.ExecSQL();
        }
    }

    // The row writers read the stored amounts from the list.
    konten.Close();
    oeffnen();
    mLetztesKBEWMerken(aLauf, konten);

    // House totals of classes 1 and 19 per cost group.
    aLauf.rBKGes = aLauf.rHKGes = aLauf.rNettoGes = aLauf.rGesMitUml = aLauf.rGesMitUmlNetto = Currency();
    aLauf.rHausgGes = Currency();
    struct Summe {
        Currency rBrutto, rNetto, rGesBrutto, rGesNetto;
    };
    TIBQuery q(&dm.IBDatabase1, &dm.IBTransaction1);
    auto summe = [&](int iKlasse, int iKKst) {
        q.Close();
        q.SetSQL(QStringLiteral("select sum(OPBETRAG) as Brutto, Sum(MAW) as Netto,SUM(KGESAMTMITNUML) as "
                                "GESBRUTTO,SUM(KGESAMTMITNUMLNETTO) as GESNETTO from Konten where ONr=:ONR\n"
                                "and KKstNr=:KKST\nand ") +
                 SqlSachkonto(QStringLiteral("KNr")) +
                 QStringLiteral("\nand KKLASSE=%1\nand (KBEW='J')").arg(iKlasse));
        q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
        q.ParamByName(QStringLiteral("KKST")).SetAsInteger(iKKst);
        q.Open();
        Summe s;
        if (!q.Eof()) {
            s.rBrutto = q.FieldByName(QStringLiteral("Brutto")).AsCurrency();
            s.rNetto = q.FieldByName(QStringLiteral("Netto")).AsCurrency();
            s.rGesBrutto = q.FieldByName(QStringLiteral("GESBRUTTO")).AsCurrency();
            s.rGesNetto = q.FieldByName(QStringLiteral("GESNETTO")).AsCurrency();
        }
        q.Close();
        return s;
    };
    auto gruppe = [&](int iKKst, Currency& rGes) {
        const Summe a = summe(1, iKKst);
        const Summe b = summe(19, iKKst);
        rGes = a.rBrutto + b.rBrutto;
        aLauf.rNettoGes += a.rNetto + b.rNetto;
        aLauf.rGesMitUml += a.rGesBrutto + b.rGesBrutto;
        aLauf.rGesMitUmlNetto += a.rGesNetto + b.rGesNetto;
    };
    if (opt.iBKHK == 1 || opt.iBKHK == 3) gruppe(1, aLauf.rBKGes);
    if (opt.iBKHK == 2 || opt.iBKHK == 3) gruppe(2, aLauf.rHKGes);
    if (!opt.bNurBK && opt.bHeizSelbst) {
        aLauf.rHKGes += opt.rSelbstHeizk;
        aLauf.rNettoGes += opt.rSelbstHeizkNetto;
    }
}

// ---- point key ----------------------------------------------------------------------------------

void mNKDetailPunkteRohWerteSchreiben(const TAbrKontext& K) {
    const int iONR = K.iONR;
    int k = 0;
    for (int i = 1; i <= 99 && k == 0; ++i) {
        const UschlRec_Typ& s = (*K.USchlList)[i];
        if (s.bVerwendet && s.SArt == TSchlArt::Zeitanteil && s.SBez == QStringLiteral("Punkte")) k = i;
    }
    if (k == 0) return;
    TMain_DM& dm = *Main_DM;
    const QString sSpalte = QStringLiteral("S%1").arg(k);

    TIBQuery q(&dm.IBDatabase1, &dm.IBTransaction1);
    q.SetSQL(
        QStringLiteral("select sum(a.") + sSpalte +
        QStringLiteral(") as RG from ANTEILE a, KONTEN k where a.ONR=:IONR and k.ONR=a.ONR and k.KNR=a.KNR "
                       "and k.KABRECHNEN in (1,2,3)"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.Open();
    const double rRG = q.Eof() ? 0 : q.FieldByName(QStringLiteral("RG")).AsFloat();
    q.Close();

    TIBSQL u(&dm.IBDatabase1, &dm.IBTransaction1);
    u.SetSQL(QStringLiteral("update NKDETAIL d set d.SANTEIL = (select a.") + sSpalte +
             QStringLiteral(
                 " from ANTEILE a where a.ONR=d.ONR and a.KNR=d.KNR) where d.ONR=:IONR and d.SART=2 and "
                 "d.SNAME='Punkte'"));
    u.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    u.ExecSQL();
    u.Close();
    u.SetSQL(QStringLiteral("update NKDETAIL set SGESAMT=:RG where ONR=:IONR and SART=2 and SNAME='Punkte'"));
    u.ParamByName(QStringLiteral("RG")).SetAsFloat(rRG);
    u.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    u.ExecSQL();
    u.Close();

    TIBDataSet& det = dm.NKDetailIBDataSet;
    if (det.Active()) {
        det.Close();
        det.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        det.Open();
    }
}
