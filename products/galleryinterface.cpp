#include "products/galleryinterface.h"

GalleryInterface::GalleryInterface(const QString &sourceFolder, IProductContext *wizard)
    : CMSIProduct(sourceFolder, wizard)
{
}

GalleryInterface::~GalleryInterface() = default;

PropertyList GalleryInterface::getInstallProperties()
{
    return {qMakePair(QStringLiteral("WRAPPER_INSTALL"), QStringLiteral("1"))};
}

void GalleryInterface::applyDefaultSelection()
{
    setInstallProduct(!(isNewerVersionInstalled() || isThisPackageInstalled()));
}

void GalleryInterface::setInstallProduct(bool bInstall)
{
    if (isNewerVersionInstalled() || isThisPackageInstalled())
        return;
    CBaseProduct *plumet = findProduct(QStringLiteral("Plumet"));
    if (plumet && !plumet->isGoingToBeInstalled()) {
        if (!bInstall) {
            CMSIProduct::setInstallProduct(false);
            return;
        }
        plumet->setInstallProduct(true);
    }
    CMSIProduct::setInstallProduct(bInstall);
}
