/*
 * Configures the activity content as a gallery product with its id, translated display name, MSI
 * path and field name.
 */
#include "products/zhqwrapper.h"

CZHQWrapper::CZHQWrapper(const QString &sourceFolder, IProductContext *wizard)
    : GalleryInterface(sourceFolder, wizard)
{
    setId(QStringLiteral("ZHQ"));
    setDisplayName(tr("Zelto Fendolin"));
    setPackagePath(QStringLiteral("Zelto ZHQ\\zeltofendolin.msi"));
    setFieldName(QStringLiteral("ZHQ_CONTENT"));
}

CZHQWrapper::~CZHQWrapper() = default;
