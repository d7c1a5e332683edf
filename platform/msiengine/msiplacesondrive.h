// Where files named by Windows paths stand on the drive, for finding the processes that use
// them. Looked up apart from a call's held folders (a look is no change), each folder walked
// and listed once; folders missing or behind a link, and those below them, are asked once.
#pragma once

#include "platform/msiengine/msiheldfolders.h"

#include <QSet>
#include <QString>

namespace Platform {

class MsiPlacesOnDrive
{
public:
    // The local path of the file when it stands in plain folders; empty when it does not
    // exist or the way to it is not plain folders.
    QString existingFile(const QString &windowsPath);

private:
    bool reachable(const QStringList &parts) const;

    MsiHeldFolders m_lookup;
    QSet<QString> m_unreachable; // keyed as Windows compares names
};

} // namespace Platform
