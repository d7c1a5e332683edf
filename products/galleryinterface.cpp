/*
 * Content packages pass WRAPPER_INSTALL=1 to their package. They are selected by default only when
 * neither a newer version nor this exact package is installed, and selecting them also selects the
 * product with id Plumet.
 */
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
    // Installed or newer content ignores both selecting and deselecting, so applyDefaultSelection
    // has no effect on it either.
    if (isNewerVersionInstalled() || isThisPackageInstalled())
        return;
    // Deselecting content leaves the lesson-authoring product as it is.
    CBaseProduct *plumet = findProduct(QStringLiteral("Plumet"));
    if (bInstall && plumet && !plumet->isGoingToBeInstalled())
        plumet->setInstallProduct(true);
    CMSIProduct::setInstallProduct(bInstall);
}
