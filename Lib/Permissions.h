#pragma once
// Device permissions (unit Lib.Permissions). The desktop grants every permission at once.

#include <QList>
#include <functional>

enum class TPermissionsType {
    ptReadPhoneState,
    ptReadExternalStorage,
    ptWriteExternalStorage,
    ptAccessLocaltionExtraCommands,
    ptWakeLock,
    ptCamera,
    ptCallPhone
};

class TPermissions {
public:
    // Calls the granted callback before it returns (the other one when a permission is refused);
    // the result is false, as the request's answer comes through the callbacks.
    static bool GetPermissions(const QList<TPermissionsType>& APermissionsTypes,
                               std::function<void()> ADoRequestPermissionsResult,
                               std::function<void()> ADoWhenPermissionsDoNotGranted);
    static bool IsPermissionGranted(const QList<TPermissionsType>& APermissionsTypes);
};
