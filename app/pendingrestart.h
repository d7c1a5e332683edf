// Whether Windows waits for a restart to finish changes it has begun: updates installed by
// Windows Update, or files to be replaced at the next start.
#pragma once

class PendingRestart
{
public:
    // True when Windows Update's "RebootRequired" key holds a value, or else when the
    // session manager holds "PendingFileRenameOperations" (both in the 64-bit view).
    static bool isPending();
};
