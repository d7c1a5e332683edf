// The order of the install chain, worked out before the chain starts: the system restore
// point, the removals from the last product of the list to the first, the installations
// from the first to the last, and the removal of obsolete products. The chain carries the
// steps out one at a time; what a step's outcome changes (a failure, a restart that cannot
// wait) is the chain's to apply, not the plan's.
#pragma once

#include <QList>

class CBaseProduct;

// What the plan reads of one product of the list.
struct InstallPlanFacts
{
    bool available = false;   // its package is carried or can be downloaded
    bool installFlag = false; // chosen for installation
    bool installed = false;   // something of its family is installed
    bool removalMark = false; // what is installed of its family is to be removed
};

struct InstallStep
{
    enum Kind {
        RestorePoint,
        Removal,
        Installation,
        ObsoleteRemoval, // the last step: products that no product of the list replaces
    };

    Kind kind = RestorePoint;
    // The product's place in the list; -1 for the run's own steps.
    int index = -1;
    // The product the step works on; null for the run's own steps and in plans made from facts.
    CBaseProduct *product = nullptr;

    bool operator==(const InstallStep &other) const
    {
        return kind == other.kind && index == other.index && product == other.product;
    }
};

namespace InstallPlan {

// A product is selected when it is available and its install flag is set.
bool isSelected(const InstallPlanFacts &facts);
// A product must go when something of its family is installed and it is marked for it.
bool needsRemoval(const InstallPlanFacts &facts);

InstallPlanFacts factsOf(CBaseProduct *product);

// The steps for the products in list order; restorePoint: the run makes a restore point.
QList<InstallStep> make(const QList<InstallPlanFacts> &products, bool restorePoint);
// The same, read from the products as they are now; each step carries its product.
QList<InstallStep> make(const QList<CBaseProduct *> &products, bool restorePoint);

} // namespace InstallPlan
