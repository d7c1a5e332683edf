/*
 * Process calls over Platform::ProcessTable and HandleTable. OpenProcess looks the id up in the
 * table and stores a ProcessObject, holding a copy of the row and the requested access, in
 * HandleTable. The other calls turn the handle back into that object, or treat the pseudo handle
 * as this program. TerminateProcess checks the stored access before the table ends the process,
 * and IsWow64Process answers only for this program, from the machine fact "is64Bit".
 */
#include "platform/winprocess.h"

#include "platform/handletable.h"
#include "platform/machinefacts.h"
#include "platform/processtable.h"

#include <cstdint>

#include <unistd.h>

using Platform::HandleTable;
using Platform::ProcessInfo;

namespace {

class ProcessObject : public Platform::KernelObject
{
public:
    ProcessObject(const ProcessInfo &info, DWORD access)
        : info(info)
        , access(access)
    {
    }

    // Copied when the process is opened, so later calls and terminate() work on the row as it was
    // at that moment.
    const ProcessInfo info;
    const DWORD access;
};

// Every call below compares against this value directly; it is never added to HandleTable.
HANDLE const CurrentProcessPseudoHandle = reinterpret_cast<HANDLE>(~std::uintptr_t(0));

} // namespace

DWORD GetCurrentProcessId()
{
    return DWORD(::getpid());
}

HANDLE GetCurrentProcess()
{
    return CurrentProcessPseudoHandle;
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId)
{
    ProcessInfo info;
    // Id 0 is refused before any lookup.
    if (processId == 0 || !Platform::ProcessTable::find(processId, &info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return HandleTable::add(std::make_shared<ProcessObject>(info, desiredAccess));
}

DWORD GetProcessId(HANDLE process)
{
    if (process == CurrentProcessPseudoHandle)
        return GetCurrentProcessId();
    const std::shared_ptr<ProcessObject> object = HandleTable::findAs<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return object->info.processId;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    if (process == CurrentProcessPseudoHandle) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::shared_ptr<ProcessObject> object = HandleTable::findAs<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The requested access is not checked when the handle is opened, so a handle lacking
    // PROCESS_TERMINATE fails only here.
    if (!(object->access & PROCESS_TERMINATE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const DWORD error = Platform::ProcessTable::terminate(object->info, exitCode);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL IsWow64Process(HANDLE process, BOOL *wow64Process)
{
    bool thisProgram = process == CurrentProcessPseudoHandle;
    if (!thisProgram) {
        const std::shared_ptr<ProcessObject> object = HandleTable::findAs<ProcessObject>(process);
        // A handle to this program opened by id counts the same as the pseudo handle; any other or
        // unknown handle gives ERROR_INVALID_HANDLE.
        thisProgram = object && object->info.kind == ProcessInfo::Kind::ThisProgram;
    }
    if (!thisProgram || !wow64Process) {
        SetLastError(thisProgram ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *wow64Process = Platform::MachineFacts::value(QStringLiteral("is64Bit")).toBool() ? TRUE : FALSE;
    return TRUE;
}
