// A private folder inside the machine folder where an engine call decodes cabinet entries
// before laying them: on the drive's file system, so that a decoded file is moved to its
// place by a rename. Removed with everything in it when the owner goes.
#pragma once

#include <QString>

namespace Platform {

class MsiStagingFolder
{
public:
    MsiStagingFolder() = default;
    ~MsiStagingFolder();
    MsiStagingFolder(const MsiStagingFolder &) = delete;
    MsiStagingFolder &operator=(const MsiStagingFolder &) = delete;

    // Makes the folder; staging folders a killed call left behind are removed first (engine
    // calls run one at a time, so any other one is stale).
    bool make(QString *error);
    QString path() const { return m_path; }

private:
    QString m_path;
};

} // namespace Platform
