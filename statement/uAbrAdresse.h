#pragma once
// Address block and salutation of a statement row: the recipient's address lines, the block for the
// letter window, the letter salutation, the short name line of the following pages, and a postal
// address elsewhere (another resident address, an owner address or a contact). Line breaks inside
// the fields are a line feed followed by a carriage return.

#include <QString>

class TDataSet;

// How the Zusatz texts of an address enter the address block: taken over at all, and on a line of
// their own (else after a blank). The statement run takes them from its options.
struct TAdressOptionen {
    bool bZusatzUebernehmen = false;
    bool bZusatzNeueZeile = false;
};

// Fills the address fields of Main_DM->NKMasterIBDataSet (in insert or edit state, ONR and KNR set)
// from the current row of aIBQuery, the account query of the statement run (read by column name:
// Str, PLZOrt, LAND, VName, Name, Anrede, ..., ADR_NR_POSTANSCHRIFT, POSTANSCHRIFT_ART, AnredeBK; a
// tenant query also has BEWSTATUS). Does not post.
void mMakeAdresseNKMASTER(TDataSet& aIBQuery, const TAdressOptionen& o);

// Overwrite ADR_1, ADR_2, Strasse, PLZ_Ort and ADR of aIBDataSet with resident address liNR (BEWADR),
// owner address liNR (EIGADR) or contact liNR (LIEFERAN). An address that does not exist leaves the
// fields as they are. Each reads through a query of its own.
void mMakeAdresseNKMASTER_AusBewList(int liNR, TDataSet& aIBDataSet, const TAdressOptionen& o);
void mMakeAdresseNKMASTER_AusEigList(int liNR, TDataSet& aIBDataSet, const TAdressOptionen& o);
void mMakeAdresseNKMASTER_AusKontakt(int liNR, TDataSet& aIBDataSet, const TAdressOptionen& o);

// Letter salutation with the title: sBriefAn + " " + sTitel when a title is given, the salutation is
// not "Firma" and sBriefAn addresses a man or woman ("Herr", "Herrn", "Frau"); else sBriefAn.
QString mAnredeMitTitel(const QString& sBriefAn, const QString& sTitel, const QString& sAnrede);

// The letter salutation built from the salutation ("Frau", "Herr", "Herrn", "Familie"; two joined by
// "und", "&" or "/", or given as sAnrede2) and the names, each person by the last word of the name:
// "Sehr geehrte Frau Wolf, sehr geehrter Herr Wolf,". Two salutations share one name; a salutation
// that names no person, or more names than salutations, give "Sehr geehrte Damen und Herren,".
QString mBriefAnredeAusAnrede(const QString& sAnrede, const QString& sAnrede2, const QString& sTitel,
                              const QString& sTitel2, const QString& sName1, const QString& sName2);
