// The files a running process shows under /proc: its executable and its open descriptors,
// as the kernel names them (links resolved). Entries this user may not read show nothing.
#pragma once

#include <QString>
#include <QStringList>

namespace Platform::ProcessFiles {

// The file a /proc link names, without the kernel's mark for a file deleted since.
QString linkTarget(const QString &link);
// `processFolder`: "/proc/<pid>".
QString executable(const QString &processFolder);
QStringList openFiles(const QString &processFolder);

} // namespace Platform::ProcessFiles
