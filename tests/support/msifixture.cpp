#include "tests/support/msifixture.h"

#include "platform/machinefolder.h"
#include "platform/msi.h"
#include "platform/winreg.h"
#include "tests/support/testmachine.h"
#include "tests/support/testfiles.h"
#include "tests/support/widetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace {

// Compound-file layout: the header's signature, sector shift and first directory sector;
// the class id inside a directory entry.
constexpr char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr int sectorShiftOffset = 0x1E;
constexpr int firstDirectorySectorOffset = 0x30;
constexpr int classIdOffset = 0x50;
constexpr unsigned char patchClassId[16] = {0x86, 0x10, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

bool failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool MsiFixture::copyPackage(const QString &sourcePackage, const QString &destination, QString *error)
{
    QDir().mkpath(QFileInfo(destination).absolutePath());
    // QFile::copy does not overwrite, so the old file is removed first. Owner write permission is
    // then added, so a read-only fixture's copy can later be replaced or rewritten.
    QFile::remove(destination);
    if (!QFile::copy(sourcePackage, destination))
        return failWith(error, QStringLiteral("cannot copy %1 to %2").arg(sourcePackage, destination));
    QFile::setPermissions(destination, QFile::permissions(destination) | QFile::WriteOwner);
    return true;
}

bool MsiFixture::makePatch(const QString &sourcePackage, const QString &destination, QString *error)
{
    QFile source(sourcePackage);
    if (!source.open(QIODevice::ReadOnly))
        return failWith(error, QStringLiteral("cannot read %1").arg(sourcePackage));
    QByteArray data = source.readAll();
    // A file shorter than the 512-byte header or without the signature is refused before any
    // offset is read.
    if (data.size() < 512 || !data.startsWith(QByteArray(signature, 8)))
        return failWith(error, QStringLiteral("%1 is not a compound file").arg(sourcePackage));

    const quint16 sectorShift = qFromLittleEndian<quint16>(data.constData() + sectorShiftOffset);
    const quint32 directorySector = qFromLittleEndian<quint32>(data.constData() + firstDirectorySectorOffset);
    // Shifts of 9 to 12 mean sectors of 512 to 4096 bytes; any other value is refused before it is
    // used.
    if (sectorShift < 9 || sectorShift > 12)
        return failWith(error, QStringLiteral("%1 has an unexpected sector size").arg(sourcePackage));
    // Sector n starts after the header sector.
    const qint64 rootEntry = (qint64(directorySector) + 1) << sectorShift;
    // Example: with shift 9 and directory sector 1, the root entry starts at 2 × 512 = 1024, so
    // the data must reach 1024 + 0x50 + 16 = 1120 bytes.
    if (rootEntry + classIdOffset + 16 > data.size())
        return failWith(error, QStringLiteral("%1 is truncated").arg(sourcePackage));
    // The entry's first ten UTF-16 units must spell Root Entry, so a wrong offset is caught before
    // any byte is overwritten.
    const QString rootName = QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData() + rootEntry), 10);
    if (rootName != QLatin1String("Root Entry"))
        return failWith(error, QStringLiteral("%1 has no root entry where expected").arg(sourcePackage));

    // Only the 16 class-id bytes change; every other byte is written out as read.
    std::copy(std::begin(patchClassId), std::end(patchClassId), data.begin() + rootEntry + classIdOffset);

    QDir().mkpath(QFileInfo(destination).absolutePath());
    QFile patch(destination);
    if (!patch.open(QIODevice::WriteOnly | QIODevice::Truncate) || patch.write(data) != data.size())
        return failWith(error, QStringLiteral("cannot write %1").arg(destination));
    return true;
}

QString MsiFixture::stage(const QString &fixtureName, const QString &stagedName)
{
    const QString name = stagedName.isEmpty() ? fixtureName : stagedName;
    QString error;
    if (!copyPackage(fixture(fixtureName), Platform::MachineFolder::filePath(QStringLiteral("drive/Packages/") + name),
                     &error)) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    return QStringLiteral("C:\\Packages\\") + name;
}

unsigned MsiFixture::installFixture(const QString &fixtureName, const QString &commandLine)
{
    const QString staged = stage(fixtureName);
    // UINT(-1) reports a staging failure, before the installer is called.
    if (staged.isEmpty())
        return UINT(-1);
    return MsiInstallProductW(wide(staged).c_str(), wide(commandLine).c_str());
}

unsigned MsiFixture::removeProduct(const QString &productCode)
{
    return MsiConfigureProductExW(wide(productCode).c_str(), INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT, u"");
}

bool MsiFixture::install(const QString &package)
{
    // Takes a path the caller gives as is, and reports only whether the result was ERROR_SUCCESS.
    const std::u16string path = Platform::toUtf16(package.toStdWString());
    return MsiInstallProductW(path.c_str(), u"") == UINT(ERROR_SUCCESS);
}

bool MsiFixture::isInstalled(const QString &productCode)
{
    const std::u16string code = Platform::toUtf16(productCode.toStdWString());
    return MsiQueryProductStateW(code.c_str()) == INSTALLSTATE_DEFAULT;
}

bool MsiFixture::prepareMachine(const QString &startKey)
{
    if (!QDir().mkpath(TestMachine::localPath(QStringLiteral("C:\\Program Files (x86)"))))
        return false;
    // Each key is created if missing and closed at once, since only its existence matters. The
    // Uninstall key is made in the 32-bit view; the start key is made under both hives.
    const auto make = [](HKEY root, const QString &key, REGSAM view) {
        HKEY opened = nullptr;
        if (RegCreateKeyExW(root, wide(key).c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &opened, nullptr)
            != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(opened);
        return true;
    };
    const QString start = QStringLiteral("Software\\") + startKey;
    return make(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"),
                KEY_WOW64_32KEY)
           && make(HKEY_LOCAL_MACHINE, start, 0) && make(HKEY_CURRENT_USER, start, 0);
}
