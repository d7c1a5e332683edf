// Path helpers the product's jobs share. Product paths are Windows-form text
// ("C:\...\Zelto Plumet\Zelto Plumet.msi"); files are reached through
// Platform::WindowsPath::toLocal.
#pragma once

#include <QString>

namespace ProductPaths {

// Windows paths stay as they are; a local path becomes absolute in Windows form (inside
// the machine's drive "C:\...", elsewhere with its separators turned).
QString windowsForm(const QString &path);
// The folder of the running program in Windows form.
QString programFolder();
// Everything before the last separator; empty when there is none.
QString parentFolder(const QString &windowsPath);
// Everything after the last separator.
QString fileName(const QString &windowsPath);
// A path that names a file by itself: with a drive letter, a network path, or one that
// starts at the root.
bool isAbsolute(const QString &windowsPath);
// The path inside folder; an absolute path is its own answer.
QString resolve(const QString &folder, const QString &windowsPath);
// A file (not a folder) exists at the path.
bool isFile(const QString &windowsPath);

} // namespace ProductPaths
