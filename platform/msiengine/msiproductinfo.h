// The product information the installer answers for an installed product
// (MsiGetProductInfoW and MsiGetProductInfoExW).
#pragma once

#include "platform/windefs.h"

#include <QString>

namespace Platform {

class MsiProductInfo
{
public:
    // ERROR_SUCCESS with the value; ERROR_UNKNOWN_PRODUCT for a product that is not
    // installed; ERROR_UNKNOWN_PROPERTY for a name the installer does not keep.
    // withState: the installation-context form, which also answers "State".
    static UINT value(const QString &productCode, const QString &property, bool withState, QString *value);
};

} // namespace Platform
