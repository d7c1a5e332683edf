/*
 * Gives the gallery content package its id, display name, package path and selection field name.
 */
#include "products/gallerywrapper.h"

CGalleryWrapper::CGalleryWrapper(const QString &sourceFolder, IProductContext *wizard)
    : GalleryInterface(sourceFolder, wizard)
{
    setId(QStringLiteral("ZXW"));
    setDisplayName(tr("Zelto Bruvo"));
    setPackagePath(QStringLiteral("Zelto ZXW\\zeltobruvo.msi"));
    setFieldName(QStringLiteral("FULL_GALLERY"));
}

CGalleryWrapper::~CGalleryWrapper() = default;
