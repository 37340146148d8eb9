// The engine's errors in German: one table of causes by error code, one text per cause.

#include "core/uDBFehler.h"

#include "Lib/Constants.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mcamain.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <ibase.h>
#include <initializer_list>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString q = QStringLiteral("\"");

QString inQ(const QString& s) {
    return q + s + q;
}

// Main_DM's own database name wins. Vars serves as the fallback when the module does not exist yet
// or has no name set, so that an early error can still name its file. Without either the result is
// empty, and the callers must cope with that.
QString hauptDatenbank() {
    if (Main_DM && !Main_DM->IBDatabase1.DatabaseName.isEmpty()) return Main_DM->IBDatabase1.DatabaseName;
    return Vars ? Vars->sDatabaseName : QString();
}

// Tries the sources in order of nearness to the failed statement: the user of the live connection,
// then the name held by the main window, then the configured one. An empty name falls through to
// the next source.
QString benutzer() {
    if (Main_DM && Main_DM->IBDatabase1.Connected()) {
        const QString u = Main_DM->IBDatabase1.Param(QStringLiteral("user_name"));
        if (!u.isEmpty()) return u;
    }
    if (Main && !Main->sFBUsrNm.isEmpty()) return Main->sFBUsrNm;
    // This runs while another error is being turned into text, so a failure to read the configured
    // name must not escape and replace that error. The message then shows an empty pair of quotes
    // as the user.
    try {
        return TConstants::FirebirdUsername();
    } catch (...) {
        return QString();
    }
}

// The user this program runs as.
QString benutzerName() {
    // getpwuid gives null when the effective user id has no account entry; the placeholder then
    // stands in the adduser command of the Sperrordner text. The name is converted at once because
    // the entry lies in storage that a later call may overwrite.
    if (const passwd* pw = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("BENUTZER");
}

// simplified() turns the line breaks of a multi-line engine message into single blanks, which
// keeps a log entry on one line. Code that needs the separate lines, like the Regel case, must
// take Message() itself.
QString engineText(const EIBError& ib) {
    return ib.Message().simplified();
}

// "no permission for SELECT access to TABLE KONTEN" as German words: what the user may not do with what.
QString rechtText(const QString& m) {
    // Compiled once, on the first call. The quotes around the object name are optional and stay
    // outside the capture, and the name ends at the first blank or quote.
    static const QRegularExpression re(
        QStringLiteral("no permission for (\\w+) access to (\\w+) \"?([^\"\\s]+)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto r = re.match(m);
    // An empty result tells the KeinRecht case to use its general wording instead.
    if (!r.hasMatch()) return QString();
    // Verb and type are put in upper case for the comparisons below; the object name keeps the
    // spelling of the engine.
    const QString art = r.captured(1).toUpper(), typ = r.captured(2).toUpper(), name = r.captured(3);
    // The articles are in the accusative, as most of the phrases below need it. A type not listed
    // here gives the bare name without an article.
    const QString objekt = typ == QLatin1String("TABLE")       ? QStringLiteral("die Tabelle ") + name
                           : typ == QLatin1String("VIEW")      ? QStringLiteral("die Sicht ") + name
                           : typ == QLatin1String("PROCEDURE") ? QStringLiteral("die Prozedur ") + name
                           : typ == QLatin1String("GENERATOR") || typ == QLatin1String("SEQUENCE")
                               ? QStringLiteral("den Zähler ") + name
                           : typ == QLatin1String("DATABASE") ? QStringLiteral("die Datenbank ") + inQ(name)
                                                              : name;
    // "aus" in the DELETE phrase takes the dative: "die Tabelle KONTEN" becomes "der Tabelle
    // KONTEN", "den Zähler X" becomes "dem Zähler X". The second replacement cannot hit the
    // outcome of the first, which starts with "der ". A bare name has no article and stays as it
    // is.
    QString dativ = objekt;
    if (dativ.startsWith(QLatin1String("die "))) dativ.replace(0, 4, QStringLiteral("der "));
    if (dativ.startsWith(QLatin1String("den "))) dativ.replace(0, 4, QStringLiteral("dem "));
    // SELECT on TABLE KONTEN ends as "kein Recht, die Tabelle KONTEN zu lesen", DELETE as "kein
    // Recht, aus der Tabelle KONTEN zu löschen". A verb not listed falls back to "zu benutzen".
    const QString was =
        art == QLatin1String("SELECT")    ? objekt + QStringLiteral(" zu lesen")
        : art == QLatin1String("INSERT")  ? QStringLiteral("in ") + objekt + QStringLiteral(" zu schreiben")
        : art == QLatin1String("UPDATE")  ? objekt + QStringLiteral(" zu ändern")
        : art == QLatin1String("DELETE")  ? QStringLiteral("aus ") + dativ + QStringLiteral(" zu löschen")
        : art == QLatin1String("EXECUTE") ? objekt + QStringLiteral(" auszuführen")
        : art == QLatin1String("CREATE")  ? objekt + QStringLiteral(" anzulegen")
        : art == QLatin1String("ALTER")   ? objekt + QStringLiteral(" zu ändern")
        : art == QLatin1String("DROP")    ? objekt + QStringLiteral(" zu entfernen")
                                          : objekt + QStringLiteral(" zu benutzen");
    return QStringLiteral("kein Recht, ") + was;
}

// The layers below show a caught error through this mapping too.
const bool kFehlertextGesetzt = [] {
    // The constant exists for the side effect of its initializer, which registers the hook during
    // static initialization. The lambda passes no file, so errors that arrive this way are judged
    // against the main database.
    DBFehlertextSetzen([](const std::exception& e) { return mDBFehlerText(e); });
    return true;
}();

} // namespace

// mDBKonflikt and mDBAbgelehnt pass just the exception and so rely on the main database being
// filled in here. For an error from another database, name its file.
TDBUrsache mDBUrsache(const std::exception& e, const QString& sDatei) {
    return DBUrsache(e, sDatei.isEmpty() ? hauptDatenbank() : sDatei);
}

// ESatzKonflikt is recognised by its type alone and must be tested first, as it needs no lookup of
// an engine cause.
bool mDBKonflikt(const std::exception& e) {
    if (dynamic_cast<const ESatzKonflikt*>(&e)) return true;
    const TDBUrsache u = mDBUrsache(e);
    return u == TDBUrsache::Gesperrt || u == TDBUrsache::Updatekonflikt;
}

// Doppelt, Ungueltig, ZuGross and ZuLang give false here, although their texts also report a
// change that was not saved.
bool mDBAbgelehnt(const std::exception& e) {
    const TDBUrsache u = mDBUrsache(e);
    return u == TDBUrsache::Verknuepft || u == TDBUrsache::Regel;
}

// An ESatzKonflikt brings its complete text and gets no addition. For the rest the sentence about
// the kept input is appended whatever the cause, so call this after mDBKonflikt returned true and
// keep the dialog open.
QString mDBKonfliktText(const std::exception& e) {
    if (const auto* k = dynamic_cast<const ESatzKonflikt*>(&e)) return k->Message();
    return mDBFehlerText(e) +
           QStringLiteral(" Ihre Eingaben wurden noch nicht gespeichert und bleiben erhalten.");
}

QString mDBFehlerText(const std::exception& e, const QString& sDateiArg) {
    // Only an EIBError goes through the table of causes. Other exceptions return their own message
    // here, before anything is logged.
    const auto* ib = dynamic_cast<const EIBError*>(&e);
    if (!ib) {
        if (const auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->Message();
        return QString::fromUtf8(e.what());
    }
    // Resolved once, so that the log entry, the split of the address and the lookup of the cause
    // work with the same name.
    const QString sDatei = sDateiArg.isEmpty() ? hauptDatenbank() : sDateiArg;
    // Vars is null before the global objects are created and after their release; the text is then
    // built without a log entry. Every call for an engine error logs again, so fetch the text once
    // per error and keep it.
    if (Vars)
        Vars->mServiceLog(QStringLiteral("Datenbank") +
                          (sDatei.isEmpty() ? QString() : QStringLiteral(" ") + sDatei) +
                          QStringLiteral(": Fehler ") + QString::number(ib->IBErrorCode()) +
                          QStringLiteral(": ") + engineText(*ib));
    QString host, port, pfad;
    // host, port and pfad are used below only when this returned true. For a local file the name
    // in sDatei is itself the path.
    const bool server = DBServerAdresse(sDatei, host, port, pfad);
    const QString datei = inQ(QDir::toNativeSeparators(server ? pfad : sDatei));
    // Sentence opening for causes that can be reported without a known file name; it avoids
    // showing an empty pair of quotes.
    const QString dieDatei =
        sDatei.isEmpty() ? QStringLiteral("Die Datenbank") : QStringLiteral("Die Datenbankdatei ") + datei;
    // There is no default label, so a compiler that warns about unhandled enumerators points out a
    // new cause. A case that breaks instead of returning ends in the general text after the
    // switch.
    switch (mDBUrsache(e, sDatei)) {
    case TDBUrsache::KeinDatenbankfehler:
        break;
    case TDBUrsache::ServerAntwortetNicht:
        // Without a server address there is no host or port to check, so the advice is limited to
        // a restart.
        if (!server)
            return QStringLiteral("Die Datenbank-Engine antwortet nicht. Bitte starten Sie Tarvion neu.");
        return QStringLiteral("Der Server-PC ") + host + QStringLiteral(" antwortet nicht auf Port ") + port +
               QStringLiteral(": der Firebird-Server dort läuft nicht, oder der Server-PC ist nicht "
                              "erreichbar (ausgeschaltet, eine andere IP-Adresse, ein anderer Port oder eine "
                              "Firewall, die den Port sperrt).\r") +
               QStringLiteral("Bitte schalten Sie den Server-PC ein und starten Sie dort den Firebird-Server "
                              "(als Administrator: \"systemctl start firebird3.0\"); prüfen Sie IP-Adresse "
                              "und Port in den Netzwerkeinstellungen.\r") +
               sTarvionHilfeDatenbank;
    case TDBUrsache::VerbindungWeg:
        if (!server)
            return QStringLiteral("Die Verbindung zur Datenbank ist abgebrochen. Bitte starten Sie Tarvion "
                                  "neu.");
        return QStringLiteral("Die Verbindung zum Firebird-Server auf dem Server-PC ") + host +
               QStringLiteral(" (Port ") + port +
               QStringLiteral(
                   ") ist abgebrochen. Bitte prüfen Sie das Netzwerk und ob der Server-PC und sein "
                   "Firebird-Server laufen, und starten Sie Tarvion neu.");
    case TDBUrsache::Anmeldung:
        return QStringLiteral("Benutzername oder Kennwort für den Firebird-Server sind falsch. Bitte "
                              "prüfen Sie die Zugangsdaten in der Datei deployment.ini im Programmordner.");
    case TDBUrsache::KeinRecht: {
        // Takes the engine's original message, because the verb and the object are found nowhere
        // else in the exception data used here.
        const QString was = rechtText(ib->Message());
        const QString u = benutzer();
        return QStringLiteral("Der Datenbankbenutzer ") + inQ(u) + QStringLiteral(" hat ") +
               (was.isEmpty() ? QStringLiteral("nicht die nötigen Rechte an der Datenbank") : was) +
               QStringLiteral(".\r") +
               QStringLiteral("Bitte prüfen Sie den Benutzer in der Datei deployment.ini im Programmordner "
                              "(Abschnitt [Zugang]): ein Arbeitsplatz braucht Benutzer und Kennwort des "
                              "Server-PCs, ein einzelner PC den Benutzer SYSDBA. Auf dem Server-PC richtet "
                              "\"bash tools/tarvion.sh server\" den Benutzer und seine Rechte ein.");
    }
    case TDBUrsache::KeinDateirecht:
        // The advice names whoever needs the right: the server's account for a server connection,
        // the user's own account for a local file.
        return QStringLiteral("Tarvion darf die Datenbankdatei ") + datei +
               QStringLiteral(" nicht schreiben. Bitte geben Sie ") +
               (server ? QStringLiteral("dem Firebird-Server auf dem Server-PC (Benutzer firebird)")
                       : QStringLiteral("Ihrem Benutzer")) +
               QStringLiteral(" Schreibrechte für die Datei und ihren Ordner.");
    case TDBUrsache::Sperrordner: {
        // The folder is known only from the engine's message, not from the database name.
        const QString ordner = DBSperrordner(ib->Message());
        QString rechte = DBFehlendeRechte(ordner);
        // When no missing right could be named, the sentence still needs an object, so both rights
        // are given.
        if (rechte.isEmpty()) rechte = QStringLiteral("das Lese- und das Schreibrecht");
        // The adduser hint appears only for a folder owned by the account firebird, where joining
        // that group can help; the new login is needed because group membership is taken over at
        // login. For a folder that does not exist owner() is empty and the hint is left out.
        return QStringLiteral("Die Datenbank-Engine kann ihren Sperrordner ") +
               inQ(QDir::toNativeSeparators(ordner)) +
               QStringLiteral(" nicht benutzen: Ihrem Benutzer fehlt ") + rechte +
               QStringLiteral(" für diesen Ordner. Die Datenbank selbst ist in Ordnung.\r") +
               QStringLiteral("Bitte geben Sie Ihrem Benutzer Lese- und Schreibrecht für den Ordner") +
               (QFileInfo(ordner).owner() == QLatin1String("firebird")
                    ? QStringLiteral(" (er gehört dem Firebird-Server: als Administrator \"adduser ") +
                          benutzerName() + QStringLiteral(" firebird\", dann neu anmelden)")
                    : QString()) +
               QStringLiteral(", oder lassen Sie diesen PC über seinen Firebird-Server arbeiten (\"bash "
                              "tools/tarvion.sh server\").");
    }
    // mDBKonfliktText appends a sentence to this text and to the one for Updatekonflikt, so both
    // must end as complete sentences.
    case TDBUrsache::Gesperrt:
        return QStringLiteral("Ein anderer Benutzer bearbeitet diese Daten gerade; sie sind für ihn "
                              "gesperrt. Bitte warten Sie, bis er gespeichert hat, und versuchen Sie es dann "
                              "erneut.");
    case TDBUrsache::Updatekonflikt:
        return QStringLiteral(
            "Ein anderer Benutzer hat dieselben Daten gleichzeitig geändert. Bitte versuchen "
            "Sie es erneut.");
    // The gfix command gets the bare path even for a server connection, without host and port, so
    // it has to be run on the PC that holds the file. The same goes for Heruntergefahren.
    case TDBUrsache::Schreibgeschuetzt:
        return dieDatei +
               QStringLiteral(" ist auf \"nur lesen\" gestellt; Tarvion kann darin nichts speichern.\r") +
               QStringLiteral("Bitte stellen Sie sie wieder beschreibbar (als Administrator: \"gfix -mode "
                              "read_write ") +
               QDir::toNativeSeparators(server ? pfad : sDatei) + QStringLiteral("\").");
    case TDBUrsache::Heruntergefahren:
        return dieDatei +
               QStringLiteral(" ist zur Wartung heruntergefahren; niemand kann mit ihr arbeiten, bis sie "
                              "wieder freigegeben ist.\r") +
               QStringLiteral("Bitte warten Sie das Ende der Wartung ab, oder geben Sie sie frei (als "
                              "Administrator: \"gfix -online ") +
               QDir::toNativeSeparators(server ? pfad : sDatei) + QStringLiteral("\").");
    case TDBUrsache::Beschaedigt:
        return dieDatei +
               QStringLiteral(" ist beschädigt oder leer. Bitte spielen Sie eine Datensicherung zurück.");
    case TDBUrsache::Ordner:
        return QStringLiteral("An der Stelle der Datenbankdatei ") + datei +
               QStringLiteral(" liegt ein Ordner. Bitte legen Sie die Datenbankdatei dorthin oder spielen "
                              "Sie eine Datensicherung zurück.");
    case TDBUrsache::Fehlt:
        return QStringLiteral("Die Datenbankdatei ") + datei + QStringLiteral(" wurde nicht gefunden.") +
               (server ? QStringLiteral(" Bitte prüfen Sie den Installationsordner des Server-PCs in den "
                                        "Netzwerkeinstellungen.")
                       : QString());
    case TDBUrsache::InBenutzung:
        if (server) {
            // A server address that points back to this PC means the file is open here, which
            // changes the wording. The comparison is by exact text: this PC's network address or
            // host name counts as another PC.
            const bool hier = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
            return QStringLiteral("Die Datenbankdatei ") + datei +
                   (hier ? QStringLiteral(" ist auf diesem PC direkt geöffnet")
                         : QStringLiteral(" ist auf dem Server-PC direkt geöffnet")) +
                   QStringLiteral("; für Arbeitsplätze muss der Server-PC über den Firebird-Server arbeiten. "
                                  "Bitte stellen Sie auf dem Server-PC in den Netzwerkeinstellungen "
                                  "\"Server-PC\" ein und starten Sie Tarvion dort neu.");
        }
        // Without a server the file is opened directly, so the clash is with another process using
        // it, and the way out is to end that process or to switch this PC to server operation.
        return QStringLiteral("Die Datenbankdatei ") + datei +
               QStringLiteral(
                   " wird gerade von einem anderen Programm oder einer zweiten Tarvion-Sitzung "
                   "benutzt. Bitte beenden Sie das andere Programm und starten Sie Tarvion erneut. "
                   "Arbeiten Arbeitsplätze über den Firebird-Server mit diesen Daten, muss dieser "
                   "PC als Server-PC arbeiten: in der Datei deployment.ini im Programmordner im "
                   "Abschnitt [Netzwerk] \"Betrieb=Server\" eintragen.");
    case TDBUrsache::Doppelt:
        return QStringLiteral("Einen Eintrag mit diesem Schlüssel gibt es schon; er wurde nicht noch einmal "
                              "gespeichert.");
    case TDBUrsache::Verknuepft:
        return QStringLiteral("Der Eintrag hängt mit anderen Daten zusammen (er wird noch verwendet, oder "
                              "ein Eintrag, auf den er verweist, fehlt); die Änderung wurde nicht "
                              "gespeichert.");
    case TDBUrsache::Ungueltig:
        return QStringLiteral("Ein Pflichtfeld ist leer oder ein Wert ist nicht zulässig; die Änderung wurde "
                              "nicht gespeichert.");
    case TDBUrsache::ZuGross:
        return QStringLiteral("Ein Wert ist zu groß für sein Feld; die Änderung wurde nicht gespeichert.");
    case TDBUrsache::ZuLang:
        return QStringLiteral("Ein Text ist zu lang für sein Feld; die Änderung wurde nicht gespeichert.");
    case TDBUrsache::Regel: {
        // "exception 1", its name, its text, where it was raised
        const QStringList zeilen = ib->Message().split(QLatin1Char('\n'));
        for (int i = 0; i + 2 < zeilen.size(); ++i)
            if (zeilen[i].trimmed().startsWith(QLatin1String("exception ")))
                return QStringLiteral("Die Datenbank lehnt die Änderung ab: ") + zeilen[i + 2].trimmed();
        break;
    }
    // These causes offer the user nothing to correct, so they share the general text. They are
    // listed one by one to keep the switch complete.
    case TDBUrsache::NurLesen:
    case TDBUrsache::TabelleFehlt:
    case TDBUrsache::SpalteFehlt:
    case TDBUrsache::ProzedurFehlt:
    case TDBUrsache::SqlFehler:
    case TDBUrsache::Sonstige:
        break;
    }
    // The number is the same IBErrorCode written to the log above, so a user's report can be
    // matched to its entry.
    return QStringLiteral("Die Datenbank hat den Vorgang abgelehnt (Fehler ") +
           QString::number(ib->IBErrorCode()) +
           QStringLiteral("). Die Meldung der Datenbank steht im Service-Protokoll (") +
           QDir::toNativeSeparators(IniPfad + QStringLiteral("service_datei.log")) + QStringLiteral(").");
}

QString mKeineTarvionDatenbank(TIBDatabase& db, const QString& sDatei,
                               std::initializer_list<const char*> tabellen) {
    // Collects the missing tables instead of stopping at the first, so that the refusal can list
    // them together. An empty list of names accepts the database.
    QStringList fehlen;
    for (const char* t : tabellen)
        if (!db.TableExists(QString::fromLatin1(t))) fehlen << QString::fromLatin1(t);
    if (fehlen.isEmpty()) return QString();
    // The text promises that nothing was written, so the check must run before the first write to
    // db.
    return QStringLiteral("Die Datei \"") + QDir::toNativeSeparators(sDatei) +
           QStringLiteral("\" ist keine Tarvion-Datenbank: ihr fehlen die Tabellen des Programms (") +
           fehlen.join(QStringLiteral(", ")) + QStringLiteral("). Tarvion hat nichts in sie geschrieben.\r") +
           QStringLiteral("Bitte legen Sie an ihre Stelle die Datei ") + QFileInfo(sDatei).fileName() +
           QStringLiteral(" von Tarvion (aus dem Ordner \"Daten\" der Installation) oder spielen Sie eine "
                          "Datensicherung zurück.");
}
