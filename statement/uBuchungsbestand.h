#pragma once
// The rows a booking step writes for one account, described before they are written, and the rows the
// step finds for its accounts: a step that would write what is there already leaves it untouched.

#include "platform/db/DataSet.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace abr_intern {

// A value as a writer sets it: SetAsInteger, SetAsCurrency, SetAsFloat, SetAsString, SetAsDate.
using TSollWert = std::variant<int64_t, Currency, double, QString, QDate>;

// One row a writer leaves: the columns it sets (every other column stays NULL) and the columns that
// hold the BNR of a booking of the same group (by its place in the group's bookings).
struct TSollZeile {
    std::vector<std::pair<QString, TSollWert>> werte;
    std::vector<std::pair<QString, int>> verweise;

    TSollZeile& operator()(const QString& sSpalte, TSollWert w);
    TSollZeile& Verweis(const QString& sSpalte, int iBuchung);
    // The set columns into the current record of ds, with the setter each value names.
    void Setzen(TDataSet& ds) const;
};

// What a step leaves for one account: its bookings and the rows that hang on them.
struct TSollGruppe {
    std::vector<TSollZeile> buchungen;   // BUCHUNG, without BNR
    std::vector<TSollZeile> zuordnungen; // BUCHZAHL, BNR and OPNR as references
    std::vector<TSollZeile> splits;      // SPLITBUCH, BNR as reference
    std::vector<TSollZeile> hd;          // HDBUCH, BNR as reference, without NR
};

// The bookings of house iONR in the period that a booking step would delete, per account (its
// group): for a cost account 40000..40036 its debit-side bookings, for a listed resident account its
// debit-side bookings with every booking of their open items; with them the BUCHZAHL rows of those
// bookings (as payment or as item), the SPLITBUCH rows of the residents' open items and the HDBUCH
// rows of the cost accounts' bookings (a group with a split head that is no open item of it is taken
// as differing). First the debit-side bookings are counted per account: the rows are read only when
// an account has as many as `erwartet` says it gets.
class TBuchungsbestand {
public:
    TBuchungsbestand(int iONR, const QDate& dtVon, const QDate& dtBis, bool bKostenkonten,
                     const QList<int>& bewohner, const QHash<int, int>& erwartet);

    // True when the group of iKNR holds exactly the rows of soll, every column alike (BNR and
    // HDBUCH.NR aside, references to the same bookings), and shares none with another group.
    bool Gleich(int iKNR, const TSollGruppe& soll) const;
    // The accounts with debit-side bookings in the period.
    QList<int> Konten() const { return m_anzahl.keys(); }

    // The debit-side bookings of iKNR in the period among the rows of soll.
    static int Debitseite(const TSollGruppe& soll, int iONR, int iKNR, const QDate& dtVon, const QDate& dtBis);

private:
    // The rows of one table as read.
    struct TTabelle {
        std::vector<TFieldDef> defs;
        QHash<QString, int> index;
        std::vector<TDataSet::Row> zeilen;
        int iErste = 0; // its first column in the rows read
        int Spalte(const QString& s) const { return index.value(s, -1); }
        size_t Hinzu(const TDataSet::Row& r);
        std::optional<int> Nummer(size_t z, int s) const;
    };
    struct TGruppe {
        std::vector<size_t> buchungen, zuordnungen, splits, hd;
        QSet<int> opnr;        // the open items of its debit-side bookings (resident accounts)
        bool bGeteilt = false; // shares a row with another group
    };

    void buchungZuordnen(size_t z, int iKNR);
    bool gleicheWerte(const TTabelle& t, size_t z, const TSollZeile& soll, const QString& sOhne,
                      const QStringList& verweise) const;

    TTabelle m_buchungen, m_zuordnungen, m_splits, m_hd;
    std::map<int, TGruppe> m_gruppen;
    QHash<int, int> m_anzahl; // debit-side bookings per account
    QHash<int, size_t> m_zeileVonBNR;
    QHash<int, int> m_kontoVonBNR;
    int m_iONR;
    QDate m_dtVon, m_dtBis;
};

} // namespace abr_intern
