#include "platform/program.h"

#include "platform/windowspath.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace Platform {

namespace {

bool startsAsProgram(const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head.startsWith("#!") || head == QByteArrayLiteral("\x7F" "ELF");
}

} // namespace

bool Program::canRun(const QString &localPath)
{
    const QFileInfo file(localPath);
    return file.isFile() && file.isExecutable() && startsAsProgram(localPath);
}

bool Program::isProgramName(const QString &name)
{
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
}

bool Program::allowToRun(const QString &localPath)
{
    QFile file(localPath);
    return allowToRun(file);
}

bool Program::allowToRun(QFile &file)
{
    // An open file without a name is changed through its descriptor.
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                               | QFileDevice::ExeOther);
}

int Program::execute(const QString &windowsPath, const QString &arguments)
{
    const QString local = WindowsPath::toLocal(windowsPath);
    if (!canRun(local))
        return -2;
    return QProcess::execute(local, QProcess::splitCommand(arguments));
}

bool Program::startDetached(const QString &windowsPath, const QString &arguments,
                            const QString &windowsFolder)
{
    const QString local = WindowsPath::toLocal(windowsPath);
    if (!canRun(local))
        return false;
    return QProcess::startDetached(QFileInfo(local).absoluteFilePath(), QProcess::splitCommand(arguments),
                                   WindowsPath::toLocal(windowsFolder));
}

} // namespace Platform
