#pragma once
// The cause of an error of the database engine, told apart by the engine's error codes: the one table of
// codes that every German message about a caught database error rests on.

#include <QString>
#include <exception>
#include <functional>

// Causes told apart by the engine's error codes.
enum class TDBUrsache {
    KeinDatenbankfehler,  // not an error of the engine (the exception's own text is German)
    ServerAntwortetNicht, // no connection to the server (not running, not reachable)
    VerbindungWeg,        // the connection to the server broke off during work
    Anmeldung,            // user name or password wrong
    KeinRecht,            // the database user lacks a right (table, procedure, database)
    KeinDateirecht,       // the operating system refuses the file
    Sperrordner,          // the engine's lock folder may not be used
    Gesperrt,             // another user holds the row (lock conflict)
    Updatekonflikt,       // another user changed the same row at the same time (deadlock)
    Schreibgeschuetzt,    // the database is set to read only
    Heruntergefahren,     // the database is shut down
    Beschaedigt,          // empty, cut off, damaged pages, no database at all
    Ordner,               // a folder lies where the file should be
    Fehlt,                // no such file
    InBenutzung,          // the file is opened by another program
    Doppelt,              // unique key violated
    Verknuepft,           // foreign key violated
    Ungueltig,            // empty mandatory field, a check failed, a value of the wrong type
    ZuGross,              // numeric overflow
    ZuLang,               // text longer than its column
    Regel,                // a rule of the database (an exception of a trigger or procedure) refused
    NurLesen,             // a write in a transaction that may only read
    TabelleFehlt,         // the statement names a table the database does not have
    SpalteFehlt,          // ... a column
    ProzedurFehlt,        // ... a procedure
    SqlFehler,            // the statement's text is faulty
    Sonstige              // any other error of the engine
};

// The cause of an exception; KeinDatenbankfehler for anything but an error of the engine. sDatei: the
// database concerned (local file or "host/port:file"); empty when not known.
TDBUrsache DBUrsache(const std::exception& e, const QString& sDatei);

// "host/port:file" or "host:file" of a server into its parts; false for a local file.
bool DBServerAdresse(const QString& sDatei, QString& sHost, QString& sPort, QString& sPfad);
// The engine's lock folder: the one its message names, else its setting or default.
QString DBSperrordner(const QString& sMeldung);
// The rights this user lacks on a folder, as words ("das Schreibrecht"); empty when none is missing.
QString DBFehlendeRechte(const QString& sOrdner);

// The German text to show for a caught exception. The program sets its mapping (which also writes the
// engine's text to its service log); without one, an error of the engine gives a general German text with
// its code, any other exception its own message.
void DBFehlertextSetzen(std::function<QString(const std::exception&)> fText);
QString DBFehlertext(const std::exception& e);
