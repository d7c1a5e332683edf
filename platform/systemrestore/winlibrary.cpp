/*
 * Stands in for LoadLibraryW, GetProcAddress and FreeLibrary, where a module handle is the address
 * of a ModuleInstance. Known modules are fixed entries with their own export tables, and they
 * answer only while their presence test holds. A name with a folder that matches no present known
 * module is loaded as a real file through QLibrary and kept in a list. Loads and frees count
 * references; a handle is valid only while its count is above zero. A file module is unloaded and
 * dropped when its count reaches zero. One mutex guards all counts and the list.
 */
#include "platform/winlibrary.h"

#include "platform/journal.h"
#include "platform/srclient.h"
#include "platform/windowsname.h"
#include "platform/windowspath.h"
#include "platform/winprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <cstring>
#include <list>
#include <memory>

namespace {

// An exported name and the function returned for it.
struct ModuleExport
{
    const char *name;
    FARPROC function;
};

} // namespace

// One library: either one this layer stands in for, or a file loaded for real. Its address
// is the module handle.
struct ModuleInstance
{
    // fileName, isPresent and exports are set only for known modules; path and library are set
    // only for loaded files.
    const char *fileName = nullptr;
    bool (*isPresent)() = nullptr;
    const ModuleExport *exports = nullptr;
    int exportCount = 0;
    // Raised by every load and lowered by every free; loadedModule rejects a handle whose count is
    // 0.
    int references = 0;
    // A file loaded for real: its absolute local path and the loaded library.
    QString path;
    std::unique_ptr<QLibrary> library;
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

ModuleInstance makeKnownModule(const char *fileName, bool (*isPresent)(), const ModuleExport *exports, int count)
{
    ModuleInstance module;
    module.fileName = fileName;
    module.isPresent = isPresent;
    module.exports = exports;
    module.exportCount = count;
    return module;
}

// A fixed array, so known handles never change address and are never removed; a count of 0 only
// makes them invalid until loaded again.
ModuleInstance knownModules[] = {
    makeKnownModule("kernel32.dll", &alwaysPresent, kernelExports, int(sizeof(kernelExports) / sizeof(kernelExports[0]))),
    makeKnownModule("srclient.dll", &Platform::isSystemRestorePresent, systemRestoreExports,
                    int(sizeof(systemRestoreExports) / sizeof(systemRestoreExports[0]))),
};

// Files loaded for real; a list keeps each element's address, the handle, while others come and go.
std::list<ModuleInstance> &fileModules()
{
    // Only touched while moduleLock is held.
    static std::list<ModuleInstance> modules;
    return modules;
}

QMutex moduleLock;

bool hasFolder(const QString &name)
{
    return name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'));
}

// The file name alone, with ".dll" added when it has no extension.
QString moduleFileName(const QString &path)
{
    // With no separator, lastIndexOf gives -1 and the whole name is kept. For example,
    // "C:\Windows\srclient" gives "srclient.dll", while "a.b" is left as it is.
    const int separator = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    QString name = path.mid(separator + 1).trimmed();
    if (!name.isEmpty() && !name.contains(QLatin1Char('.')))
        name += QStringLiteral(".dll");
    return name;
}

// A Windows path ("C:\...") is mapped to the machine's drive; a local path keeps its place.
QString localLibraryPath(const QString &path)
{
    // An empty result means the path cannot be mapped, and loadFile then reports the module as not
    // found.
    const QString local = Platform::WindowsPath::toLocal(path);
    if (local.isEmpty())
        return QString();
    QFileInfo info(local);
    // The file-name check keeps ".dll" from being added to a path that ends in a separator.
    if (info.suffix().isEmpty() && !info.fileName().isEmpty())
        info.setFile(local + QStringLiteral(".dll"));
    // Cleaned absolute paths let two spellings of the same file share one entry in loadFile.
    return QDir::cleanPath(info.absoluteFilePath());
}

// Handles are compared by address only; no pointer is dereferenced until it is found in one of the
// two collections.
ModuleInstance *loadedModule(HMODULE module)
{
    for (ModuleInstance &known : knownModules) {
        if (&known == module && known.references > 0)
            return &known;
    }
    for (ModuleInstance &loaded : fileModules()) {
        if (&loaded == module && loaded.references > 0)
            return &loaded;
    }
    return nullptr;
}

// Called with moduleLock held. A path already loaded only gains a reference, so each loaded path
// has at most one entry.
HMODULE loadFile(const QString &windowsOrLocalPath)
{
    const QString path = localLibraryPath(windowsOrLocalPath);
    for (ModuleInstance &loaded : fileModules()) {
        if (loaded.path == path) {
            ++loaded.references;
            return &loaded;
        }
    }
    // QLibrary tries other names ("lib<name>.so", ...) only when the exact file is missing:
    // a missing file is a failed load here, never a search.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Platform::Journal::append(QStringLiteral("Library not found: \"%1\"").arg(windowsOrLocalPath));
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        Platform::Journal::append(
            QStringLiteral("Library load failed: \"%1\" (%2)").arg(windowsOrLocalPath, library->errorString()));
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    ModuleInstance module;
    module.path = path;
    module.references = 1;
    module.library = std::move(library);
    // The new element is last in the list, and its address stays valid until FreeLibrary erases
    // it.
    fileModules().push_back(std::move(module));
    Platform::Journal::append(QStringLiteral("Library loaded: \"%1\"").arg(windowsOrLocalPath));
    return &fileModules().back();
}

} // namespace

// A known module is found by file name alone, even when a folder is given, so
// "C:\Windows\System32\kernel32" matches kernel32.dll.
HMODULE LoadLibraryW(LPCWSTR fileName)
{
    const QString given = Platform::toQString(fileName).trimmed();
    const QString name = moduleFileName(given);
    QMutexLocker locker(&moduleLock);
    for (ModuleInstance &known : knownModules) {
        if (Platform::WindowsName::same(name, QLatin1String(known.fileName)) && known.isPresent()) {
            ++known.references;
            return &known;
        }
    }
    // A known module whose presence test fails, and any other bare name, is not searched for:
    // without a folder it is not found, and with one it is loaded as a file from that path.
    if (!name.isEmpty() && hasFolder(given))
        return loadFile(given);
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
    // Real files resolve through QLibrary; for known modules the name must equal an exported name
    // exactly, byte for byte.
    if (loaded->library) {
        if (procName) {
            if (const QFunctionPointer function = loaded->library->resolve(procName))
                return reinterpret_cast<FARPROC>(function);
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // A null procName skips the loop and gives ERROR_PROC_NOT_FOUND.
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
    // Known modules only drop back to 0, which makes their handle invalid; they are never
    // unloaded.
    --loaded->references;
    if (loaded->library && loaded->references == 0) {
        // The path is copied first because remove_if destroys the element, and its path with it,
        // before the journal line is written.
        const QString path = loaded->path;
        loaded->library->unload();
        fileModules().remove_if([loaded](const ModuleInstance &entry) { return &entry == loaded; });
        Platform::Journal::append(QStringLiteral("Library unloaded: \"%1\"").arg(path));
    }
    return TRUE;
}
