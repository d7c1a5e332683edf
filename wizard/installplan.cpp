/*
 * Turns per-product facts into the ordered step list. The overload that takes products reads each
 * product's facts through factsOf, plans from those facts, then attaches each product to its steps
 * by index.
 */
#include "wizard/installplan.h"

#include "products/baseproduct.h"

namespace InstallPlan {

bool isSelected(const InstallPlanFacts &facts)
{
    return facts.available && facts.installFlag;
}

bool needsRemoval(const InstallPlanFacts &facts)
{
    return facts.installed && facts.removalMark;
}

InstallPlanFacts factsOf(CBaseProduct *product)
{
    InstallPlanFacts facts;
    facts.available = product->isAvailable();
    facts.installFlag = product->isInstallProduct();
    facts.installed = product->hasInstalledEntries();
    facts.removalMark = product->isUninstallProduct();
    return facts;
}

QList<InstallStep> make(const QList<InstallPlanFacts> &products, bool restorePoint)
{
    QList<InstallStep> steps;
    if (restorePoint)
        steps.append({InstallStep::RestorePoint, -1, nullptr});
    // Every removal comes before the first installation, from the end of the list to its start.
    for (int index = products.size() - 1; index >= 0; --index) {
        if (needsRemoval(products.at(index)))
            steps.append({InstallStep::Removal, index, nullptr});
    }
    for (int index = 0; index < products.size(); ++index) {
        if (isSelected(products.at(index)))
            steps.append({InstallStep::Installation, index, nullptr});
    }
    // Added even for an empty list.
    steps.append({InstallStep::ObsoleteRemoval, -1, nullptr});
    return steps;
}

QList<InstallStep> make(const QList<CBaseProduct *> &products, bool restorePoint)
{
    QList<InstallPlanFacts> facts;
    facts.reserve(products.size());
    for (CBaseProduct *product : products)
        facts.append(factsOf(product));
    QList<InstallStep> steps = make(facts, restorePoint);
    for (InstallStep &step : steps) {
        // Steps with index -1 keep a null product.
        if (step.index >= 0)
            step.product = products.at(step.index);
    }
    return steps;
}

} // namespace InstallPlan
