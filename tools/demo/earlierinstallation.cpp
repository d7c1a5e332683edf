// Gives the demo machine ($CORRIMAND_MACHINE) an earlier installation of the drivers and the
// ink product: the folder their setups recorded in the registry, and in it the programs the
// driver product starts after installing (small scripts that note their arguments beside
// themselves), so that the run's journal shows them.
#include "common/preferences.h"
#include "platform/program.h"
#include "platform/windowspath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

const QString Folder = QStringLiteral("C:\\Program Files (x86)\\Quorvane\\Zelto Korrand");

const char *const Programs[] = {
    "Drivers\\x64\\DriverInstaller64.exe", "Drivers\\x86\\DriverInstaller.exe", "TavloService.exe",
    "TSCC.exe", "ZeltoNotification.exe", "Drillo.exe",
};

bool writeProgram(const QString &windowsPath)
{
    const QString local = Platform::WindowsPath::toLocal(windowsPath);
    QDir().mkpath(QFileInfo(local).path());
    QFile file(local);
    const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return false;
    file.close();
    return Platform::Program::allowToRun(local);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Preference::InstallDefaultPreferences();
    const Preference::PreferencePtr machine = Preference::GetPreference(3);
    if (!machine
        || !machine->SetString(L"Software\\Quorvane\\Tavlo Drivers\\Install Information", L"Drivers Directory",
                               Folder.toStdWString())
        || !machine->SetString(L"SOFTWARE\\Quorvane\\Drillo\\Install Information", L"Install Path",
                               Folder.toStdWString())) {
        std::fprintf(stderr, "Cannot write the earlier installation's folder to the registry.\n");
        return 1;
    }
    for (const char *program : Programs) {
        if (!writeProgram(Folder + QLatin1Char('\\') + QLatin1String(program))) {
            std::fprintf(stderr, "Cannot write %s.\n", program);
            return 1;
        }
    }
    return 0;
}
