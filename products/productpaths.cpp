/*
 * Handles Windows-form path text for products: it converts local paths, splits paths at their last
 * separator, joins relative ones and tests for files, converting to local form only to test.
 */
#include "products/productpaths.h"

#include "platform/windowspath.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

using Platform::WindowsPath;

namespace ProductPaths {

namespace {

bool hasDrivePrefix(const QString &path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

int lastSeparator(const QString &windowsPath)
{
    // Takes whichever kind of slash comes last; -1 when neither is present.
    return std::max(windowsPath.lastIndexOf(QLatin1Char('\\')), windowsPath.lastIndexOf(QLatin1Char('/')));
}

} // namespace

QString windowsForm(const QString &path)
{
    // "C:\x", "\\server\share" and empty text are returned unchanged; any other path is made
    // absolute against the current directory.
    if (path.isEmpty() || hasDrivePrefix(path) || path.startsWith(QStringLiteral("\\\\")))
        return path;
    return WindowsPath::fromLocal(QFileInfo(WindowsPath::toSlashes(path)).absoluteFilePath());
}

QString programFolder()
{
    return windowsForm(QCoreApplication::applicationDirPath());
}

QString parentFolder(const QString &windowsPath)
{
    const int separator = lastSeparator(windowsPath);
    // "C:\a\b.msi" gives "C:\a"; "b.msi" gives empty text.
    return separator < 0 ? QString() : windowsPath.left(separator);
}

QString fileName(const QString &windowsPath)
{
    // With no separator, -1 + 1 is 0, so the whole text is the file name.
    return windowsPath.mid(lastSeparator(windowsPath) + 1);
}

bool isAbsolute(const QString &windowsPath)
{
    return hasDrivePrefix(windowsPath) || windowsPath.startsWith(QLatin1Char('\\'))
        || windowsPath.startsWith(QLatin1Char('/'));
}

QString resolve(const QString &folder, const QString &windowsPath)
{
    // Relative paths such as "Zelto Plumet\Zelto Plumet.msi" are joined below folder; "\x" and
    // "C:\x" are kept.
    return isAbsolute(windowsPath) ? windowsPath : WindowsPath::join(folder, windowsPath);
}

bool isFile(const QString &windowsPath)
{
    return !windowsPath.isEmpty() && QFileInfo(WindowsPath::toLocal(windowsPath)).isFile();
}

} // namespace ProductPaths
