#include "platform/msiengine/msistagingfolder.h"

#include "platform/statefolder.h"

namespace Platform {

namespace {

const QString InstallerFolder = QStringLiteral("installer");
const QString StagingName = QStringLiteral("staging");

} // namespace

QString MsiStagingFolder::relativePath()
{
    return InstallerFolder + QLatin1Char('/') + StagingName;
}

MsiStagingFolder::~MsiStagingFolder()
{
    if (!m_folder.isOpen())
        return;
    m_folder.removeContents(nullptr);
    // Removed by name only when it is still the folder this call held and is empty.
    if (m_installer.identityOf(StagingName) == m_folder.identity())
        m_installer.removeFolder(StagingName, nullptr);
}

void MsiStagingFolder::removeLeftOver()
{
    SecureFolder installer;
    SecureFolder staging;
    if (!StateFolder::openExisting(InstallerFolder, &installer)
        || staging.openIn(installer, StagingName, nullptr) != SecureFolder::Walk::Opened) {
        return;
    }
    staging.removeContents(nullptr);
    installer.removeFolder(StagingName, nullptr);
}

bool MsiStagingFolder::make(QString *error)
{
    if (!StateFolder::open(InstallerFolder, &m_installer, error))
        return false;
    switch (m_installer.entry(StagingName)) {
    case SecureFolder::Entry::Missing:
    case SecureFolder::Entry::Folder:
        break;
    default:
        // Our own name: a link or file standing there goes itself, never what it points to.
        if (!m_installer.removeEntry(StagingName, error))
            return false;
        break;
    }
    if (m_folder.makeIn(m_installer, StagingName, {}, error) != SecureFolder::Walk::Opened)
        return false;
    // What a killed call left in it.
    return m_folder.removeContents(error);
}

} // namespace Platform
