// The product-update tool ("ZeltoWexlo.exe") that may have started this installer, and the
// crash-handler processes it runs beside it.
#pragma once

#include "platform/windefs.h"

class UpdateToolProcess
{
public:
    // What a walk of the process list found out about the update tool.
    enum class ParentState {
        NoSnapshot,   // no process list could be taken
        NoFirstEntry, // the list's first entry could not be read
        NotParent,    // no update tool started this program
        Parent,       // an update tool is this program's parent process
    };

    // Walks a fresh process list for this program's parent and every "ZeltoWexlo.exe".
    static ParentState parentState();

    // A handle (PROCESS_ALL_ACCESS) to the update tool when it is this program's parent
    // process; null when no tool runs, when it is not the parent, or when no process
    // snapshot can be taken. The caller closes the handle.
    static HANDLE findParent();

    // Ends every "crashpad_handler2.exe" that the update tool started, when the tool is
    // this program's parent; otherwise does nothing.
    static void killCrashHandlers();
};

// Whether the product-update tool ("ZeltoWexlo.exe") is this program's parent process. A
// process list that cannot be taken at all counts as the tool; one whose first entry cannot
// be read does not.
bool isRunningUnderUpdateTool();
