/*
 * Answers permission requests at once: GetPermissions stores both callbacks, lets
 * IsPermissionGranted choose between them and runs the chosen one in the caller's thread.
 */
#include "Lib/Permissions.h"

#include <mutex>

namespace {
// The callbacks of the last request.
std::mutex g_lock;
std::function<void()> g_granted, g_notGranted;
} // namespace

bool TPermissions::GetPermissions(const QList<TPermissionsType>& APermissionsTypes,
                                  std::function<void()> ADoRequestPermissionsResult,
                                  std::function<void()> ADoWhenPermissionsDoNotGranted) {
    std::function<void()> call;
    {
        std::lock_guard g(g_lock);
        g_granted = std::move(ADoRequestPermissionsResult);
        g_notGranted = std::move(ADoWhenPermissionsDoNotGranted);
        call = IsPermissionGranted(APermissionsTypes) ? g_granted : g_notGranted;
    }
    // Runs after the lock is released, since a callback that requests permissions again would
    // otherwise block on g_lock.
    if (call) call();
    return false;
}

bool TPermissions::IsPermissionGranted(const QList<TPermissionsType>& APermissionsTypes) {
    (void)APermissionsTypes;
    return true;
}
