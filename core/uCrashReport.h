#pragma once
// The program's handling of exceptions that no code caught: known database, automation and input errors
// get a German message and a fitting reaction; everything else goes to the status report.

#include "platform/sys/CrashReport.h"

#include <QString>

// Known cases, in the order in which they are tested.
enum class TAusnahmeFall {
    Sperrkonflikt,    // lock conflict on a no-wait transaction
    Zeigeroperation,  // invalid pointer operation
    ProzedurVeraltet, // stored procedure called with parameters it does not have
    Textverarbeitung, // automation component of the word processor missing
    VerbindungWeg,    // connection to the server lost
    Updatekonflikt,   // concurrent update of the same row
    Datumseingabe,    // invalid date typed into a date edit
    Unbekannt
};

struct TAusnahmeBefund {
    TAusnahmeFall Fall = TAusnahmeFall::Unbekannt;
    QString sProzedur; // name of the procedure for ProzedurVeraltet
};

// Sorts an exception into one of the known cases. Database errors are recognised by their Firebird
// error codes, the others by class name and message.
TAusnahmeBefund mAusnahmeEinordnen(const tsys::TExceptInfo& e);

// Title line of the status report: "Tarvion Statusbericht, Testversion (Programmversion vom <date>)".
QString mStatusberichtTitel(const QDateTime& dtProgrammVersion);
