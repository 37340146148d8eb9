// Permissions and the device functions of the desktop.

#include "Lib/Utils.h"

#include <QDesktopServices>
#include <QUrl>

namespace Lib {

// The RequestPermission wrappers below all end here. Both callbacks arrive by value and are moved
// on, so they are spent after this call; the result is passed through from TPermissions.
bool TUtils::RequestPermission(const QList<TPermissionsType>& ATypes, std::function<void()> AGranted,
                               std::function<void()> ANotGranted) {
    return TPermissions::GetPermissions(ATypes, std::move(AGranted), std::move(ANotGranted));
}

bool TUtils::RequestPermissionCallPhone(std::function<void()> AGranted, std::function<void()> ANotGranted) {
    return RequestPermission({TPermissionsType::ptCallPhone}, std::move(AGranted), std::move(ANotGranted));
}

// Bundles the two storage types with the camera type in one request, so a single pair of callbacks
// covers all three.
bool TUtils::RequestPermissionCamera(std::function<void()> AGranted, std::function<void()> ANotGranted) {
    EventLog(QStringLiteral("TUtils.RequestPermissionCamera"), false);
    return RequestPermission({TPermissionsType::ptReadExternalStorage,
                              TPermissionsType::ptWriteExternalStorage, TPermissionsType::ptCamera},
                             std::move(AGranted), std::move(ANotGranted));
}

bool TUtils::RequestPermissionPhoneState(std::function<void()> AGranted, std::function<void()> ANotGranted) {
    return RequestPermission({TPermissionsType::ptReadPhoneState}, std::move(AGranted),
                             std::move(ANotGranted));
}

bool TUtils::RequestPermissionReadWriteExternalStorage(std::function<void()> AGranted,
                                                       std::function<void()> ANotGranted) {
    return RequestPermission(
        {TPermissionsType::ptReadExternalStorage, TPermissionsType::ptWriteExternalStorage},
        std::move(AGranted), std::move(ANotGranted));
}

// Takes no callbacks. It names the same type as RequestPermissionPhoneState; change both together,
// or the check no longer matches the request.
bool TUtils::IsPermissionGrantedPhoneState() {
    return TPermissions::IsPermissionGranted({TPermissionsType::ptReadPhoneState});
}

// The two types must stay the same as those in RequestPermissionReadWriteExternalStorage.
bool TUtils::IsPermissionGrantedReadWriteExternalStorage() {
    return TPermissions::IsPermissionGranted(
        {TPermissionsType::ptReadExternalStorage, TPermissionsType::ptWriteExternalStorage});
}

bool TUtils::OpenUrl(const QString& AUrl) {
    return QDesktopServices::openUrl(QUrl(AUrl));
}

bool TUtils::OpenGooglePlayStore(const QString& APackageName) {
    return OpenUrl(QStringLiteral("market://details?id=") + APackageName);
}

// No prefix is added here, so the argument has to be a complete URL, scheme included.
bool TUtils::OpenAppleStore(const QString& AAppId) {
    return OpenUrl(AAppId);
}

// Raises on each call, whatever the argument, with the method name in the text; a caller must be
// ready for an ELibException.
void TUtils::OpenDeviceStore(const QString&) {
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.OpenDeviceStore"));
}

void TUtils::OpenExternalApp(const QString&) {
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.OpenExternalApp"));
}

void TUtils::OpenMap(const QString&) {
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.OpenMap"));
}

// The three overloads raise the same text, so the message alone does not tell which one was
// called.
void TUtils::OpenMapShareSheet(double, double) {
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.OpenMapShareSheet"));
}

void TUtils::OpenMapShareSheet(const QString&) {
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.OpenMapShareSheet"));
}

void TUtils::OpenMapShareSheet(double, double, const QString&) {
    ThrowExceptionMethodIsNotImplmented(QStringLiteral("TUtils.OpenMapShareSheet"));
}

bool TUtils::OpenApkFile(const QString&) {
    return true;
}

bool TUtils::IsAppInstalled(const QString&) {
    return false;
}

bool TUtils::HasCallService() {
    return false;
}

bool TUtils::CallNumber(const QString& AValue) {
    (void)AValue;
    // HasCallService returns false here, so the call ends with false and no exception. Once
    // HasCallService returns true, this line raises until dialling is written.
    if (HasCallService()) throw ELibException(QStringLiteral("TUtils.CallNumber"));
    return false;
}

void TUtils::SendEmail(const QStringList& ARecipient, const QString& ASubject) {
    (void)ASubject;
    // Checked first so that an empty recipient list gets its own message; with recipients the
    // method raises too, with its own name as the text.
    if (ARecipient.isEmpty()) throw ELibException(QStringLiteral("Empfänger ist leer"));
    throw ELibException(QStringLiteral("TUtils.SendEmail"));
}

} // namespace Lib
