#pragma once
// Names of the codes the program keeps as numbers: country, statement type, house kind, key type,
// the account selection of a statement step, the ranges of the account numbers and the length of an
// account name. The stored values stay; the code is converted where it is read.

#include <QString>

// The country of the installation (STATUS.LAND).
enum class TLand { Deutschland = 1, Oesterreich = 2, Schweiz = 3 };

// STATUS.LAND: an empty or unknown code is Germany.
constexpr TLand LandAusCode(int iCode) {
    return iCode == 2 ? TLand::Oesterreich : iCode == 3 ? TLand::Schweiz : TLand::Deutschland;
}

// The kind of a house (OBJEKTE.BSONST).
enum class TObjektArt {
    Mietshaus = 0,
    Eigentuemergemeinschaft = 1,
    Sondereigentum = 2, // owners' association whose owners let their units: tenants settled per owner
};

// The type of a statement run (Vars->iAbrTyp 1 to 5; other values are no statement run).
enum class TAbrTyp {
    Keiner = 0,
    Mieter = 1,                   // tenants' statement
    EigentuemerUndMieter = 2,     // owners' statement with the tenants' statements
    Eigentuemer = 3,              // owners' statement
    Wirtschaftsplan = 4,          // business plan of the owners
    WirtschaftsplanUndMieter = 5, // business plan with the tenants' advance payments
};

constexpr TAbrTyp AbrTypAusCode(int iCode) {
    return iCode >= 1 && iCode <= 5 ? static_cast<TAbrTyp>(iCode) : TAbrTyp::Keiner;
}
// Types 2 to 5: owners' statements and business plans.
constexpr bool IstEigentuemerTyp(TAbrTyp t) {
    return t != TAbrTyp::Keiner && t != TAbrTyp::Mieter;
}
// Types 2 and 3: the owners' statements with their reserves.
constexpr bool MitRuecklagen(TAbrTyp t) {
    return t == TAbrTyp::EigentuemerUndMieter || t == TAbrTyp::Eigentuemer;
}
// Types 4 and 5.
constexpr bool IstWirtschaftsplan(TAbrTyp t) {
    return t == TAbrTyp::Wirtschaftsplan || t == TAbrTyp::WirtschaftsplanUndMieter;
}
// Types 2 and 5: the owners' run with a resident pass over the same costs.
constexpr bool MitMieterDurchgang(TAbrTyp t) {
    return t == TAbrTyp::EigentuemerUndMieter || t == TAbrTyp::WirtschaftsplanUndMieter;
}

// The type of an allocation key (BUSCHLU/EUSCHLU.ART).
enum class TSchlArt {
    Keine = 0,
    Festanteil = 1, // fixed shares weighted by the resident's days
    Zeitanteil = 2, // time-weighted values (person days)
    Festbetrag = 3, // a value per account
    Zaehler = 4,    // meter readings
};

// The stored code as it stands (a code outside 1..4 is written back unchanged and matches no type).
constexpr TSchlArt SchlArtAusCode(int iCode) {
    return static_cast<TSchlArt>(iCode);
}
constexpr int SchlArtCode(TSchlArt a) {
    return static_cast<int>(a);
}
// Keys of type 1 and 2: shares of the house, divided by the key's house total.
constexpr bool IstAnteilSchluessel(TSchlArt a) {
    return a == TSchlArt::Festanteil || a == TSchlArt::Zeitanteil;
}

// The person accounts a statement step takes (the statement dialog's iStatusAusgabeKonten).
enum TKontenAuswahl : int {
    kaBewohnerKonten = 7,    // resident accounts (KBEW 'J', keys of BUSCHLU)
    kaEigentuemerKonten = 8, // owner accounts (KBEW 'N', keys of EUSCHLU)
    kaAlleKonten = 9,        // both
};

// ---- account numbers ------------------------------------------------------------------------------
// Resident accounts 100000..199999, owner accounts 200000..299999; the last two digits number the
// accounts of a unit: 00 is the unit's base account, 01..99 its former residents or owners.

constexpr int kBewohnerKontenVon = 100000;
constexpr int kEigentuemerKontenVon = 200000;
constexpr int kPersonenKontenBis = 300000; // first number after the owner accounts

constexpr bool IstBewohnerKonto(int iKNR) {
    return iKNR >= kBewohnerKontenVon && iKNR < kEigentuemerKontenVon;
}
constexpr bool IstEigentuemerKonto(int iKNR) {
    return iKNR >= kEigentuemerKontenVon && iKNR < kPersonenKontenBis;
}
// General-ledger accounts (costs, income, banks): the numbers below the resident accounts.
constexpr bool IstSachkonto(int iKNR) {
    return iKNR < kBewohnerKontenVon;
}
// A unit's base account (suffix 00).
constexpr bool IstBasiskonto(int iKNR) {
    return iKNR % 100 == 0;
}
// The same test in SQL on the account-number column sSpalte.
inline QString SqlBasiskonto(const QString& sSpalte) {
    return QStringLiteral("mod(%1, 100) = 0").arg(sSpalte);
}
// The account ranges in SQL on the account-number column sSpalte.
inline QString SqlBewohnerKonto(const QString& sSpalte) {
    return QStringLiteral("(%1 >= %2 and %1 < %3)")
        .arg(sSpalte)
        .arg(kBewohnerKontenVon)
        .arg(kEigentuemerKontenVon);
}
inline QString SqlEigentuemerKonto(const QString& sSpalte) {
    return QStringLiteral("(%1 >= %2 and %1 < %3)")
        .arg(sSpalte)
        .arg(kEigentuemerKontenVon)
        .arg(kPersonenKontenBis);
}
// Cost and other accounts below the resident accounts.
inline QString SqlSachkonto(const QString& sSpalte) {
    return QStringLiteral("%1 < %2").arg(sSpalte).arg(kBewohnerKontenVon);
}
// The length of an account name (KONTEN.KBEZ VARCHAR(188)).
constexpr int kKontoBezLaenge = 188;

// The unit number of a resident or owner account.
constexpr int EinheitAusKonto(int iKNR) {
    return (iKNR % 100000) / 100;
}
