/*
 * Lets the wizard's bundle title a page. Without a wizard or a bundle, the text passes through
 * unchanged.
 */
#include "wizard/pagetitle.h"

#include "app/corrimand.h"
#include "products/baseproduct.h"

QString bundlePageTitle(CCorrimand *wizard, const QString &text)
{
    CBaseProduct *bundle = wizard ? wizard->getBundle() : nullptr;
    return bundle ? bundle->getPageTitle(text) : text;
}
