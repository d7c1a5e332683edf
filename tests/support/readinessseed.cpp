/*
 * Writes the registry entries, and for a service the test machine's facts as well, that put a
 * machine into a refusing state. Each result says only whether the registry write through
 * setRegistryValue succeeded.
 */
#include "tests/support/readinessseed.h"

#include "platform/regkeyguard.h"
#include "tests/support/testmachine.h"

#include <QJsonArray>
#include <QJsonObject>

bool ReadinessSeed::setRegistryValue(HKEY root, const QString &path, const QString &name, DWORD type,
                                     const QByteArray &data, REGSAM view)
{
    Platform::RegKeyGuard key;
    // RegCreateKeyExW opens the key when it exists and creates it otherwise; the guard closes it
    // on every return.
    if (RegCreateKeyExW(root, reinterpret_cast<LPCWSTR>(path.utf16()), 0, nullptr, 0, KEY_WRITE | view, nullptr,
                        key.receive(), nullptr)
        != ERROR_SUCCESS)
        return false;
    // Only a null name skips the write; an empty but non-null name would set the key's default
    // value.
    if (name.isNull())
        return true;
    return RegSetValueExW(key.get(), reinterpret_cast<LPCWSTR>(name.utf16()), 0, type,
                          reinterpret_cast<const BYTE *>(data.constData()), DWORD(data.size()))
        == ERROR_SUCCESS;
}

QByteArray ReadinessSeed::dword(DWORD value)
{
    // The four bytes of value in memory order, the layout REG_DWORD stores on Windows.
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof(value));
}

bool ReadinessSeed::pendingRestart()
{
    return setRegistryValue(HKEY_LOCAL_MACHINE,
                            QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto "
                                           "Update\\RebootRequired"),
                            QStringLiteral("{0F2C7A51-1B1E-4C0F-9A55-2E9F1F5B7C11}"), REG_DWORD, dword(1));
}

bool ReadinessSeed::markedService(TestMachine &machine, const QString &name)
{
    // The facts show the service as disabled and stopped; the returned result covers the
    // DeleteFlag write alone.
    machine.setFacts({{QStringLiteral("services"),
                       QJsonArray{QJsonObject{{QStringLiteral("Name"), name},
                                              {QStringLiteral("DisplayName"), name},
                                              {QStringLiteral("StartMode"), QStringLiteral("Disabled")},
                                              {QStringLiteral("State"), QStringLiteral("Stopped")}}}}});
    return setRegistryValue(HKEY_LOCAL_MACHINE, QStringLiteral("System\\CurrentControlSet\\Services\\") + name,
                            QStringLiteral("DeleteFlag"), REG_DWORD, dword(1));
}
