// The fixed error texts of the library.

#include "Lib/Utils.h"

namespace Lib {

namespace {

// ": " and the untrimmed argument when it is not blank, else the argument as it is.
QString detail(const QString& v) {
    return v.trimmed().isEmpty() ? v : QStringLiteral(": ") + v;
}

// Single exit of the throwing methods here, so callers can catch one type, ELibException.
// [[noreturn]] tells the compiler that nothing after a call is reached.
[[noreturn]] void raise(const QString& text) {
    throw ELibException(text);
}

} // namespace

void TUtils::DoCustomExecption(QObject* Sender, const std::exception& E) {
    (void)Sender;
    (void)E;
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.DoCustomExecption"));
}

// detail() brings its own colon: "Kunde 5" gives "Daten wurden nicht gefunden: Kunde 5", while an
// empty argument leaves the bare sentence. The argument is inserted by one arg() call, so a "%1"
// inside it stays literal.
void TUtils::ThrowExceptionCouldNotFindTheResource(const QString& AValue) {
    raise(QStringLiteral("Daten wurden nicht gefunden%1").arg(detail(AValue)));
}

void TUtils::ThrowExceptionDeprecatedMethod(const QString& AOld, const QString& ANew) {
    raise(QStringLiteral("This method is Deprecated [") + AOld + QStringLiteral("] use [") + ANew +
          QStringLiteral(" instead"));
}

void TUtils::ThrowExceptionDuplicateDataAreNotAllowed() {
    raise(QStringLiteral("Doppelte Daten sind nicht erlaubt"));
}

// The name goes in without detail(); the brackets keep an empty one visible, as "Datei []
// existiert nicht".
void TUtils::ThrowExceptionFileDoesntExist(const QString& AValue) {
    raise(QStringLiteral("Datei [%1] existiert nicht").arg(AValue));
}

void TUtils::ThrowExceptionForbidden() {
    raise(QStringLiteral("Zugriffsverletzung"));
}

void TUtils::ThrowExceptionIncompatibleSystemVersion(const QString& AValue) {
    raise(QStringLiteral("Inkompatible Version der Systeme%1").arg(detail(AValue)));
}

void TUtils::ThrowExceptionIntegrityError(const QString& AValue) {
    raise(QStringLiteral("Die Datei %1 hat einen Integritätsfehler").arg(AValue));
}

// parseAny passes the whole text it could not parse, so the message can be as long as the input.
void TUtils::ThrowExceptionInvalidJsonValue(const QString& AValue) {
    raise(QStringLiteral("Unbekannter JSON Wert%1").arg(detail(AValue)));
}

void TUtils::ThrowExceptionInvalidValue(const QString& AValue) {
    raise(QStringLiteral("Unzulässige Werte%1").arg(detail(AValue)));
}

// Joins both parts and leaves the rest to the overload above: "DUE" and "abc" give "Unzulässige
// Werte: DUE [abc]". The brackets make the joined text non-blank, so the colon appears even when
// both arguments are empty.
void TUtils::ThrowExceptionInvalidValue(const QString& AName, const QString& AValue) {
    ThrowExceptionInvalidValue(AName + QStringLiteral(" [") + AValue + QLatin1Char(']'));
}

// The device stubs pass their own name: "TUtils.OpenMap" gives "Method is not implemented:
// TUtils.OpenMap".
void TUtils::ThrowExceptionMethodIsNotImplmented(const QString& AValue) {
    raise(QStringLiteral("Method is not implemented%1").arg(detail(AValue)));
}

void TUtils::ThrowExceptionNoConnectionInternet() {
    raise(QStringLiteral("Bitte Internetverbindung überprüfen"));
}

void TUtils::ThrowExceptionNoConnectionToServer(const QString& AServerName) {
    raise(QStringLiteral("Verbindung zum %1 nicht möglich").arg(AServerName));
}

void TUtils::ThrowExceptionNoDataWasChanged() {
    raise(QStringLiteral("Es wurde keine Änderung durchgeführt"));
}

void TUtils::ThrowExceptionParamIsRequired(const QString& AValue) {
    raise(QStringLiteral("Param [%1] is required").arg(AValue));
}

// Unlike detail(), this drops a blank argument altogether, so one made of spaces leaves no
// trailing spaces in the message.
void TUtils::ThrowExceptionSomethingWentWrong(const QString& AValue) {
    raise(QStringLiteral("Hier ist etwas schief gelaufen%1")
              .arg(AValue.trimmed().isEmpty() ? QString() : QStringLiteral(": ") + AValue));
}

void TUtils::ThrowExceptionTheDatabaseIsNotReady(const QString& AValue) {
    // The format has no spaces around %1, so mid supplies them: "Main" yields "The Main database
    // is", a blank argument "The database is" with a single space.
    const QString mid =
        AValue.trimmed().isEmpty() ? QStringLiteral(" ") : QLatin1Char(' ') + AValue + QLatin1Char(' ');
    raise(QStringLiteral("The%1database is not ready, this process may take a while.\r\n\r\n"
                         "Please contact support if the issue persists")
              .arg(mid));
}

// The argument becomes the first half of a compound word: "PDF" gives "Die PDF-Datei scheint
// beschädigt zu sein".
void TUtils::ThrowExceptionTheFileIsCorrupted(const QString& AValue) {
    raise(QStringLiteral("Die %1-Datei scheint beschädigt zu sein").arg(AValue));
}

void TUtils::ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction() {
    ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction(QString());
}

// A lone argument is the status, although the two-argument overload takes the action first.
// Swapping them would print the status under the "Aktion" label.
void TUtils::ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction(const QString& AStatus) {
    ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction(QString(), AStatus);
}

void TUtils::ThrowExceptionTheFlatHandoverProtocolStatusDoesNotAllowThisAction(const QString& AAction,
                                                                               const QString& AStatus) {
    QString d;
    // Each part that is not blank adds its own line, status before action. "Open" and "Sign" give
    // "[Status = Open]" and "[Aktion = Sign]" on two lines below the sentence; when both are
    // blank, d stays empty and only the sentence remains.
    if (!AStatus.trimmed().isEmpty())
        d += QStringLiteral("\r\n[Status = ") + AStatus.trimmed() + QLatin1Char(']');
    if (!AAction.trimmed().isEmpty())
        d += QStringLiteral("\r\n[Aktion = ") + AAction.trimmed() + QLatin1Char(']');
    // Whatever parts were added, the details start with exactly one line break.
    if (!d.trimmed().isEmpty()) d = QStringLiteral("\r\n") + d.trimmed();
    raise(QStringLiteral("The current flat handover protocol status does not allow this action%1").arg(d));
}

void TUtils::ThrowExceptionTheSearchIsEmpty() {
    raise(QStringLiteral("Kein Suchergebnis"));
}

void TUtils::ThrowExceptionTheSessionHasExpired() {
    raise(QStringLiteral("Ihre Sitzung ist abgelaufen, bitte erneut anmelden!"));
}

void TUtils::ThrowExceptionUserHasNoPassword() {
    raise(QStringLiteral(
        "Der Benutzer hat kein Passwort hinterlegt.Bitten Sie einen Administrator, ein Passwort "
        "für diesen Benutzer zu hinterlegen"));
}

// Takes its text from GetValueCantBeEmptyStr, so the raised message and the one a caller fetches
// to display are identical.
void TUtils::ThrowExceptionValueCantBeEmpty(const QString& AValue) {
    raise(GetValueCantBeEmptyStr(AValue));
}

QString TUtils::GetValueCantBeEmptyStr(const QString& AValue) {
    // The space after the name belongs to the argument, not to the format: "Name" gives "Name darf
    // nicht leer sein", and a blank name is replaced by "Value ".
    return QStringLiteral("%1darf nicht leer sein")
        .arg(AValue.trimmed().isEmpty() ? QStringLiteral("Value ") : AValue + QLatin1Char(' '));
}

// Has no return statement because raise() never comes back; each call ends in an ELibException.
QString TUtils::ProjectName() {
    raise(QStringLiteral("Not implemented TConstants.MinServerVersion, please, implement it properly"));
}

} // namespace Lib
