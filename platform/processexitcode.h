// Exit codes of executable packages. Windows exit codes are 32-bit; a process exit status
// here keeps its low 8 bits. The two codes with which an installer reports success that
// needs a restart, ERROR_SUCCESS_REBOOT_REQUIRED (3010) and ERROR_SUCCESS_REBOOT_INITIATED
// (1641), would arrive as 194 and 105 and read as failures: the stand-in gives them back
// their Windows values. Every other status, and QProcess's -1 (crashed) and -2 (not
// started), is returned as it is.
#pragma once

namespace Platform {

int windowsExitCode(int exitStatus);

} // namespace Platform
