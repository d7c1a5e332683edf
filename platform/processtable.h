// The stand-in's table of running processes, as process snapshots and OpenProcess see it:
// the simulated processes of machine.json's "processes" rows, this program itself, and the
// real processes this program started. No other real process of this computer is listed;
// one that runs from or holds a file of the machine's drive (which the installer reports
// as using a file) can be found by its id, to be asked about, but never ended: nothing here
// can end a process this program did not start.
#pragma once

#include "platform/windefs.h"

#include <QList>
#include <QString>

namespace Platform {

struct ProcessInfo
{
    enum class Kind {
        Simulated, // a machine.json row
        ThisProgram,
        Started,   // a real child of this program
        OnDrive,   // another real process, holding a file of the machine's drive
    };

    DWORD processId = 0;
    DWORD parentProcessId = 0;
    QString exeFile; // file name only, "crashpad_handler2.exe"
    Kind kind = Kind::Simulated;
    // Real processes: the kernel's start time, so that a reused id is never mistaken for
    // the process that was listed.
    quint64 startTime = 0;
};

class ProcessTable
{
public:
    // Rows in machine.json order, then this program, then its children by id. A row whose
    // id belongs to one of the real processes listed is left out.
    static QList<ProcessInfo> snapshot();
    // A process of the snapshot, or else a real process that holds a file of the drive.
    static bool find(DWORD processId, ProcessInfo *info);

    // Ends the process: a simulated one leaves machine.json's list, a started one is
    // killed. Both are journalled. Returns a Win32 error code: ERROR_ACCESS_DENIED for this
    // program itself, for a process it did not start, and for a process that is gone or no
    // longer the one that was listed.
    static DWORD terminate(const ProcessInfo &process, UINT exitCode);
};

} // namespace Platform
