#pragma once
// German texts for the errors of the database engine. The user reads the cause and what to do; the
// engine's own (English) text goes to the service log only.

#include <QString>
#include <exception>
#include <initializer_list>

class TIBDatabase;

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
    Ungueltig,            // empty mandatory field or a check failed
    ZuGross,              // numeric overflow
    ZuLang,               // text longer than its column
    Regel,                // a rule of the database (an exception of a trigger or procedure) refused
    Sonstige              // any other error of the engine
};

// The cause of an exception; KeinDatenbankfehler for anything but an error of the engine.
// sDatei: the database concerned (local file or "host/port:file"), empty for the program's main
// database.
TDBUrsache mDBUrsache(const std::exception& e, const QString& sDatei = QString());

// The text to show: for an error of the engine its cause in German and what to do, naming the file,
// the server's address and port or the database user where they matter; the engine's own text is
// written to the service log (never into the result). Any other exception gives its own message.
QString mDBFehlerText(const std::exception& e, const QString& sDatei = QString());

// True for the two causes of a clash with another user's work (Gesperrt, Updatekonflikt), and for
// ESatzKonflikt (another user changed or holds the record a post writes).
bool mDBKonflikt(const std::exception& e);

// The text for such a clash after which the dialog keeps the input for a second save.
QString mDBKonfliktText(const std::exception& e);

// Empty when the open database db has the tables named; else the German refusal "… ist keine
// Tarvion-Datenbank" naming sDatei and the missing tables (nothing has been written to it). By default the
// tables every database of the program holds.
QString mKeineTarvionDatenbank(TIBDatabase& db, const QString& sDatei,
                               std::initializer_list<const char*> tabellen = {"OBJEKTE", "BEWOHNER", "KONTEN",
                                                                              "STATUS"});
