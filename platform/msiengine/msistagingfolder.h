// The private folder of the installer's state (installer/staging) where an engine call
// decodes cabinet entries before laying them: on the drive's file system, so that a decoded
// file is moved to its place by a rename. It is held open for the whole call and used only
// through its descriptor, and emptied and removed through it when the owner goes. Engine
// calls run one at a time, so a staging folder found when a call starts is a killed call's:
// what it holds is removed first.
#pragma once

#include "platform/securefolder.h"

#include <QString>

namespace Platform {

class MsiStagingFolder
{
public:
    MsiStagingFolder() = default;
    ~MsiStagingFolder();
    MsiStagingFolder(const MsiStagingFolder &) = delete;
    MsiStagingFolder &operator=(const MsiStagingFolder &) = delete;

    bool make(QString *error);
    const SecureFolder &folder() const { return m_folder; }

    // Its path below the machine folder.
    static QString relativePath();
    // Removes the staging folder of a call that was killed, with what it holds. Only a
    // caller holding the installer's execution mutex, with no call of its own running,
    // may call it.
    static void removeLeftOver();

private:
    SecureFolder m_installer;
    SecureFolder m_folder;
};

} // namespace Platform
