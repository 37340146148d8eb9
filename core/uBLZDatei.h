#pragma once
// The German bank-code file in the Bundesbank's fixed-width format (one 168-character record per
// line, ISO 8859-1) and its load into the bank-code directory ONLBBLZ.

#include <QList>
#include <QString>

class TIBDatabase;
class TIBTransaction;

struct TBLZSatz {
    QString BLZ;  // bank code without leading zeros
    QString NBLZ; // successor code, "0" when the code is still in use
    QString BANK;
    QString BIC; // empty for most branches
    QString PLZ;
    QString ORT;
    int iMerkmal = 1; // 1 the bank's main entry, 2 a branch
};

// Reads the records of the file; false with the reason (German, naming the line) when the file
// cannot be read or a line is no record of that format.
bool mBLZDateiLesen(const QString& sDatei, QList<TBLZSatz>& aSaetze, QString& sFehler);

// Replaces the German rows (LAND 1) of ONLBBLZ by the records of the file in one step: committed
// (retaining) at the end, rolled back (retaining) on any failure, so the old directory stays.
// Returns the number of rows written, -1 on failure with the reason in sFehler.
int mBLZDateiImportieren(TIBDatabase& db, TIBTransaction& tr, const QString& sDatei, QString& sFehler);

// The folder where the system keeps the Bundesbank's file (libktoblzcheck's data folder) and the
// newest file of it there; empty when there is none.
QString mBLZDateiOrdner();
QString mBLZDateiInstalliert();
