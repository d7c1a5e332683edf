/*
 * Builds a product from a plain identity by passing its four fields to the CMSIProduct setters;
 * nothing else is overridden.
 */
#include "products/plainmsiproduct.h"

CPlainMsiProduct::CPlainMsiProduct(const QString &sourceFolder, IProductContext *wizard, const Identity &identity)
    : CMSIProduct(sourceFolder, wizard)
{
    setId(identity.id);
    setDisplayName(identity.displayName);
    setPackagePath(identity.packagePath);
    setFieldName(identity.fieldName);
}

CPlainMsiProduct::~CPlainMsiProduct() = default;
