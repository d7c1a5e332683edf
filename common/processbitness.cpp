/*
 * Asks IsWow64Process about the current process, looking the function up by name on every call
 * rather than caching it, and turns the Windows BOOL into a bool.
 */
#include "common/processbitness.h"

#include "platform/libraryguard.h"
#include "platform/winprocess.h"

namespace {

using IsWow64ProcessFunction = BOOL (*)(HANDLE, BOOL *);

} // namespace

namespace ProcessBitness {

bool isWow64()
{
    const Platform::LibraryGuard kernel(LoadLibraryW(u"kernel32"));
    const auto isWow64Process = reinterpret_cast<IsWow64ProcessFunction>(kernel.find("IsWow64Process"));
    BOOL wow64 = FALSE;
    if (!isWow64Process || !isWow64Process(GetCurrentProcess(), &wow64))
        return false;
    return wow64 != FALSE;
}

} // namespace ProcessBitness
