#pragma once
// German texts for the errors of the database engine. The user reads the cause and what to do; the
// engine's own (English) text goes to the service log only.

#include "platform/db/DBUrsache.h"

#include <QString>
#include <exception>
#include <initializer_list>

class TIBDatabase;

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

// True when the database refused the change by its own rules (a reference, a rule of a trigger), as
// opposed to a lock, a clash or a fault.
bool mDBAbgelehnt(const std::exception& e);

// The text for such a clash after which the dialog keeps the input for a second save.
QString mDBKonfliktText(const std::exception& e);

// Empty when the open database db has the tables named; else the German refusal "… ist keine
// Tarvion-Datenbank" naming sDatei and the missing tables (nothing has been written to it). By default the
// tables every database of the program holds.
QString mKeineTarvionDatenbank(TIBDatabase& db, const QString& sDatei,
                               std::initializer_list<const char*> tabellen = {"OBJEKTE", "BEWOHNER", "KONTEN",
                                                                              "STATUS"});
