#pragma once
// The context of one statement run: everything the engine reads of the program's global state (house,
// statement type, country, key list, VAT rates, sender data) and how it reports progress and messages.
// An entry point (mAbrechnungErstellen, the dialog's booking steps, the certificate) builds it once
// with mAbrKontextAusVars and hands it down; the engine's steps read only this value, never Vars, the
// data modules' scratch queries or a widget.

#include "core/mGlobvars.h"
#include "core/uKennungen.h"

#include <QString>

#include <functional>

// Messages of a step. An empty callback drops the message (a run without a window); Frage then
// answers with its default.
struct TAbrMeldungen {
    std::function<void(const QString&)> Hinweis; // information
    std::function<void(const QString&)> Warnung; // a doubtful input the step goes past
    std::function<void(const QString&)> Fehler;  // a failure the step reports and survives
    std::function<bool(const QString&, bool bVorgabe)> Frage;

    void mHinweis(const QString& s) const {
        if (Hinweis) Hinweis(s);
    }
    void mWarnung(const QString& s) const {
        if (Warnung) Warnung(s);
    }
    void mFehler(const QString& s) const {
        if (Fehler) Fehler(s);
    }
    bool mFrage(const QString& s, bool bVorgabe) const { return Frage ? Frage(s, bVorgabe) : bVorgabe; }
};

struct TAbrKontext {
    // ---- house and run ---------------------------------------------------------------------------
    int iONR = 0;     // current house (Vars->iAktObj)
    int iAktVerw = 0; // its manager
    int iAktBank = 0;
    int iAbrTypCode = 0; // Vars->iAbrTyp as stored
    TAbrTyp AbrTyp = TAbrTyp::Mieter;
    TLand Land = TLand::Deutschland;

    // ---- number formats and rates ----------------------------------------------------------------
    int iAbrNachkommastellen = 0;
    QString sGeldSymbol;
    MwstSaetze_Typ Mwst_Saetze{};
    double rMwstSatzAustria_BK = 0, rMwstSatzAustria_HK = 0;
    double rMwstSatzAustria_BK_Privat = 0, rMwstSatzAustria_HK_Privat = 0;

    // ---- the house's keys (totals are written by the key-total step) -----------------------------
    UschlList_Typ* USchlList = nullptr;

    // ---- engine steps and preparation: house kind, advance-payment kinds ---------------------------
    TObjektArt ObjektArt = TObjektArt::Mietshaus; // iObjektArt
    VZArten_Typ BewVZArten{};                     // residents' advance-payment kinds
    VZArten_Typ EigVZArten{};                     // owners'

    // ---- the dialog's booking step (year-end and advance-payment bookings) -----------------------
    int iKNR = 0; // the house's bank account, credit side of the year-end bookings

    // ---- callbacks -------------------------------------------------------------------------------
    TAbrMeldungen Meldungen;
};

// The context of the current house from the global state; messages go to the program's message
// boxes when a QApplication runs.
TAbrKontext mAbrKontextAusVars();
// The same for the booking step, with the advance-payment kinds of the current house read afresh.
TAbrKontext mBuchungsKontextAusVars();
