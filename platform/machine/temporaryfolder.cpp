#include "platform/temporaryfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Platform {
namespace TemporaryFolder {

namespace {

const char SystemTemporaryFolder[] = "/tmp";

} // namespace

QString resolveAtStart()
{
    const QByteArray named = qgetenv("TMPDIR");
    if (named.isEmpty())
        return QString();
    const QFileInfo folder(QFile::decodeName(named));
    if (folder.isDir())
        return QString();
    qputenv("TMPDIR", SystemTemporaryFolder);
    return QFile::decodeName(named);
}

QString systemFolder()
{
    return QLatin1String(SystemTemporaryFolder);
}

QString path()
{
    // Qt gives the canonical path, or nothing when the folder does not exist.
    const QString temp = QDir::tempPath();
    if (temp.isEmpty() || temp == QLatin1String("/"))
        return QString();
    return temp;
}

} // namespace TemporaryFolder
} // namespace Platform
