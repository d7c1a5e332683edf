#include "products/systemrestoreinstall.h"

#include "products/baseproduct.h"
#include "products/productcontext.h"
#include "products/restorepointclient.h"

SystemRestoreInstall::SystemRestoreInstall(RestorePointClient *client, IProductContext *wizard)
    : QObject(nullptr)
    , m_client(client)
    , m_wizard(wizard)
{
}

SystemRestoreInstall::~SystemRestoreInstall() = default;

void SystemRestoreInstall::install(int uiLevel)
{
    Q_UNUSED(uiLevel)
    if (m_client->beginSystemRestorePoint(tr("Installing %1").arg(suiteName()), APPLICATION_INSTALL))
        emit installSuccess(APPLICATION_INSTALL);
    else
        emit installFail();
}

void SystemRestoreInstall::uninstall(int uiLevel)
{
    Q_UNUSED(uiLevel)
    if (m_client->beginSystemRestorePoint(tr("Uninstalling %1").arg(suiteName()), APPLICATION_UNINSTALL))
        emit installSuccess(APPLICATION_UNINSTALL);
    else
        emit installFail();
}

QString SystemRestoreInstall::suiteName() const
{
    // The bundle's display name is set when it is made and never changes afterwards, so
    // reading it from this thread is safe.
    const CBaseProduct *bundle = m_wizard ? m_wizard->getBundle() : nullptr;
    return bundle ? bundle->getDisplayName() : QString();
}
