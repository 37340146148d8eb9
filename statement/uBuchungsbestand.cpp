/*
 * Loads the bookings of a period with their dependent rows and compares them, account by account,
 * with the rows a step plans to write. The constructor does all the database reading: it counts,
 * loads the bookings, assigns them to accounts by BNR and then hangs allocations, split rows and
 * household rows on that assignment, so its queries depend on their order. Rows are stored in one
 * table per kind, and the groups hold indexes into them. A row wanted by two accounts marks both
 * groups as shared. Gleich works on memory alone and gives false for a shared group.
 */
#include "statement/uBuchungsbestand.h"

#include "platform/db/IBQuery.h"
#include "statement/uAbrechnung_intern.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace abr_intern {

// Setting a column again replaces its value and keeps its place, so a column occurs once in werte.
// The returned reference lets calls be chained.
TSollZeile& TSollZeile::operator()(const QString& sSpalte, TSollWert w) {
    for (auto& [s, v] : werte)
        if (s == sSpalte) {
            v = std::move(w);
            return *this;
        }
    werte.emplace_back(sSpalte, std::move(w));
    return *this;
}

// iBuchung is a place in the group's buchungen, not a BNR; Gleich translates it once the bookings
// are matched. Unlike the call operator this does not replace an earlier entry for the column.
TSollZeile& TSollZeile::Verweis(const QString& sSpalte, int iBuchung) {
    verweise.emplace_back(sSpalte, iBuchung);
    return *this;
}

namespace {

// A value of the row into a field or a value: both take the same setters.
template <class Ziel> void wertSetzen(Ziel& v, const TSollWert& w) {
    // Writing and comparing share this function, so a planned value passes through the same kind
    // of setter in both cases.
    std::visit(
        [&v](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // The last branch takes whatever is left, at present QDate; a new type in TSollWert
            // needs a branch of its own before it.
            if constexpr (std::is_same_v<T, int64_t>)
                v.SetAsInteger(x);
            else if constexpr (std::is_same_v<T, Currency>)
                v.SetAsCurrency(x);
            else if constexpr (std::is_same_v<T, double>)
                v.SetAsFloat(x);
            else if constexpr (std::is_same_v<T, QString>)
                v.SetAsString(x);
            else
                v.SetAsDate(x);
        },
        w);
}

} // namespace

// The references are not written here, because their BNR is not part of the row; the caller has to
// fill those columns.
void TSollZeile::Setzen(TDataSet& ds) const {
    for (const auto& [s, w] : werte)
        wertSetzen(ds.FieldByName(s), w);
}

// ---- reading ------------------------------------------------------------------------------------

namespace {

constexpr int kKostenVon = 40000, kKostenBis = 40036;

// The debit-side bookings x of the step: residents K1..K2, cost accounts K3..K4 (an empty range when
// there are none), in the period.
const char* const kDebitseite =
    "x.ONRSOLL = :IONR and (x.KSOLL >= :K1 and x.KSOLL <= :K2 or x.KSOLL >= :K3 and x.KSOLL <= :K4) and "
    "x.DATUM >= :V and x.DATUM <= :B";
const char* const kBewohnerseite =
    "x.ONRSOLL = :IONR and x.KSOLL >= :K1 and x.KSOLL <= :K2 and x.DATUM >= :V and x.DATUM <= :B";
// A booking p that is none of them.
const char* const kAndere =
    "(p.DATUM is null or p.ONRSOLL <> :IONR or p.DATUM < :V or p.DATUM > :B or not (p.KSOLL >= :K1 and "
    "p.KSOLL <= :K2 or p.KSOLL >= :K3 and p.KSOLL <= :K4))";
// The other bookings of the residents' open items.
const char* const kOffenePosten =
    "(select distinct x.OPNR from BUCHUNG x where {R} and x.OPNR is not null) o join BUCHUNG p on p.OPNR = "
    "o.OPNR";

// {O} has to be replaced before {R}, since the text put in for {O} contains {R} itself.
QString sql(const char* sVorlage) {
    return QString::fromLatin1(sVorlage)
        .replace(QLatin1String("{O}"), QLatin1String(kOffenePosten))
        .replace(QLatin1String("{D}"), QLatin1String(kDebitseite))
        .replace(QLatin1String("{R}"), QLatin1String(kBewohnerseite))
        .replace(QLatin1String("{A}"), QLatin1String(kAndere));
}

// The columns of the rows of q from column iErste on.
void spaltenUebernehmen(std::vector<TFieldDef>& defs, QHash<QString, int>& index, const TDataSet& q,
                        int iErste) {
    // The columns are taken from the first row and kept for the rest of the query. A table without
    // rows keeps no columns, and Spalte then gives -1.
    if (!defs.empty()) return;
    defs.assign(q.FieldDefs().begin() + iErste, q.FieldDefs().end());
    for (size_t i = 0; i < defs.size(); ++i)
        index.insert(defs[i].Name, static_cast<int>(i));
}

} // namespace

size_t TBuchungsbestand::TTabelle::Hinzu(const TDataSet::Row& r) {
    // The number of columns copied comes from defs, so spaltenUebernehmen has to run before the
    // first row is added.
    zeilen.emplace_back(r.begin() + iErste, r.begin() + iErste + static_cast<qsizetype>(defs.size()));
    return zeilen.size() - 1;
}

std::optional<int> TBuchungsbestand::TTabelle::Nummer(size_t z, int s) const {
    // A column the table does not have and a NULL both give no number.
    if (s < 0) return std::nullopt;
    const TValue& v = zeilen[z][static_cast<size_t>(s)];
    return v.IsNull() ? std::nullopt : std::optional<int>(v.AsInteger());
}

// The first account to claim a booking keeps it; a claim by another account adds no second entry
// but marks both groups as shared. If booking 500 is in the group of account 12 and account 15
// claims it, it stays with 12 and neither group can be equal any more. A repeated claim by the
// same account changes nothing. BNR must not be NULL.
void TBuchungsbestand::buchungZuordnen(size_t z, int iKNR) {
    const int iBNR = *m_buchungen.Nummer(z, m_buchungen.Spalte(QStringLiteral("BNR")));
    const auto it = m_kontoVonBNR.constFind(iBNR);
    if (it == m_kontoVonBNR.constEnd()) {
        m_kontoVonBNR.insert(iBNR, iKNR);
        m_gruppen[iKNR].buchungen.push_back(z);
    } else if (*it != iKNR) {
        m_gruppen[*it].bGeteilt = true;
        m_gruppen[iKNR].bGeteilt = true;
    }
}

// Applies the conditions of the counting query to the planned rows, so that its result can be
// compared with m_anzahl.
int TBuchungsbestand::Debitseite(const TSollGruppe& soll, int iONR, int iKNR, const QDate& dtVon,
                                 const QDate& dtBis) {
    int n = 0;
    for (const TSollZeile& z : soll.buchungen) {
        // A row that lacks one of the columns, or holds it in another type, keeps the -1 or the
        // null date and is not counted.
        int64_t iOnr = -1, iKsoll = -1;
        QDate dt;
        for (const auto& [sSpalte, w] : z.werte) {
            if (sSpalte == QLatin1String("ONRSOLL") && std::holds_alternative<int64_t>(w))
                iOnr = std::get<int64_t>(w);
            if (sSpalte == QLatin1String("KSOLL") && std::holds_alternative<int64_t>(w))
                iKsoll = std::get<int64_t>(w);
            if (sSpalte == QLatin1String("DATUM") && std::holds_alternative<QDate>(w))
                dt = std::get<QDate>(w);
        }
        if (iOnr == iONR && iKsoll == iKNR && dt.isValid() && dt >= dtVon && dt <= dtBis) ++n;
    }
    return n;
}

TBuchungsbestand::TBuchungsbestand(int iONR, const QDate& dtVon, const QDate& dtBis, bool bKostenkonten,
                                   const QList<int>& bewohner, const QHash<int, int>& erwartet)
    : m_iONR(iONR), m_dtVon(dtVon), m_dtBis(dtBis) {
    if (!bKostenkonten && bewohner.isEmpty()) return;
    const QSet<int> liste(bewohner.cbegin(), bewohner.cend());
    // From 1 to 0 is a range no number falls into, so the same SQL text works when there are no
    // residents or no cost accounts.
    int k1 = 1, k2 = 0;
    if (!bewohner.isEmpty()) {
        // The range may cover accounts that were not asked for: a list of 3 and 7 also brings in
        // 5. The set sorts those out later.
        k1 = *std::min_element(bewohner.cbegin(), bewohner.cend());
        k2 = *std::max_element(bewohner.cbegin(), bewohner.cend());
    }
    const int k3 = bKostenkonten ? kKostenVon : 1, k4 = bKostenkonten ? kKostenBis : 0;
    auto abfrage = [&](const char* name, const char* sVorlage, auto&& zeile) {
        TIBQuery q;
        aufHauptverbindung(q, name);
        q.SetSQL(sql(sVorlage));
        // The templates use different parameters, so one that a query does not contain is passed
        // over.
        for (const auto& [sName, iWert] :
             {std::pair{"IONR", iONR}, {"K1", k1}, {"K2", k2}, {"K3", k3}, {"K4", k4}})
            if (TParam* p = q.FindParam(QString::fromLatin1(sName))) p->SetAsInteger(iWert);
        if (TParam* p = q.FindParam(QStringLiteral("V"))) p->SetAsDate(dtVon);
        if (TParam* p = q.FindParam(QStringLiteral("B"))) p->SetAsDate(dtBis);
        for (q.Open(); !q.Eof(); q.Next())
            zeile(q);
    };

    // The debit-side bookings per account; the rows are read when one of them may stay.
    bool bLesen = false;
    abfrage("BestandAnzahlQuery", "select x.KSOLL, count(*) from BUCHUNG x where {D} group by x.KSOLL",
            [&](TIBQuery& q) {
                const int iKNR = q.Fields(0).AsInteger(), n = q.Fields(1).AsInteger();
                // Cost accounts lie outside the residents' range and pass this test; only
                // residents missing from the list are dropped.
                if (iKNR >= k1 && iKNR <= k2 && !liste.contains(iKNR)) return;
                m_anzahl.insert(iKNR, n);
                // An account without an expected number compares with -1, which no count equals.
                // One matching account is enough to have the rows of all accounts read.
                if (erwartet.value(iKNR, -1) == n) bLesen = true;
            });
    // The groups stay empty, but the counts remain for Konten and for the first test in Gleich.
    if (!bLesen) return;

    // The debit-side bookings; those of unlisted residents are kept aside: they may belong to an
    // open item of a listed one.
    auto buchungszeile = [this](TIBQuery& q) {
        spaltenUebernehmen(m_buchungen.defs, m_buchungen.index, q, 0);
        const int iBNR = q.FieldByName(QStringLiteral("BNR")).AsInteger();
        // A booking already in the table gives its existing index, so each BNR has one row and
        // indexes can stand for bookings.
        if (const auto it = m_zeileVonBNR.constFind(iBNR); it != m_zeileVonBNR.constEnd()) return *it;
        const size_t z = m_buchungen.Hinzu(q.CurrentRow());
        m_zeileVonBNR.insert(iBNR, z);
        return z;
    };
    std::vector<size_t> alle;
    abfrage("BestandBuchungenQuery", "select * from BUCHUNG x where {D}", [&](TIBQuery& q) {
        const size_t z = buchungszeile(q);
        alle.push_back(z);
        const int iKSoll = q.FieldByName(QStringLiteral("KSOLL")).AsInteger();
        const bool bBewohner = iKSoll >= k1 && iKSoll <= k2;
        if (bBewohner && !liste.contains(iKSoll)) return;
        buchungZuordnen(z, iKSoll);
        TField& op = q.FieldByName(QStringLiteral("OPNR"));
        // Only listed residents contribute open items; those of cost accounts do not pull further
        // bookings into a group.
        if (bBewohner && !op.IsNull()) m_gruppen[iKSoll].opnr.insert(op.AsInteger());
    });
    if (alle.empty()) return;
    // The positions are known only now, because the columns came with the first row.
    const int iOPNR = m_buchungen.Spalte(QStringLiteral("OPNR"));
    const int iSplitNr = m_buchungen.Spalte(QStringLiteral("SPLITNR"));

    // The bookings of the residents' open items.
    QHash<int, QList<int>> kontenVonOP;
    // Turns the sets round, from account to items into item to accounts. If item 700 occurs in the
    // groups of 12 and 15, its bookings are claimed by both, which marks both as shared.
    for (const auto& [iKNR, g] : m_gruppen)
        for (const int op : g.opnr)
            kontenVonOP[op] << iKNR;
    // Debit-side bookings are excluded from the next query by {A}, so those belonging to an open
    // item are assigned here, including the ones of unlisted residents.
    for (const size_t z : alle)
        if (const std::optional<int> op = m_buchungen.Nummer(z, iOPNR))
            for (const int iKNR : kontenVonOP.value(*op))
                buchungZuordnen(z, iKNR);
    if (!kontenVonOP.isEmpty())
        abfrage("BestandOffenePostenQuery", "select p.* from {O} where {A}", [&](TIBQuery& q) {
            const size_t z = buchungszeile(q);
            for (const int iKNR : kontenVonOP.value(q.FieldByName(QStringLiteral("OPNR")).AsInteger()))
                buchungZuordnen(z, iKNR);
        });

    auto konto = [this](int iBNR) { return m_kontoVonBNR.value(iBNR, 0); };
    auto hinzu = [this](TTabelle& t, TIBQuery& q, const QList<int>& konten, std::vector<size_t> TGruppe::*l,
                        int iErste) {
        // The columns and iErste have to be in place before Hinzu cuts the row. The row is stored
        // once, and its index goes into the list l of each account concerned.
        spaltenUebernehmen(t.defs, t.index, q, iErste);
        t.iErste = iErste;
        const size_t z = t.Hinzu(q.CurrentRow());
        for (const int iKNR : konten) {
            TGruppe& g = m_gruppen[iKNR];
            (g.*l).push_back(z);
            if (konten.size() > 1) g.bGeteilt = true;
        }
    };
    auto nummer = [](TIBQuery& q, const char* sSpalte) {
        TField& f = q.FieldByName(QString::fromLatin1(sSpalte));
        return f.IsNull() ? std::optional<int>() : std::optional<int>(f.AsInteger());
    };

    // Allocations of a payment or of an item among the bookings, each with the number it came
    // with: taken with the lower of its two numbers among the groups' bookings.
    abfrage(
        "BestandZuordnungQuery",
        "select n.N as ABGLEICH_NR, z.* from (select x.BNR as N from BUCHUNG x where {D} union select p.BNR "
        "from {O}) n join BUCHZAHL z on z.BNR = n.N or z.OPNR = n.N",
        [&](TIBQuery& q) {
            // Payment and item may belong to different groups; then both accounts get the row and
            // both count as shared.
            QList<int> konten;
            std::optional<int> erste;
            for (const char* sSpalte : {"BNR", "OPNR"}) {
                const std::optional<int> n = nummer(q, sSpalte);
                if (!n || !m_kontoVonBNR.contains(*n)) continue;
                if (!erste || *n < *erste) erste = n;
                if (!konten.contains(konto(*n))) konten << konto(*n);
            }
            // An allocation between bookings 500 and 510 arrives twice, with N = 500 and N = 510,
            // and is taken with 500. If only 510 is in a group, it is taken with 510. The leading
            // 1 in the call drops the column ABGLEICH_NR.
            if (erste && *erste == q.Fields(0).AsInteger())
                hinzu(m_zuordnungen, q, konten, &TGruppe::zuordnungen, 1);
        });
    // Split rows of the residents' open items. A split head among the bookings that is no open item
    // of its group takes its split row along when deleted: that row is not read, the group is written
    // anew.
    for (auto it = m_kontoVonBNR.cbegin(); it != m_kontoVonBNR.cend(); ++it) {
        // A split head is recognised by a SPLITNR equal to its own BNR.
        const std::optional<int> sp = m_buchungen.Nummer(m_zeileVonBNR.value(it.key()), iSplitNr);
        if (sp && *sp == it.key() && !kontenVonOP.value(it.key()).contains(it.value()))
            m_gruppen[it.value()].bGeteilt = true;
    }
    if (!kontenVonOP.isEmpty())
        abfrage(
            "BestandSplitQuery",
            "select s.* from (select distinct x.OPNR as N from BUCHUNG x where {R} and x.OPNR is not null) n "
            "join SPLITBUCH s on s.BNR = n.N",
            [&](TIBQuery& q) {
                // The join on BNR rules out NULL here. {R} also covers unlisted residents within
                // the range, and their items have no account and are dropped.
                const QList<int> konten = kontenVonOP.value(*nummer(q, "BNR"));
                if (!konten.isEmpty()) hinzu(m_splits, q, konten, &TGruppe::splits, 0);
            });
    // Household-services rows of the cost accounts' bookings.
    if (bKostenkonten)
        abfrage("BestandHDQuery",
                "select h.* from BUCHUNG x join HDBUCH h on h.BNR = x.BNR where x.ONRSOLL = :IONR and "
                "x.KSOLL >= :K3 "
                "and x.KSOLL <= :K4 and x.DATUM >= :V and x.DATUM <= :B",
                [&](TIBQuery& q) { hinzu(m_hd, q, {konto(*nummer(q, "BNR"))}, &TGruppe::hd, 0); });
}

// ---- comparing ----------------------------------------------------------------------------------

bool TBuchungsbestand::gleicheWerte(const TTabelle& t, size_t z, const TSollZeile& soll, const QString& sOhne,
                                    const QStringList& verweise) const {
    const TDataSet::Row& r = t.zeilen[z];
    // Planned values are laid out in the order of the table's columns; a null pointer marks a
    // column the writer does not set.
    std::vector<const TSollWert*> werte(t.defs.size(), nullptr);
    for (const auto& [s, w] : soll.werte) {
        const int i = t.Spalte(s);
        if (i < 0) return false;
        werte[static_cast<size_t>(i)] = &w;
    }
    for (size_t i = 0; i < t.defs.size(); ++i) {
        const QString& sName = t.defs[i].Name;
        // The number given on writing cannot be known beforehand, and references are compared
        // separately by verweiseStimmen.
        if (sName == sOhne || verweise.contains(sName)) continue;
        // An unset column has to be NULL in the stored row, so a value added there by other means
        // makes the rows differ.
        if (!werte[i]) {
            if (!r[i].IsNull()) return false;
            continue;
        }
        if (r[i].IsNull()) return false;
        // The planned value is first brought into the type and scale of the column, so that both
        // sides are compared in the same form.
        TValue v(t.defs[i].Type, t.defs[i].Scale);
        wertSetzen(v, *werte[i]);
        if (v.IsNull() || TValue::Compare(r[i], v) != 0) return false;
    }
    return true;
}

bool TBuchungsbestand::Gleich(int iKNR, const TSollGruppe& soll) const {
    static const TGruppe kLeer;
    // This comes first because the rows may not have been read at all; an empty group would then
    // say nothing about the account.
    if (m_anzahl.value(iKNR, 0) != Debitseite(soll, m_iONR, iKNR, m_dtVon, m_dtBis)) return false;
    const auto it = m_gruppen.find(iKNR);
    // An account without a group is compared as an empty one; the map is not extended in a const
    // method.
    const TGruppe& g = it == m_gruppen.end() ? kLeer : it->second;
    if (g.bGeteilt || g.buchungen.size() != soll.buchungen.size() ||
        g.zuordnungen.size() != soll.zuordnungen.size() || g.splits.size() != soll.splits.size() ||
        g.hd.size() != soll.hd.size())
        return false;

    // The references of a row: each column the BNR of the booking it names, or NULL.
    std::vector<int> bnr(soll.buchungen.size(), 0);
    auto verweiseStimmen = [&bnr](const TTabelle& t, size_t z, const TSollZeile& s,
                                  const QStringList& spalten) {
        for (const QString& sSpalte : spalten) {
            const int i = t.Spalte(sSpalte);
            if (i < 0) return false;
            const TValue& v = t.zeilen[z][static_cast<size_t>(i)];
            const auto ref = std::find_if(s.verweise.cbegin(), s.verweise.cend(),
                                          [&sSpalte](const auto& p) { return p.first == sSpalte; });
            // A column without a planned reference has to be NULL; otherwise it must hold the BNR
            // found for the planned booking at that place.
            if (ref == s.verweise.cend()) {
                if (!v.IsNull()) return false;
            } else if (ref->second < 0 || static_cast<size_t>(ref->second) >= bnr.size() || v.IsNull() ||
                       v.AsInteger() != bnr[static_cast<size_t>(ref->second)]) {
                return false;
            }
        }
        return true;
    };
    // Each row of soll matched with a row of the group not taken yet.
    auto zuordnen = [&](const TTabelle& t, const std::vector<size_t>& ist, const std::vector<TSollZeile>& s,
                        const QString& sOhne, const QStringList& verweise, bool bVerweiseJetzt,
                        std::vector<size_t>* paare) {
        // A stored row serves one planned row, so two identical planned rows need two stored ones.
        // As the numbers of rows were compared before, full matching leaves no stored row over.
        std::vector<bool> belegt(ist.size(), false);
        for (const TSollZeile& zeile : s) {
            size_t j = 0;
            for (; j < ist.size(); ++j)
                if (!belegt[j] && gleicheWerte(t, ist[j], zeile, sOhne, verweise) &&
                    (!bVerweiseJetzt || verweiseStimmen(t, ist[j], zeile, verweise)))
                    break;
            if (j == ist.size()) return false;
            belegt[j] = true;
            // Pairs are added in the order of s, so paare[i] belongs to the planned row i.
            if (paare) paare->push_back(ist[j]);
        }
        return true;
    };

    const QStringList kBuchungsverweise{QStringLiteral("OPNR"), QStringLiteral("SPLITNR")};
    std::vector<size_t> paare;
    // Bookings refer to each other, and their numbers are unknown until all are paired, so this
    // pass compares values alone.
    if (!zuordnen(m_buchungen, g.buchungen, soll.buchungen, QStringLiteral("BNR"), kBuchungsverweise, false,
                  &paare))
        return false;
    const int iBNR = m_buchungen.Spalte(QStringLiteral("BNR"));
    // If the planned bookings 0 and 1 were paired with BNR 812 and 813, a reference to place 0 now
    // requires 812. The whole array must be filled before the check below, as a booking may refer
    // to a later one or to itself.
    for (size_t i = 0; i < paare.size(); ++i)
        bnr[i] = m_buchungen.Nummer(paare[i], iBNR).value_or(0);
    for (size_t i = 0; i < paare.size(); ++i)
        if (!verweiseStimmen(m_buchungen, paare[i], soll.buchungen[i], kBuchungsverweise)) return false;

    const QStringList kZuordnung{QStringLiteral("BNR"), QStringLiteral("OPNR")};
    const QStringList kNummer{QStringLiteral("BNR")};
    // The booking numbers are known by now, so references take part in the matching itself. Two
    // allocations of the same amount to different items are told apart that way.
    return zuordnen(m_zuordnungen, g.zuordnungen, soll.zuordnungen, QString(), kZuordnung, true, nullptr) &&
           zuordnen(m_splits, g.splits, soll.splits, QString(), kNummer, true, nullptr) &&
           zuordnen(m_hd, g.hd, soll.hd, QStringLiteral("NR"), kNummer, true, nullptr);
}

} // namespace abr_intern
