// The running processes that hold files an engine call replaces or removes, as the
// files-in-use messages name them.
#pragma once

#include "platform/msiengine/msifaultscript.h"

#include <QStringList>

#include <functional>

namespace Platform {

class MsiFilesInUse
{
public:
    using FileVisitor = std::function<void(const QString &windowsPath)>;
    // The processes that hold any of the files `forEachFile` hands to its visitor (Windows
    // paths), each process once, by id, with its program's file name as name and title. The
    // files are looked at one at a time: a call may replace tens of thousands.
    static QList<MsiFaultQuestion::Process> find(const std::function<void(const FileVisitor &)> &forEachFile);
};

} // namespace Platform
