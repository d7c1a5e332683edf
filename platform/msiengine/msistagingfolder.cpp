#include "platform/msiengine/msistagingfolder.h"

#include "platform/machinefolder.h"
#include "platform/securefile.h"

#include <QDir>

namespace Platform {

namespace {

const QString Prefix = QStringLiteral(".cabinet-staging-");

} // namespace

MsiStagingFolder::~MsiStagingFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

bool MsiStagingFolder::make(QString *error)
{
    const QDir root(MachineFolder::root());
    const QStringList stale = root.entryList({Prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : stale)
        QDir(root.filePath(name)).removeRecursively();
    return SecureFile::makeUniqueFolder(root.path(), Prefix, &m_path, error);
}

} // namespace Platform
