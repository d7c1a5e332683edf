/*
 * Sets up the codec as a hidden MSI product and filters each selection request before the base
 * class applies it.
 */
#include "products/tsccwrapper.h"

TSCCWrapper::TSCCWrapper(const QString &sourceFolder, IProductContext *wizard)
    : CMSIProduct(sourceFolder, wizard)
{
    setId(QStringLiteral("TSCC"));
    setDisplayName(QStringLiteral("TechSmith Screen Capture Codec"));
    setPackagePath(QStringLiteral("support\\tscc\\tscc.msi"));
    setFieldName(QStringLiteral("INSTALL_TSCC"));
    setInstallFolderCaption(false);
    setNotListed(true);
}

TSCCWrapper::~TSCCWrapper() = default;

void TSCCWrapper::applyDefaultSelection()
{
    // A true default still passes the filter below, which ignores it when this package is
    // installed and leaves the earlier selection as it was.
    setInstallProduct(!isNewerVersionInstalled());
}

void TSCCWrapper::setInstallProduct(bool bInstall)
{
    if (bInstall && (isNewerVersionInstalled() || isThisPackageInstalled()))
        return;
    CMSIProduct::setInstallProduct(bInstall);
}
