#include "platform/winlibrary.h"

#include "platform/srclient.h"
#include "platform/winprocess.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <cstring>

namespace {

struct ModuleExport
{
    const char *name;
    FARPROC function;
};

} // namespace

// One library this layer stands in for. Its address is the module handle.
struct ModuleInstance
{
    const char *fileName;
    bool (*isPresent)();
    const ModuleExport *exports;
    int exportCount;
    int references;
};

namespace {

const ModuleExport systemRestoreExports[] = {
    {"SRSetRestorePointW", reinterpret_cast<FARPROC>(&SRSetRestorePointW)},
};

const ModuleExport kernelExports[] = {
    {"IsWow64Process", reinterpret_cast<FARPROC>(&IsWow64Process)},
};

bool alwaysPresent()
{
    return true;
}

ModuleInstance knownModules[] = {
    {"kernel32.dll", &alwaysPresent, kernelExports, int(sizeof(kernelExports) / sizeof(kernelExports[0])), 0},
    {"srclient.dll", &Platform::isSystemRestorePresent, systemRestoreExports,
     int(sizeof(systemRestoreExports) / sizeof(systemRestoreExports[0])), 0},
};

QMutex moduleLock;

// The file name alone, with ".dll" added when it has no extension.
QString moduleFileName(LPCWSTR path)
{
    QString name = Platform::toQString(path);
    const int separator = qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    name = name.mid(separator + 1).trimmed();
    if (!name.isEmpty() && !name.contains(QLatin1Char('.')))
        name += QStringLiteral(".dll");
    return name;
}

ModuleInstance *loadedModule(HMODULE module)
{
    for (ModuleInstance &known : knownModules) {
        if (&known == module && known.references > 0)
            return &known;
    }
    return nullptr;
}

} // namespace

HMODULE LoadLibraryW(LPCWSTR fileName)
{
    const QString name = moduleFileName(fileName);
    QMutexLocker locker(&moduleLock);
    for (ModuleInstance &known : knownModules) {
        if (name.compare(QLatin1String(known.fileName), Qt::CaseInsensitive) == 0 && known.isPresent()) {
            ++known.references;
            return &known;
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char *procName)
{
    QMutexLocker locker(&moduleLock);
    const ModuleInstance *loaded = loadedModule(module);
    if (!loaded) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    for (int index = 0; procName && index < loaded->exportCount; ++index) {
        if (std::strcmp(loaded->exports[index].name, procName) == 0)
            return loaded->exports[index].function;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    QMutexLocker locker(&moduleLock);
    ModuleInstance *loaded = loadedModule(module);
    if (!loaded) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --loaded->references;
    return TRUE;
}
