// Gives the demo machine ($CORRIMAND_MACHINE) an earlier installation of the drivers and the
// ink product: their older packages, copied to the machine's drive as their setup left
// them, are installed through the Windows Installer engine into one shared folder, so
// that the folder holds the programs they start and the registry names it, as the real
// setups leave them.
#include "platform/machinefolder.h"
#include "platform/msi.h"
#include "platform/securefile.h"
#include "platform/windowspath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <string>

namespace {

const QString Folder = QStringLiteral("C:\\Program Files (x86)\\Quorvane\\Zelto Korrand");
const QString SetupFolder = QStringLiteral("C:\\ProgramData\\Quorvane\\Setup 16.2\\");
const char *const Packages[] = {"Zelto Korrand.msi", "Drillo.msi"};

bool copyToDrive(const QString &source, const QString &windowsPath, QString *error)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        *error = input.errorString();
        return false;
    }
    const QString local = Platform::WindowsPath::toLocal(windowsPath);
    const QString drive = Platform::MachineFolder::filePath(QStringLiteral("drive"));
    if (!QDir().mkpath(drive)) {
        *error = QStringLiteral("the drive folder cannot be made");
        return false;
    }
    QFile output;
    if (!Platform::SecureFile::openForWriting(output, drive, local.mid(drive.size() + 1),
                                              Platform::SecureFile::WriteMode::Truncate, error)) {
        return false;
    }
    const QByteArray data = input.readAll();
    if (output.write(data) != data.size()) {
        *error = output.errorString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString commandLine = QStringLiteral("INSTALLDIR=\"%1\"").arg(Folder);
    for (const char *name : Packages) {
        const QString package = SetupFolder + QLatin1String(name);
        QString error;
        if (!copyToDrive(QStringLiteral(CORRIMAND_DEMO_EARLIER_DIR "/") + QLatin1String(name), package, &error)) {
            std::fprintf(stderr, "Cannot copy the earlier package %s: %s\n", name, qPrintable(error));
            return 1;
        }
        const UINT result = MsiInstallProductW(reinterpret_cast<LPCWSTR>(package.utf16()),
                                               reinterpret_cast<LPCWSTR>(commandLine.utf16()));
        if (result != ERROR_SUCCESS) {
            std::fprintf(stderr, "The earlier package %s did not install: error %u\n", name, result);
            return 1;
        }
    }
    return 0;
}
