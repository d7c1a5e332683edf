// The files a running process shows under /proc: its executable and its open descriptors,
// as the kernel names them (links resolved). Entries this user may not read show nothing.
#pragma once

#include "platform/fileusers.h"

#include <QString>
#include <QStringList>

namespace Platform::ProcessFiles {

// The file a /proc link names, without the kernel's mark for a file deleted since.
QString linkTarget(const QString &link);
// `processFolder`: "/proc/<pid>".
QString executable(const QString &processFolder);
QStringList openFiles(const QString &processFolder);
// Names the process that holds `user->heldFiles`: the executable's file name when it is one
// of them, else a held program file's, else the kernel's command name; and its start time.
void nameUser(const QString &processFolder, const QString &executable, bool executableHeld, FileUser *user);

} // namespace Platform::ProcessFiles
