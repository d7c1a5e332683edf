/*
 * Maps an exit status that holds only a code's low byte back to the two reboot success codes it
 * may stand for.
 */
#include "platform/processexitcode.h"

#include "platform/windefs.h"

namespace Platform {

int windowsExitCode(int exitStatus)
{
    if (exitStatus == (ERROR_SUCCESS_REBOOT_REQUIRED & 0xFF))
        return ERROR_SUCCESS_REBOOT_REQUIRED;
    if (exitStatus == (ERROR_SUCCESS_REBOOT_INITIATED & 0xFF))
        return ERROR_SUCCESS_REBOOT_INITIATED;
    return exitStatus;
}

} // namespace Platform
