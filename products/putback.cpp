/*
 * Picks, product by product, the ones a run installs again because an earlier run recorded
 * removing them.
 */
#include "products/putback.h"

#include "products/baseproduct.h"
#include "products/productcontext.h"
#include "products/reinstallrecord.h"

QString PutBack::recordKeyOf(CBaseProduct *product)
{
    const QString id = product->getId();
    return id.isEmpty() ? product->getDisplayName() : id;
}

bool PutBack::isDue(CBaseProduct *product)
{
    if (!product)
        return false;
    const IProductContext *wizard = product->getWizard();
    // With no wizard the run is taken as an install run.
    if (wizard && wizard->isUninstallMode())
        return false;
    return ReinstallRecord::contains(recordKeyOf(product)) && !product->hasInstalledEntries()
        && product->isAvailable();
}
