/*
 * Implements Windows process functions over the process table. OpenProcess copies a process's
 * ProcessInfo into a ProcessObject, together with the requested access, and registers it in the
 * handle table. The other calls resolve either that handle or the current-process pseudo-handle,
 * check the access bits stored with it, and answer from the copied info. That info is fixed when
 * the handle is opened. Image paths come from /proc for real processes and from a fixed folder for
 * simulated ones.
 */
#include "platform/winprocess.h"

#include "platform/kernel/handletable.h"
#include "platform/machinefacts.h"
#include "platform/processcreationtime.h"
#include "platform/processtable.h"
#include "platform/windowspath.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdint>

#include <unistd.h>

using Platform::HandleTable;
using Platform::ProcessInfo;

namespace {

// Stores the access exactly as requested; OpenProcess never checks whether that access could be
// granted.
class ProcessObject : public Platform::KernelObject
{
public:
    ProcessObject(const ProcessInfo &info, DWORD access)
        : info(info)
        , access(access)
    {
    }

    const ProcessInfo info;
    const DWORD access;
};

// The all-ones pointer value, (HANDLE)-1, which Windows also uses for its current-process handle.
// It is never added to the handle table.
HANDLE const CurrentProcessPseudoHandle = reinterpret_cast<HANDLE>(~std::uintptr_t(0));

// Either query right is enough for the query functions.
constexpr DWORD QueryAccess = PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION;

// The process behind a handle that may query it; false with the last error set otherwise.
bool queryableProcess(HANDLE process, ProcessInfo *info)
{
    // The pseudo-handle reads the table afresh on each call instead of using a stored copy.
    if (process == CurrentProcessPseudoHandle) {
        return Platform::ProcessTable::find(GetCurrentProcessId(), info);
    }
    const std::shared_ptr<ProcessObject> object = HandleTable::findAs<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!(object->access & QueryAccess)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    *info = object->info;
    return true;
}

// Splits the 64-bit value into halves: 0x0000000100000002 gives high 1 and low 2. A null pointer
// is skipped, so callers may omit the times they do not need.
void setFileTime(FILETIME *time, quint64 value)
{
    if (!time)
        return;
    time->dwLowDateTime = DWORD(value & 0xFFFFFFFFu);
    time->dwHighDateTime = DWORD(value >> 32);
}

QString imagePath(const ProcessInfo &info)
{
    // A simulated process gets a fixed folder plus its file name: "tool.exe" becomes "C:\Program
    // Files\tool.exe".
    if (info.kind == ProcessInfo::Kind::Simulated)
        return QStringLiteral("C:\\Program Files\\") + info.exeFile;
    // A real process's path is the target of its /proc exe link. The caller treats an empty result
    // as access denied.
    const QString link = QStringLiteral("/proc/%1/exe").arg(info.processId);
    return Platform::WindowsPath::fromLocal(QFileInfo(link).symLinkTarget());
}

} // namespace

DWORD GetCurrentProcessId()
{
    // Windows process ids are the POSIX pids.
    return DWORD(::getpid());
}

HANDLE GetCurrentProcess()
{
    return CurrentProcessPseudoHandle;
}

// The inherit flag is ignored. Id 0 or an unknown id returns null with ERROR_INVALID_PARAMETER,
// not INVALID_HANDLE_VALUE.
HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId)
{
    ProcessInfo info;
    if (processId == 0 || !Platform::ProcessTable::find(processId, &info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return HandleTable::add(std::make_shared<ProcessObject>(info, desiredAccess));
}

DWORD GetProcessId(HANDLE process)
{
    // The pseudo-handle needs no table entry and no access check here.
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
    // The program cannot terminate itself through its pseudo-handle.
    if (process == CurrentProcessPseudoHandle) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::shared_ptr<ProcessObject> object = HandleTable::findAs<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Needs PROCESS_TERMINATE among the rights requested at OpenProcess.
    if (!(object->access & PROCESS_TERMINATE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // ProcessTable::terminate reports an error code; any value but ERROR_SUCCESS becomes the last
    // error.
    const DWORD error = Platform::ProcessTable::terminate(object->info, exitCode);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL IsWow64Process(HANDLE process, BOOL *wow64Process)
{
    // Only this program is answered: another process gives ERROR_INVALID_HANDLE, and a null
    // out-pointer gives ERROR_INVALID_PARAMETER.
    bool thisProgram = process == CurrentProcessPseudoHandle;
    if (!thisProgram) {
        const std::shared_ptr<ProcessObject> object = HandleTable::findAs<ProcessObject>(process);
        thisProgram = object && object->info.kind == ProcessInfo::Kind::ThisProgram;
    }
    if (!thisProgram || !wow64Process) {
        SetLastError(thisProgram ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *wow64Process = Platform::MachineFacts::value(QStringLiteral("is64Bit")).toBool() ? TRUE : FALSE;
    return TRUE;
}

BOOL GetProcessTimes(HANDLE process, FILETIME *creationTime, FILETIME *exitTime, FILETIME *kernelTime,
                     FILETIME *userTime)
{
    ProcessInfo info;
    if (!queryableProcess(process, &info))
        return FALSE;
    // Only the creation time is real; the exit, kernel and user times are reported as zero.
    setFileTime(creationTime, Platform::ProcessCreationTime::of(info));
    setFileTime(exitTime, 0);
    setFileTime(kernelTime, 0);
    setFileTime(userTime, 0);
    return TRUE;
}

BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, WCHAR *exeName, DWORD *size)
{
    // Only flags 0 is accepted, and both the buffer and the size pointer are required.
    if (flags != 0 || !exeName || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ProcessInfo info;
    if (!queryableProcess(process, &info))
        return FALSE;
    const QString path = imagePath(info);
    if (path.isEmpty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // *size counts UTF-16 units including the terminator on input, and excluding it on success: a
    // 20-unit path needs *size >= 21 and leaves 20. When the buffer is too small, *size is not
    // changed.
    const std::u16string text = path.toStdU16String();
    if (text.size() + 1 > *size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(text.begin(), text.end(), exeName);
    exeName[text.size()] = 0;
    *size = DWORD(text.size());
    return TRUE;
}
