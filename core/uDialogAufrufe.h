#pragma once
// The dialogs of the higher layers that the core opens (main window commands, bank lookups). The
// program block fills the table at start (masterdata registers its dialogs); an empty entry means
// the dialog is not part of this program and its command does nothing.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// One row of the bank-code directory offered for a choice.
struct TBankWahlZeile {
    QString BLZ, BANK, BIC, PLZ, ORT;
};

// What the main window hands to the import and gets back: counts and current numbers, the database
// file and the folders of the core.
struct TImportKontext {
    int iAnzObj = 0, iAktObj = 0, iAktVerw = 0, iAnzEinh = 0, iAktEinh = 0;
    QString dbName, UserDir, IniPfad, DsPfad, EXEPfad, DatenPfad, BackupPfad;
};

struct TDialogAufrufe {
    // House picker: positions on iONr; true and the chosen house in iONr when the user chose one.
    std::function<bool(int& iONr)> HausAuswahl;
    // Choice among several directory rows; the index of the row selected when the window closed,
    // -1 when none is.
    std::function<int(const QList<TBankWahlZeile>& aZeilen)> BankAuswahl;
    // House dialog, modal: new house (0), edit of Vars.iAktObj (1) or copy of it (2); iNeuNr is the
    // proposed number of a new or copied house.
    std::function<void(int iArt, int& iNeuNr)> HausDialog;
    // The import with the main connection closed: iSource 1 takes over another installation's
    // database file, 2 imports an earlier version's data. False when the import's own connection
    // could not be closed; the counts of k are the import's.
    std::function<bool(int iSource, TImportKontext& k)> DatenImport;
    // Resident dialog, modal, on the current house: a new unit with its resident (bNeu, the tenancy
    // from sVon to sBis, "dd.mm.yyyy") or the resident in Vars (iAktEinh, iAktKNR, iBewNr).
    std::function<void(bool bNeu, const QString& sVon, const QString& sBis)> BewDialog;
    // Statement dialog of Vars.iAktObj: the tenant statement with its title (type 1), or the household-
    // services certificate for the period of the house's first statement row (type 60).
    std::function<void(const QString& sAbrTitel)> Abrechnung;
    std::function<void(const QDate& dtVon, const QDate& dtBis)> HDBescheinigung;
    // List form: iArt as the commands set it (-1 for the evaluation lists), list kind listArt.
    std::function<void(int iArt, int listArt, bool inklAltenMieter)> ListeDrucken;
    // Letter dialog, modal.
    std::function<void()> Anschreiben;
};

TDialogAufrufe& DialogAufrufe();
