#pragma once
// Field access of the row writers: read by column name (a missing column reads as empty or 0), write
// texts cut to a length and to the column's width.

#include "platform/db/DataSet.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>

namespace abrzeilen {

// Fields of one dataset found by name once and then by the address of the name's literal: a row
// writer that runs for every line of a pass looks up no name per value. A new field list (another
// dataset, opened again) empties it.
class TFeldCache {
public:
    TField& operator()(TDataSet& ds, const char* name) {
        TField* f = Finden(ds, name);
        return f ? *f : ds.FieldByName(QString::fromLatin1(name)); // a missing field throws
    }
    // nullptr for a missing field
    TField* Finden(TDataSet& ds, const char* name) {
        if (&ds != m_ds || ds.FieldsGeneration() != m_gen) {
            m_plaetze.fill({});
            m_anzahl = 0;
            m_ds = &ds;
            m_gen = ds.FieldsGeneration();
        }
        // Open addressing by the literal's address; a full table looks the rest up by name.
        size_t i = (reinterpret_cast<uintptr_t>(name) >> 3) & (kPlaetze - 1);
        for (; m_plaetze[i].name; i = (i + 1) & (kPlaetze - 1))
            if (m_plaetze[i].name == name) return m_plaetze[i].feld;
        TField* f = ds.FindField(QString::fromLatin1(name));
        if (m_anzahl < kPlaetze / 2) {
            m_plaetze[i] = {name, f};
            ++m_anzahl;
        }
        return f;
    }

private:
    static constexpr size_t kPlaetze = 256;
    struct Platz {
        const char* name = nullptr;
        TField* feld = nullptr;
    };
    TDataSet* m_ds = nullptr;
    unsigned m_gen = 0;
    size_t m_anzahl = 0;
    std::array<Platz, kPlaetze> m_plaetze{};
};

// The fields of the rows every statement account writes and of the account query of its pass,
// shared by the writers of those rows.
extern TFeldCache masterFelder;   // master rows (NKMASTER)
extern TFeldCache detailFelder;   // cost and heating lines (NKDETAIL)
extern TFeldCache bewohnerFelder; // the account query of the pass

// The keys of the rows of a dataset whose key is unique, for a writer that asks for every row it
// writes whether its key is there already: read from the rows once, then kept by the writer (Neu
// after each post); read again when the dataset was opened again or its row count shows that its
// rows changed otherwise.
class TSchluesselMenge {
public:
    using Schluessel = std::array<int, 3>; // up to three integer key fields, the rest 0

    bool Enthaelt(TDataSet& ds, std::initializer_list<const char*> felder, const Schluessel& k) {
        if (&ds != m_ds || ds.FieldsGeneration() != m_gen ||
            static_cast<size_t>(ds.RecordCount()) != m_keys.size()) {
            m_keys.clear();
            m_ds = &ds;
            m_gen = ds.FieldsGeneration();
            std::array<TField*, 3> f{};
            int n = 0;
            for (const char* name : felder)
                f[n++] = &ds.FieldByName(QString::fromLatin1(name));
            for (ds.First(); !ds.Eof(); ds.Next()) {
                Schluessel z{};
                for (int i = 0; i < n; ++i)
                    z[i] = f[i]->AsInteger();
                m_keys.insert(z);
            }
        }
        return m_keys.count(k) > 0;
    }
    // The row with key k was posted.
    void Neu(const Schluessel& k) { m_keys.insert(k); }

private:
    TDataSet* m_ds = nullptr;
    unsigned m_gen = 0;
    std::set<Schluessel> m_keys;
};

inline TField* feld(TDataSet& ds, const QString& name) {
    return ds.FindField(name);
}

// A field's value; a missing field (nullptr) or an empty value reads as empty or 0.
inline QString txt(TField* f) {
    return f ? f->AsString() : QString();
}

inline double zahl(TField* f) {
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

inline int ganz(TField* f) {
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

inline QDate datum(TField* f) {
    return f && !f->IsNull() ? f->AsDate() : QDate();
}

inline Currency betrag(TField* f) {
    return f && !f->IsNull() ? f->AsCurrency() : Currency();
}

inline QString txt(TDataSet& ds, const QString& name) {
    return txt(feld(ds, name));
}

inline double zahl(TDataSet& ds, const QString& name) {
    return zahl(feld(ds, name));
}

inline int ganz(TDataSet& ds, const QString& name) {
    return ganz(feld(ds, name));
}

inline QDate datum(TDataSet& ds, const QString& name) {
    return datum(feld(ds, name));
}

inline Currency betrag(TDataSet& ds, const QString& name) {
    return betrag(feld(ds, name));
}

// s cut to n characters (all of it for n < 0) and to the column's width.
inline void setText(TField& f, const QString& s, int n = -1) {
    int w = n < 0 ? static_cast<int>(s.size()) : n;
    if (f.Size() > 0 && f.Size() < w) w = f.Size();
    f.SetAsString(s.left(w));
}

inline void setText(TDataSet& ds, const QString& name, const QString& s, int n = -1) {
    setText(ds.FieldByName(name), s, n);
}

inline void setZahl(TField& f, double v) {
    f.SetAsFloat(v);
}

// An amount as it is (the column rounds to its places by the one rule).
inline void setZahl(TField& f, Currency v) {
    f.SetAsCurrency(v);
}

inline void setZahl(TDataSet& ds, const QString& name, double v) {
    setZahl(ds.FieldByName(name), v);
}

inline void setZahl(TDataSet& ds, const QString& name, Currency v) {
    setZahl(ds.FieldByName(name), v);
}

inline void setGanz(TField& f, int v) {
    f.SetAsInteger(v);
}

inline void setGanz(TDataSet& ds, const QString& name, int v) {
    setGanz(ds.FieldByName(name), v);
}

inline void setDatum(TField& f, const QDate& d) {
    if (d.isValid())
        f.SetAsDate(d);
    else
        f.Clear();
}

} // namespace abrzeilen
