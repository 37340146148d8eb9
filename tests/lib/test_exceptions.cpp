// The fixed texts of the library's exceptions.

#include "Lib/Utils.h"
#include "LibTest.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Lib::TUtils;

// Runs a table of calls that are expected to throw and compares each message with its exact text.
// messageOf invokes one callable and turns a caught ELibException into its message; a call that
// returns normally yields a placeholder that equals no expected text, so a missing throw shows up
// as an ordinary mismatch. An exception of another type is not caught here and ends the test at
// that row. The comparison covers blanks, punctuation and line breaks, so any change of wording
// must be made in the table as well.
QString messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ELibException& e) {
        return e.Message();
    }
    return QStringLiteral("<nothing raised>");
}

// Blank arguments are not treated alike, and the rows pin the difference. The resource text
// appends its argument untrimmed, so " x " keeps both blanks and "  " is added without a colon.
// The handover text trims " S " to S, the "something went wrong" text drops a blank argument, and
// the "can't be empty" text puts "Value" in its place. With two arguments the handover method
// takes the action first but prints the status first.
TEST(ExceptionsTest, FixedTexts) {
    // An unnamed local type is enough, as the rows are used only in this test. The array has no
    // fixed size, so a new case needs just one more row.
    const struct {
        // Printed when a row fails; it is the only hint to which call was meant, so it should stay
        // unique.
        const char* name;
        // Wrapping the call delays it until messageOf runs it inside its try block; called
        // directly in the table, it would throw while the array is being built.
        std::function<void()> raise;
        // As a QString the expected text is decoded from UTF-8 once, so umlauts are compared as
        // characters and not as bytes.
        QString text;
    } cases[] = {
        {"resource", [] { TUtils::ThrowExceptionCouldNotFindTheResource("Mieter 4"); },
         "Daten wurden nicht gefunden: Mieter 4"},
        {"resource blank", [] { TUtils::ThrowExceptionCouldNotFindTheResource("  "); },
         "Daten wurden nicht gefunden  "},
        {"resource untrimmed", [] { TUtils::ThrowExceptionCouldNotFindTheResource(" x "); },
         "Daten wurden nicht gefunden:  x "},
        {"deprecated", [] { TUtils::ThrowExceptionDeprecatedMethod("A", "B"); },
         "This method is Deprecated [A] use [B instead"},
        {"duplicate", [] { TUtils::ThrowExceptionDuplicateDataAreNotAllowed(); },
         "Doppelte Daten sind nicht erlaubt"},
        {"file", [] { TUtils::ThrowExceptionFileDoesntExist("a.ini"); }, "Datei [a.ini] existiert nicht"},
        {"forbidden", [] { TUtils::ThrowExceptionForbidden(); }, "Zugriffsverletzung"},
        {"version", [] { TUtils::ThrowExceptionIncompatibleSystemVersion("2.1"); },
         "Inkompatible Version der Systeme: 2.1"},
        {"integrity", [] { TUtils::ThrowExceptionIntegrityError("x.zip"); },
         "Die Datei x.zip hat einen Integritätsfehler"},
        {"json", [] { TUtils::ThrowExceptionInvalidJsonValue("{x"); }, "Unbekannter JSON Wert: {x"},
        {"invalid", [] { TUtils::ThrowExceptionInvalidValue(""); }, "Unzulässige Werte"},
        {"invalid named", [] { TUtils::ThrowExceptionInvalidValue("Port", "abc"); },
         "Unzulässige Werte: Port [abc]"},
        {"not implemented", [] { TUtils::ThrowExceptionMethodIsNotImplmented(""); },
         "Method is not implemented"},
        {"not implemented X", [] { TUtils::ThrowExceptionMethodIsNotImplmented("X"); },
         "Method is not implemented: X"},
        {"internet", [] { TUtils::ThrowExceptionNoConnectionInternet(); },
         "Bitte Internetverbindung überprüfen"},
        {"server", [] { TUtils::ThrowExceptionNoConnectionToServer("Server"); },
         "Verbindung zum Server nicht möglich"},
        {"no change", [] { TUtils::ThrowExceptionNoDataWasChanged(); },
         "Es wurde keine Änderung durchgeführt"},
        {"param", [] { TUtils::ThrowExceptionParamIsRequired("id"); }, "Param [id] is required"},
        {"wrong", [] { TUtils::ThrowExceptionSomethingWentWrong(" "); }, "Hier ist etwas schief gelaufen"},
        {"wrong X", [] { TUtils::ThrowExceptionSomethingWentWrong("X"); },
         "Hier ist etwas schief gelaufen: X"},
        {"db not ready", [] { TUtils::ThrowExceptionTheDatabaseIsNotReady(""); },
         "The database is not ready, this process may take a while.\r\n\r\nPlease contact support if the "
         "issue persists"},
        {"db not ready X", [] { TUtils::ThrowExceptionTheDatabaseIsNotReady("TARVION"); },
         "The TARVION database is not ready, this process may take a while.\r\n\r\n"
         "Please contact support if the issue persists"},
        {"corrupted", [] { TUtils::ThrowExceptionTheFileIsCorrupted("ZIP"); },
         "Die ZIP-Datei scheint beschädigt zu sein"},
        {"handover", [] { TUtils::ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction(); },
         "The current flat handover protocol status does not allow this action"},
        {"handover status",
         [] { TUtils::ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction(" S "); },
         "The current flat handover protocol status does not allow this action\r\n[Status = S]"},
        {"handover both",
         [] { TUtils::ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction("A", "S"); },
         "The current flat handover protocol status does not allow this action\r\n[Status = S]\r\n[Aktion = "
         "A]"},
        {"search", [] { TUtils::ThrowExceptionTheSearchIsEmpty(); }, "Kein Suchergebnis"},
        {"session", [] { TUtils::ThrowExceptionTheSessionHasExpired(); },
         "Ihre Sitzung ist abgelaufen, bitte erneut anmelden!"},
        {"password", [] { TUtils::ThrowExceptionUserHasNoPassword(); },
         "Der Benutzer hat kein Passwort hinterlegt.Bitten Sie einen Administrator, ein Passwort für diesen "
         "Benutzer zu hinterlegen"},
        {"empty Name", [] { TUtils::ThrowExceptionValueCantBeEmpty("Name"); }, "Name darf nicht leer sein"},
        {"empty blank", [] { TUtils::ThrowExceptionValueCantBeEmpty(" "); }, "Value darf nicht leer sein"},
        {"custom", [] { TUtils::DoCustomExecption(nullptr, std::runtime_error("x")); },
         "Method is not implemented: TUtils.DoCustomExecption"},
        {"shared docs", [] { TUtils::GetSharedDocumentsPath(); },
         "This method is Deprecated [GetSharedDocumentsPath] use [GetPublicPath instead"},
        {"project", [] { TUtils::ProjectName(); },
         "Not implemented TConstants.MinServerVersion, please, implement it properly"},
        {"device store", [] { TUtils::OpenDeviceStore("x"); },
         "Method is not implemented: TUtils.OpenDeviceStore"},
        {"map", [] { TUtils::OpenMapShareSheet(1.0, 2.0); },
         "Method is not implemented: TUtils.OpenMapShareSheet"},
        {"mail empty", [] { TUtils::SendEmail({}, "Betreff"); }, "Empfänger ist leer"},
        {"mail", [] { TUtils::SendEmail({"a@b.de"}, "Betreff"); }, "TUtils.SendEmail"},
    };
    // A mismatch does not stop the loop, so one run reports every wrong text.
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(c.raise), c.text) << c.name;
}

} // namespace
