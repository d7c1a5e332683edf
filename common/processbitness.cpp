#include "common/processbitness.h"

#include "platform/winlibrary.h"
#include "platform/winprocess.h"

namespace {

using IsWow64ProcessFunction = BOOL (*)(HANDLE, BOOL *);

// The library handle, freed on every path out.
class LoadedLibrary
{
public:
    explicit LoadedLibrary(LPCWSTR name) : m_module(LoadLibraryW(name)) {}
    ~LoadedLibrary()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    FARPROC find(const char *name) const { return m_module ? GetProcAddress(m_module, name) : nullptr; }

private:
    HMODULE m_module;
};

} // namespace

namespace ProcessBitness {

bool isWow64()
{
    const LoadedLibrary kernel(u"kernel32");
    const auto isWow64Process = reinterpret_cast<IsWow64ProcessFunction>(kernel.find("IsWow64Process"));
    BOOL wow64 = FALSE;
    if (!isWow64Process || !isWow64Process(GetCurrentProcess(), &wow64))
        return false;
    return wow64 != FALSE;
}

} // namespace ProcessBitness
