#pragma once
// The routines of the schema upkeep on any connection: each change probes the catalogue first and is
// committed retaining on the given transaction. The program's own upkeep at start is
// TMain_DM::mAktualisiereDatenbankStruktur; the import runs its own list of steps through these.

#include <QString>
#include <memory>

class TIBDatabase;
class TIBTransaction;

class TSchemaUpkeep {
public:
    TSchemaUpkeep(TIBDatabase& db, TIBTransaction& tr);
    ~TSchemaUpkeep();
    TSchemaUpkeep(const TSchemaUpkeep&) = delete;
    TSchemaUpkeep& operator=(const TSchemaUpkeep&) = delete;

    void RunCommit(const QString& sql);
    // The statement without a commit (a step of several statements); Commit() ends the step.
    void Run(const QString& sql);
    void Commit();
    // True when the query returns a row.
    bool Gefunden(const QString& sql);
    // ALTER TABLE … ADD when the column is missing (VARCHAR in WIN1252), then `folge` when given.
    void NeueSpalte(const char* tabelle, const char* spalte, const char* typ, const char* folge = nullptr);
    // BANKEN.BEZEICHNUNG, VERWALTER.VERWNAME, NKMASTER.VERW_NAME, NKGUTNA.KNRSTR widened where shorter.
    void Breiten();
    // BEWOHNER.IM_ERHPROZ with two decimals, its values kept (a leftover helper column is resolved).
    void ErhProzZweiNachkommastellen();
    // IOBJEKTE, IMIETER or ITERMINE as the shipped schema defines them, when missing.
    void StagingTabelle(const QString& tabelle);
    // The collation MIETERLIST when missing.
    void Kollation();
    bool FindTable(const QString& sTable);
    bool FindField(const QString& sTable, const QString& sFeld);
    // The statement run last (the failing one after an error).
    QString LetzteAnweisung() const;
    // After a failure: closes the statements and rolls the failed step back.
    void Abbrechen();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
