#pragma once
// Letter module: the mail-merge data file, the working copies of the letter templates, the merged
// letter and the start of LibreOffice Writer.

#include "platform/db/DataSet.h"

#include <QString>

// A field's value as the data file and the letters show it: text as it is, numbers with two
// decimals and the decimal comma, dates dd.mm.yyyy, times hh:nn; empty numbers and dates give "".
QString mFeldText(TField& f);

// Writes the visible fields of every record of aTable as the semicolon-separated data file sOrdner +
// sDateiName (UTF-8 with byte-order mark, CR LF). The file is replaced only complete. A file that
// cannot be written for a denied access or because it is in use: the message and false; another
// failure to write raises EDatabaseError with the system's text.
bool mWriteMergeCsv(TDataSet& aTable, const QString& sDateiName, const QString& sOrdner);

// Copies the shipped template Vorlagen/sName of the program folder into the user data folder when
// the working copy is missing there (an existing one is never replaced). False after a copy error
// (with its message).
bool mCopyLetterTemplate(const QString& sName);

// One letter per record of aTable from the OpenDocument template sVorlage, each on a new page, into
// sZiel: every database field of the template shows the record's value of the column it names
// (nothing when the table has no such column); fields of the page styles show the first record's
// values. False and the reason in sFehler when the template cannot be read or sZiel not written.
bool mSerienbriefErstellen(TDataSet& aTable, const QString& sVorlage, const QString& sZiel, QString& sFehler);

// Opens the document in LibreOffice Writer (or the desktop's default application); a message and
// false when nothing could be started.
bool mStartWriter(const QString& sDatei);
