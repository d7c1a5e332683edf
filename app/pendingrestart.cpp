/*
 * Reports a pending restart when either of two machine-wide registry places shows one, both read
 * through the 64-bit view. Each opened key is held by a RegKeyGuard that the callers test before
 * use.
 */
#include "app/pendingrestart.h"

#include "platform/regkeyguard.h"
#include "platform/winreg.h"

namespace {

// The key of HKEY_LOCAL_MACHINE in the 64-bit view; empty when it does not open.
Platform::RegKeyGuard openMachineKey(LPCWSTR path)
{
    Platform::RegKeyGuard key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, key.receive()) != ERROR_SUCCESS)
        return Platform::RegKeyGuard();
    return key;
}

bool updatesWaitForRestart()
{
    const Platform::RegKeyGuard key =
        openMachineKey(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired");
    DWORD values = 0;
    // Only the value count is asked for; a missing key or a failed query counts as no restart.
    return key
        && RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                            nullptr, nullptr, nullptr)
            == ERROR_SUCCESS
        && values > 0;
}

bool filesWaitForRestart()
{
    const Platform::RegKeyGuard key = openMachineKey(u"SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    // A null data buffer only asks whether the value exists; its contents are never read.
    return key
        && RegQueryValueExW(key.get(), u"PendingFileRenameOperations", nullptr, nullptr, nullptr, nullptr)
            == ERROR_SUCCESS;
}

} // namespace

bool PendingRestart::isPending()
{
    // Short-circuit: the session manager key is opened only when the update key shows nothing.
    return updatesWaitForRestart() || filesWaitForRestart();
}
