#include "app/updatetoolprocess.h"

#include "platform/tlhelp32.h"
#include "platform/winprocess.h"
#include "platform/winsync.h"

#include <QDebug>
#include <QList>
#include <QString>

namespace {

const QString UpdateToolExe = QStringLiteral("ZeltoWexlo.exe");
const QString CrashHandlerExe = QStringLiteral("crashpad_handler2.exe");

// Closes a kernel handle when it goes out of scope.
class ScopedHandle
{
public:
    explicit ScopedHandle(HANDLE handle = nullptr)
        : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle)
    {
    }
    ~ScopedHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    ScopedHandle(const ScopedHandle &) = delete;
    ScopedHandle &operator=(const ScopedHandle &) = delete;

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

struct ProcessRow
{
    DWORD processId;
    DWORD parentProcessId;
    QString exeFile;
};

enum class Snapshot { Taken, NotTaken, FirstUnreadable };

// Every process of a fresh snapshot, in snapshot order.
Snapshot takeSnapshot(QList<ProcessRow> *rows)
{
    const ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.get())
        return Snapshot::NotTaken;
    PROCESSENTRY32W entry{};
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
    DWORD parentId = 0;
    QList<DWORD> toolIds;
    for (const ProcessRow &row : rows) {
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
    const ScopedHandle tool(findParent());
    if (!tool.get())
        return;
    const DWORD toolId = GetProcessId(tool.get());

    QList<ProcessRow> rows;
    if (takeSnapshot(&rows) != Snapshot::Taken)
        return;
    QList<HANDLE> handlers;
    for (const ProcessRow &row : qAsConst(rows)) {
        if (row.parentProcessId != toolId || row.exeFile != CrashHandlerExe)
            continue;
        if (HANDLE handler = OpenProcess(PROCESS_ALL_ACCESS, FALSE, row.processId))
            handlers.append(handler);
    }
    for (HANDLE handler : qAsConst(handlers)) {
        TerminateProcess(handler, 0);
        CloseHandle(handler);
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
