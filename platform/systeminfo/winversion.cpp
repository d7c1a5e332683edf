#include "platform/winversion.h"

#include "platform/systeminfo/peversionreader.h"
#include "platform/systeminfo/versioninfoblock.h"
#include "platform/windowspath.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <cstring>

#include <sys/stat.h>

namespace {

// A name starting with "/" is a local path; anything else is a Windows path.
QString localPathOf(LPCWSTR fileName)
{
    const QString name = QString::fromUtf16(fileName);
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return Platform::WindowsPath::toLocal(name);
}

// The running program is an ELF file here, with no resource section: it stands for
// a program whose version resource carries the build's version.
// Compared by file identity, not by resolved path: resolving both paths asked the file
// system about every folder on the way, twice per call, for every file whose version is
// read (thousands when a payload is written).
bool isRunningProgram(const QString &localPath)
{
    static const struct stat program = [] {
        struct stat info {};
        if (::stat("/proc/self/exe", &info) != 0)
            info.st_ino = 0;
        return info;
    }();
    struct stat file {};
    return program.st_ino != 0 && ::stat(QFile::encodeName(localPath).constData(), &file) == 0
        && file.st_dev == program.st_dev && file.st_ino == program.st_ino;
}

QByteArray runningProgramVersionInfo()
{
    const QStringList numbers = QString::fromLatin1(CORRIMAND_VERSION).split(QLatin1Char('.'));
    auto number = [&numbers](int index) -> DWORD {
        return index < numbers.size() ? numbers.at(index).toUShort() : 0;
    };
    const DWORD versionMS = (number(0) << 16) | number(1);
    const DWORD versionLS = (number(2) << 16) | number(3);

    VS_FIXEDFILEINFO info = {};
    info.dwSignature = Platform::VersionInfoBlock::FixedFileInfoSignature;
    info.dwStrucVersion = 0x00010000;
    info.dwFileVersionMS = versionMS;
    info.dwFileVersionLS = versionLS;
    info.dwProductVersionMS = versionMS;
    info.dwProductVersionLS = versionLS;
    info.dwFileFlagsMask = 0x3F;
    info.dwFileOS = 0x00040004; // Windows NT, 32-bit
    info.dwFileType = 1;        // application
    return Platform::VersionInfoBlock::build(info);
}

// The VS_VERSIONINFO block of the file; empty with the last error set when there is none.
QByteArray versionInfoOf(LPCWSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return QByteArray();
    }
    const QString localPath = localPathOf(fileName);
    if (localPath.isEmpty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return QByteArray();
    }
    if (isRunningProgram(localPath))
        return runningProgramVersionInfo();

    Platform::PeVersionReader reader(localPath);
    if (!reader.read()) {
        SetLastError(reader.error());
        return QByteArray();
    }
    return reader.versionInfo();
}

} // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    return DWORD(versionInfoOf(fileName).size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD /*handle*/, DWORD size, LPVOID data)
{
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const QByteArray block = versionInfoOf(fileName);
    if (block.isEmpty())
        return FALSE;
    // A short buffer would hold a cut block whose own length overstates it.
    if (size < DWORD(block.size())) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block.constData(), size_t(block.size()));
    std::memset(static_cast<char *>(data) + block.size(), 0, size - DWORD(block.size()));
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID *buffer, UINT *length)
{
    if (!block || !subBlock || !buffer || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the root block, the fixed file information, is looked up here.
    if (std::u16string(subBlock) != u"\\") {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // As on Windows, the block's first word gives its length.
    const BYTE *bytes = static_cast<const BYTE *>(block);
    const std::size_t offset =
        Platform::VersionInfoBlock::fixedFileInfoOffset(bytes, qFromLittleEndian<quint16>(bytes));
    if (offset == 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    *buffer = const_cast<BYTE *>(bytes + offset);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
