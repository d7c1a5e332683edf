/*
 * Provides Windows-style process enumeration over the process table. CreateToolhelp32Snapshot
 * copies the table into a ProcessSnapshot kernel object and registers it in the handle table.
 * Process32FirstW and Process32NextW look that handle up and copy one process per call. The
 * snapshot keeps a cursor, so First restarts at zero and Next continues after the last entry
 * copied. Only process snapshots are supported, and a configured fault code can make creation
 * fail.
 */
#include "platform/tlhelp32.h"

#include "platform/kernel/handletable.h"
#include "platform/machinefacts.h"
#include "platform/processtable.h"

#include <algorithm>

using Platform::HandleTable;
using Platform::ProcessInfo;

namespace {

// A process list fixed when the snapshot is taken, plus the cursor that Process32FirstW and
// Process32NextW share; processes started or ended later do not appear.
class ProcessSnapshot : public Platform::KernelObject
{
public:
    explicit ProcessSnapshot(QList<ProcessInfo> processes)
        : m_processes(std::move(processes))
    {
    }

    // Fills entry with the process at index and moves the cursor to the entry after it; a failed
    // call leaves the cursor where it was.
    BOOL copyEntry(int index, PROCESSENTRY32W *entry)
    {
        // The caller must set dwSize to at least the struct size. A larger value is accepted and
        // kept.
        if (!entry || entry->dwSize < sizeof(PROCESSENTRY32W)) {
            SetLastError(ERROR_BAD_LENGTH);
            return FALSE;
        }
        // Running past the end is how enumeration finishes: with 3 processes, the call for index 3
        // fails with ERROR_NO_MORE_FILES.
        if (index >= m_processes.size()) {
            SetLastError(ERROR_NO_MORE_FILES);
            return FALSE;
        }
        m_next = index + 1;
        const ProcessInfo &process = m_processes.at(index);
        // Zeroing the whole struct also clears dwSize, so the caller's value is saved here and
        // written back below.
        const DWORD size = entry->dwSize;
        *entry = PROCESSENTRY32W{};
        entry->dwSize = size;
        entry->th32ProcessID = process.processId;
        entry->th32ParentProcessID = process.parentProcessId;
        // Thread count and base priority are fixed values, not read from the process.
        entry->cntThreads = 1;
        entry->pcPriClassBase = 8; // normal priority
        // Keeps at most MAX_PATH - 1 UTF-16 units so the terminator still fits in szExeFile: a
        // 300-unit name keeps 259.
        const QString name = process.exeFile.left(int(MAX_PATH) - 1);
        std::copy_n(reinterpret_cast<const WCHAR *>(name.utf16()), name.size(), entry->szExeFile);
        entry->szExeFile[name.size()] = 0;
        return TRUE;
    }

    int next() const { return m_next; }

private:
    QList<ProcessInfo> m_processes;
    // Starting at zero lets Process32NextW without a prior Process32FirstW return the first
    // process.
    int m_next = 0;
};

} // namespace

// The process-id argument is ignored. The flags must include TH32CS_SNAPPROCESS; any other bits
// are ignored.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD)
{
    if (!(flags & TH32CS_SNAPPROCESS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // A nonzero fault code configured under these keys fails the call and becomes the last error.
    if (const DWORD fault = Platform::MachineFacts::faultCode(QStringLiteral("processFaults"), "snapshot")) {
        SetLastError(fault);
        return INVALID_HANDLE_VALUE;
    }
    // The handle table holds the snapshot until CloseHandle removes the handle.
    return HandleTable::add(std::make_shared<ProcessSnapshot>(Platform::ProcessTable::snapshot()));
}

BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W *entry)
{
    const std::shared_ptr<ProcessSnapshot> processes = HandleTable::findAs<ProcessSnapshot>(snapshot);
    if (!processes) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Always restarts at the first process, whatever the cursor holds.
    return processes->copyEntry(0, entry);
}

BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W *entry)
{
    const std::shared_ptr<ProcessSnapshot> processes = HandleTable::findAs<ProcessSnapshot>(snapshot);
    if (!processes) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Continues at the cursor left by the last successful copy.
    return processes->copyEntry(processes->next(), entry);
}
