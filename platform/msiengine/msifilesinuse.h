// The running processes that hold files an engine call replaces or removes, as the
// files-in-use messages name them.
#pragma once

#include "platform/msiengine/msifaultscript.h"

#include <QStringList>

namespace Platform {

class MsiFilesInUse
{
public:
    // `localFiles`: local paths of the files. Each process once, by id, with its program's
    // file name as name and title.
    static QList<MsiFaultQuestion::Process> find(const QStringList &localFiles);
};

} // namespace Platform
