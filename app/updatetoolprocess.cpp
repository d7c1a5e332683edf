/*
 * Finds out whether the update tool started this program. A snapshot of all processes records each
 * one's id, parent id and executable name, and this process's parent id is then checked against
 * the processes running the tool's executable. findParent opens that parent with full access, and
 * killCrashHandlers uses it to end the crash-handler processes the tool started. Each call takes
 * its own fresh snapshot, so two calls can see different processes.
 */
#include "app/updatetoolprocess.h"

#include "platform/handleguard.h"
#include "platform/tlhelp32.h"
#include "platform/winprocess.h"
#include "platform/winsync.h"

#include <QDebug>
#include <QList>
#include <QString>

#include <vector>

namespace {

const QString UpdateToolExe = QStringLiteral("ZeltoWexlo.exe");
const QString CrashHandlerExe = QStringLiteral("crashpad_handler2.exe");

struct ProcessRow
{
    DWORD processId;
    DWORD parentProcessId;
    QString exeFile;
};

// A snapshot that could not be made is kept apart from one whose first entry could not be read,
// because callers treat the two cases differently.
enum class Snapshot { Taken, NotTaken, FirstUnreadable };

// Every process of a fresh snapshot, in snapshot order.
Snapshot takeSnapshot(QList<ProcessRow> *rows)
{
    const Platform::HandleGuard snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.get())
        return Snapshot::NotTaken;
    PROCESSENTRY32W entry{};
    // dwSize must be set before the first read, or the walk calls fail.
    entry.dwSize = sizeof(entry);
    if (!Process32FirstW(snapshot.get(), &entry))
        return Snapshot::FirstUnreadable;
    do {
        rows->append(ProcessRow{entry.th32ProcessID, entry.th32ParentProcessID,
                                QString::fromUtf16(entry.szExeFile)});
    } while (Process32NextW(snapshot.get(), &entry));
    return Snapshot::Taken;
}

// The id of the update tool that is this program's parent; 0 when there is none.
DWORD toolParentId(const QList<ProcessRow> &rows)
{
    const DWORD self = GetCurrentProcessId();
    // Example: with tools 500 and 800 running, a parent id of 800 gives 800, while a parent id of
    // 700 gives 0.
    DWORD parentId = 0;
    QList<DWORD> toolIds;
    for (const ProcessRow &row : rows) {
        // Executable names are compared exactly and case-sensitively, so a name with different
        // casing does not count.
        if (row.exeFile == UpdateToolExe)
            toolIds.append(row.processId);
        if (row.processId == self)
            parentId = row.parentProcessId;
    }
    // Only the tool that started this program counts, however many of them run.
    return parentId != 0 && toolIds.contains(parentId) ? parentId : 0;
}

} // namespace

UpdateToolProcess::ParentState UpdateToolProcess::parentState()
{
    QList<ProcessRow> rows;
    switch (takeSnapshot(&rows)) {
    case Snapshot::NotTaken:
        return ParentState::NoSnapshot;
    case Snapshot::FirstUnreadable:
        return ParentState::NoFirstEntry;
    case Snapshot::Taken:
        break;
    }
    return toolParentId(rows) ? ParentState::Parent : ParentState::NotParent;
}

HANDLE UpdateToolProcess::findParent()
{
    QList<ProcessRow> rows;
    if (takeSnapshot(&rows) != Snapshot::Taken)
        return nullptr;
    qDebug() << "Checking parent PID, and if ZRV is running, its PID and validating if they are the same";

    const DWORD parentId = toolParentId(rows);
    if (parentId == 0)
        return nullptr;
    return OpenProcess(PROCESS_ALL_ACCESS, FALSE, parentId);
}

void UpdateToolProcess::killCrashHandlers()
{
    // Holding the tool's handle during the walk keeps its process id from being reused by another
    // process.
    const Platform::HandleGuard tool(findParent());
    if (!tool.get())
        return;
    const DWORD toolId = GetProcessId(tool.get());

    QList<ProcessRow> rows;
    if (takeSnapshot(&rows) != Snapshot::Taken)
        return;
    // Handlers are opened during the walk and ended afterwards; one that cannot be opened is
    // passed over.
    std::vector<Platform::HandleGuard> handlers;
    for (const ProcessRow &row : qAsConst(rows)) {
        if (row.parentProcessId != toolId || row.exeFile != CrashHandlerExe)
            continue;
        Platform::HandleGuard handler(OpenProcess(PROCESS_ALL_ACCESS, FALSE, row.processId));
        if (handler)
            handlers.push_back(std::move(handler));
    }
    for (Platform::HandleGuard &handler : handlers) {
        // The exit code is 0 and the result is not checked. Each handle is closed right after its
        // process is told to end.
        TerminateProcess(handler.get(), 0);
        handler.reset();
    }
    // The tool's handle closes last, when it goes out of scope.
}

bool isRunningUnderUpdateTool()
{
    switch (UpdateToolProcess::parentState()) {
    case UpdateToolProcess::ParentState::NoSnapshot:
        // The tool is taken to be there, so that content it installed earlier stays selected.
        return true;
    case UpdateToolProcess::ParentState::Parent:
        return true;
    case UpdateToolProcess::ParentState::NoFirstEntry:
    case UpdateToolProcess::ParentState::NotParent:
        break;
    }
    return false;
}
