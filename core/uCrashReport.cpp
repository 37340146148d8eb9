// Exceptions that reached the top: known cases get a German message and a fitting reaction.

#include "core/uCrashReport.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mcamain.h"
#include "platform/db/IBDatabase.h"

#include <QCoreApplication>
#include <algorithm>
#include <ibase.h>
#include <optional>
#include <vector>

namespace {

// The Firebird error codes of a database error; nullopt for any other exception.
std::optional<std::vector<long>> ibCodes(const tsys::TExceptInfo& e) {
    // Must stay in front of the rethrow, since std::rethrow_exception on a null pointer is
    // undefined behaviour.
    if (!e.Exception) return std::nullopt;
    try {
        // The stored exception can only be examined by type if it is thrown again; both handlers
        // catch it right here, so it never leaves the function.
        std::rethrow_exception(e.Exception);
    } catch (const EIBError& ib) {
        // The list may be empty and still counts as an engine error. mAusnahmeEinordnen relies on
        // this difference from nullopt.
        return ib.Codes();
    } catch (...) {
        // Any other exception carries no engine codes.
        return std::nullopt;
    }
}

bool contains(const QString& m, const QString& part) {
    return m.toUpper().contains(part.toUpper());
}

const QString kProzedurText = QStringLiteral("Input parameter mismatch for procedure ");

// Takes the rest of the line behind the marker text: "Input parameter mismatch for procedure
// P_TEST" followed by a line break and more text gives "P_TEST". Without the marker the result is
// empty.
QString prozedurName(const QString& m) {
    const int i = m.toUpper().indexOf(kProzedurText.toUpper());
    if (i < 0) return QString();
    QString rest = m.mid(i + kProzedurText.size());
    const int eol = rest.indexOf(QLatin1Char('\n'));
    if (eol >= 0) rest.truncate(eol);
    return rest.trimmed();
}

} // namespace

// Sorts an exception into one of the cases handled by MadExceptionHandler1Exception. The first
// matching branch wins, so their order is part of the rule. It only classifies: no message is
// shown and no transaction touched.
TAusnahmeBefund mAusnahmeEinordnen(const tsys::TExceptInfo& e) {
    TAusnahmeBefund b;
    const QString& m = e.Message;
    const std::optional<std::vector<long>> codes = ibCodes(e);
    const bool ib = codes.has_value();
    // False for every code when the exception did not come from the engine, so branches built on
    // has alone cannot match other exceptions.
    auto has = [&](long code) { return ib && std::find(codes->begin(), codes->end(), code) != codes->end(); };
    // Tested ahead of the update conflict: an error that carries the lock code together with the
    // three codes of that case ends up here and gets the offer to discard the edit.
    if (has(isc_lock_conflict)) {
        b.Fall = TAusnahmeFall::Sperrkonflikt;
    } else if (contains(m, QStringLiteral("Ungültige Zeigeroperation."))) {
        // Recognised by its text alone, whatever the exception class.
        b.Fall = TAusnahmeFall::Zeigeroperation;
    } else if (has(isc_prcmismat)) {
        b.Fall = TAusnahmeFall::ProzedurVeraltet;
        // The code decides the case; the text only supplies the name, which stays empty if the
        // message is worded differently.
        b.sProzedur = prozedurName(m);
    } else if (e.ClassName == QLatin1String("EOleSysError") &&
               (m == QLatin1String("Klasse nicht registriert") ||
                m == QLatin1String("Das angegebene Modul wurde nicht gefunden"))) {
        // Class and full text must both match exactly, including upper and lower case, unlike the
        // searches with contains.
        b.Fall = TAusnahmeFall::Textverarbeitung;
    } else if (has(isc_net_read_err) || has(isc_net_write_err) || has(isc_bad_db_handle) ||
               // the engine was shut down under the program: its handles are gone
               has(isc_bad_stmt_handle) || has(isc_att_shutdown) || has(isc_shutdown)) {
        // A single one of these codes is enough, because each means that the connection or its
        // handles can no longer be used.
        b.Fall = TAusnahmeFall::VerbindungWeg;
    } else if (ib ? has(isc_deadlock) && has(isc_update_conflict) && has(isc_concurrent_transaction)
                  : contains(m, QStringLiteral("deadlock")) &&
                        contains(m, QStringLiteral("update conflicts with concurrent update")) &&
                        contains(m, QStringLiteral("concurrent transaction number is"))) {
        // Engine errors need all three codes together; a deadlock code alone does not match. Only
        // exceptions without engine codes are judged by the three text parts, which must also all
        // be present.
        b.Fall = TAusnahmeFall::Updatekonflikt;
    } else if (e.ClassName == QLatin1String("EcxEditValidationError") &&
               (contains(m, QStringLiteral(
                                "Bitte geben Sie ein gültiges Datum in der Form \"TT.MM.JJJJ\" ein.")) ||
                contains(m, QStringLiteral("Datum muss im Bereich von")))) {
        // The class is required as well, so the same wording in another exception is not taken for
        // an input error.
        b.Fall = TAusnahmeFall::Datumseingabe;
    }
    // If no branch matched, Fall still has the initial value from TAusnahmeBefund.
    return b;
}

QString mStatusberichtTitel(const QDateTime& dtProgrammVersion) {
    return QStringLiteral("Tarvion Statusbericht, Testversion (Programmversion vom ") +
           dtProgrammVersion.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(')');
}

// Shows the message for the case found and either lets the program go on or asks it to quit. The
// report title is set before the case is known, so it is in place for an unknown exception too.
void TMain::MadExceptionHandler1Exception(const tsys::TExceptInfo& exceptIntf, bool& Handled) {
    // Assumed for all cases; only Unbekannt takes it back.
    Handled = true;
    // The report itself holds no computer, user or owner name; its title carries the program date.
    tsys::TCrashReporter::instance().SetTitle(mStatusberichtTitel(
        Vars && Vars->dtProgrammVersion.isValid() ? Vars->dtProgrammVersion : dtExeDatei));
    // The classification is finished before a message opens, so the dialogs below work with a
    // fixed result.
    const TAusnahmeBefund b = mAusnahmeEinordnen(exceptIntf);
    switch (b.Fall) {
    case TAusnahmeFall::Sperrkonflikt:
        mMeldung(
            QStringLiteral(
                "Ein Konflikt ist aufgetreten, weil ein anderer Benutzer diesen Datensatz auch gerade "
                "bearbeitet. Sie können warten, bis der andere Benutzer die Bearbeitung abgeschlossen hat "
                "und dann erneut versuchen, Ihre Änderungen zu speichern. Wenn diese Meldung mehrmals "
                "erscheint, ist der Datensatz dauerhaft gesperrt. Das Problem lässt sich dadurch lösen, dass "
                "die anderen Benutzer Tarvion schließen, damit die Sperrung aufgehoben wird und Sie "
                "speichern "
                "können. Wenn Sie keine oder nur minimale Änderungen vorgenommen haben, beantworten Sie die "
                "folgende Frage mit \"Nein\", die Bearbeitung wird dann abgebrochen."),
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        // Yes leaves the transaction and the entered data as they are, so the user can save again
        // later.
        if (mMeldung(
                QStringLiteral("Möchten Sie warten, bis der andere Benutzer die Bearbeitung abgeschlossen "
                               "hat oder die anderen Benutzer Tarvion geschlossen haben?"),
                TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes)
            break;
        // Discarding needs a second confirmation. Without a Yes nothing is rolled back, and the
        // user is told to save again.
        if (mMeldung(QStringLiteral("Die Bearbeitung wird abgebrochen und mögliche Änderungen werden nicht "
                                    "gespeichert. Fortfahren?"),
                     TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes) {
            // An exception can arrive while no data module exists, and there is nothing to discard
            // outside a transaction; both are checked before mVerwerfen is called.
            if (Main_DM && Main_DM->IBTransaction1.InTransaction()) Main_DM->mVerwerfen();
        } else {
            mMeldung(
                QStringLiteral("Warten Sie, bis der andere Benutzer die Bearbeitung abgeschlossen hat und "
                               "klicken Sie erneut auf Speichern. "),
                TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        }
        break;
    case TAusnahmeFall::Zeigeroperation:
        mFatalBeenden(QStringLiteral(
            "Während der Verarbeitung ist eine ungültige Zeigeroperation unbekannter Ursache aufgetreten. "
            "Das Programm muss nun beendet werden, starten Sie es anschließend bitte erneut."));
        // Needed although the program is ending: mFatalBeenden returns, and without the break the
        // next case would show its message too.
        break;
    case TAusnahmeFall::ProzedurVeraltet:
        // Every start brings the database's procedures to the program's build.
        mFatalBeenden(
            QStringLiteral("Der Aufruf der internen Prozedur \"") + b.sProzedur +
            QStringLiteral("\" ist fehlgeschlagen und muss aktualisiert werden. Bitte laden Sie sich über ") +
            sTarvionWebSeite +
            QStringLiteral(" -> Downloads (oder im Bereich \"Hilfe / Service\" über \"Internet Update\") "
                           "die aktuelle Programmversion von Tarvion herunter und installieren Sie diese auf "
                           "allen PCs, die mit diesen Daten arbeiten. Anschließend starten Sie Tarvion "
                           "erneut: beim Start werden die internen Prozeduren der Datenbank aktualisiert, "
                           "und diese Meldung sollte nicht mehr erscheinen.") +
            QStringLiteral("\r\nDas Programm muss nun beendet werden."));
        break;
    case TAusnahmeFall::Textverarbeitung:
        mMeldung(
            QStringLiteral("Während der Verarbeitung ist ein Fehler beim Laden von Komponenten der "
                           "Textverarbeitung aufgetreten. Mögliche Ursache ist, dass die Textverarbeitung "
                           "LibreOffice Writer nicht oder nicht vollständig installiert ist. Um das Problem "
                           "zu lösen, installieren Sie LibreOffice Writer (als Administrator: \"apt install "
                           "libreoffice-writer\") und versuchen Sie es anschließend erneut."),
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        break;
    case TAusnahmeFall::VerbindungWeg:
        mFatalBeenden(QStringLiteral("Die Verbindung zum Firebird Server-Dienst wurde unterbrochen! Das "
                                     "Programm wird nun beendet. Starten Sie es bitte neu."));
        break;
    case TAusnahmeFall::Updatekonflikt:
        // Unlike the lock conflict, this case asks nothing and leaves the transaction alone; the
        // user only gets advice.
        mMeldung(
            QStringLiteral(
                "Ein Konflikt ist aufgetreten, da ein anderer Benutzer diesen Datensatz zeitgleich "
                "bearbeitet. Sie können warten, bis der andere Benutzer die Bearbeitung abgeschlossen hat "
                "und es erneut versuchen. Wenn diese Meldung mehrmals erscheint, ist der Datensatz dauerhaft "
                "gesperrt. Das Problem lässt sich beheben, indem Tarvion an allen Arbeitsplätzen geschlossen "
                "und erneut geöffnet wird. Sollte die Meldung noch immer auftreten, scheint eine Verbindung "
                "fehlerhaft zu sein. In diesem Fall muss Tarvion an allen Arbeitsplätzen beendet und der "
                "Firebird-Dienst auf dem Server-PC neu gestartet werden (dort als Administrator: "
                "\"systemctl restart firebird3.0\")."),
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        break;
    case TAusnahmeFall::Datumseingabe:
        // The exception's own text is shown because it already tells the user which date is
        // expected.
        mMeldung(exceptIntf.Message, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        break;
    case TAusnahmeFall::Unbekannt:
        // Tells the caller that the exception was not dealt with here; no message is shown.
        Handled = false;
        break;
    }
}

// Shared way out for errors after which work cannot continue. The message comes first because it
// needs the user's answer before the program goes down.
void TMain::mFatalBeenden(const QString& sText) {
    mMeldung(sText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    // Cleared before the quit request, so code that still runs afterwards already sees false.
    bStartOK = false;
    // Only asks the event loop to end and then returns. Callers must leave their own work
    // themselves, as DatenimportClick does after a failed reconnect.
    QCoreApplication::quit();
}
