/*
 * Records a requested local shutdown or restart as a journal line and does nothing else. Before
 * recording, it checks that no remote machine is named, that restart is not combined with
 * power-off or no-reboot, and that SeShutdownPrivilege has been enabled through
 * AdjustTokenPrivileges.
 */
#include "platform/winshutdown.h"

#include "platform/journal.h"

#include <QString>

namespace {

QString hex(DWORD value)
{
    // The value is written as eight zero-padded hex digits, so 4 becomes 0x00000004.
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

} // namespace

DWORD InitiateShutdownW(LPWSTR machineName, LPWSTR message, DWORD gracePeriod, DWORD shutdownFlags, DWORD reason)
{
    if (machineName && machineName[0] != 0)
        return ERROR_BAD_NETPATH;
    const bool restart = shutdownFlags & SHUTDOWN_RESTART;
    if (restart && (shutdownFlags & (SHUTDOWN_POWEROFF | SHUTDOWN_NOREBOOT)))
        return ERROR_INVALID_PARAMETER;
    if (!Platform::isPrivilegeEnabled(QStringLiteral("SeShutdownPrivilege")))
        return ERROR_ACCESS_DENIED;

    // The first arg call fills %1 to %3, and the second fills %4.
    QString line = QStringLiteral("System %1 initiated: flags=%2 reason=%3 gracePeriod=%4")
                       .arg(restart ? QStringLiteral("restart") : QStringLiteral("shutdown"), hex(shutdownFlags),
                            hex(reason))
                       .arg(gracePeriod);
    if (message && message[0] != 0)
        line += QStringLiteral(" message=\"%1\"").arg(Platform::toQString(message));
    Platform::Journal::append(line);
    return ERROR_SUCCESS;
}
