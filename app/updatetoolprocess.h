// The product-update tool ("ZeltoWexlo.exe") that may have started this installer, and the
// crash-handler processes it runs beside it.
#pragma once

#include "platform/windefs.h"

class CUpdateToolProcess
{
public:
    // A handle (PROCESS_ALL_ACCESS) to the update tool when it is this program's parent
    // process; null when no tool runs, when it is not the parent, or when no process
    // snapshot can be taken. The caller closes the handle.
    static HANDLE findParent();

    // Ends every "crashpad_handler2.exe" that the update tool started, when the tool is
    // this program's parent; otherwise does nothing.
    static void killCrashHandlers();
};
