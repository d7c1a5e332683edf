/*
 * Builds the ordered action lists for an install, a reinstall, a patch and a removal, each entry
 * holding a name, a description, a tick weight and a role. The costing steps open every sequence,
 * and the registration steps close each sequence except removal, which lists its own closing
 * steps. totalTicks sums the weights of a whole list, and setTicks changes the weight of entries
 * by name. Roles mark the validation, main work and commit steps.
 */
#include "platform/msiengine/msiaction.h"

namespace Platform {

namespace {

using Role = MsiAction::Role;

// The costing and validation steps carry no ticks, so they add nothing to totalTicks.
QList<MsiAction> costing()
{
    const QString computing = QStringLiteral("Computing space requirements");
    return {
        {QStringLiteral("CostInitialize"), computing, 0, Role::Plain},
        {QStringLiteral("FileCost"), computing, 0, Role::Plain},
        {QStringLiteral("CostFinalize"), computing, 0, Role::Plain},
        {QStringLiteral("InstallValidate"), QStringLiteral("Validating install"), 0, Role::Validate},
    };
}

// Ticks default to 0 and role to Plain, which matches most entries.
MsiAction action(const char *name, const char *description, int ticks = 0, Role role = Role::Plain)
{
    return {QLatin1String(name), QLatin1String(description), ticks, role};
}

// Its InstallFinalize is the Commit action that closes install, reinstall and patch.
QList<MsiAction> registration()
{
    return {
        action("RegisterProduct", "Registering product", 1000),
        action("PublishFeatures", "Publishing Product Features", 500),
        action("PublishProduct", "Publishing product information", 500),
        action("InstallFinalize", "", 1000, Role::Commit),
    };
}

} // namespace

QList<MsiAction> MsiActionSequence::install(bool withUpgrade)
{
    QList<MsiAction> actions{action("FindRelatedProducts", "Searching for related applications")};
    actions += costing();
    // RemoveExistingProducts comes right after costing, and only when an upgrade applies, adding
    // 2000 ticks.
    if (withUpgrade)
        actions.append(action("RemoveExistingProducts", "Removing applications", 2000));
    actions += {
        action("InstallInitialize", ""),
        action("ProcessComponents", "Updating component registration", 500),
        action("CreateFolders", "Creating folders", 500),
        action("InstallFiles", "Copying new files", 10000, Role::Work),
        action("CreateShortcuts", "Creating shortcuts", 500),
        action("WriteRegistryValues", "Writing system registry values", 500),
    };
    actions += registration();
    // Without an upgrade the ticks sum to 12000 for the middle steps plus 3000 for registration,
    // 15000 in all; with an upgrade they sum to 17000.
    return actions;
}

QList<MsiAction> MsiActionSequence::reinstall()
{
    // Reinstall leaves out FindRelatedProducts and CreateFolders and totals 14500 ticks.
    QList<MsiAction> actions = costing();
    actions += {
        action("InstallInitialize", ""),
        action("ProcessComponents", "Updating component registration", 500),
        action("InstallFiles", "Copying new files", 10000, Role::Work),
        action("CreateShortcuts", "Creating shortcuts", 500),
        action("WriteRegistryValues", "Writing system registry values", 500),
    };
    actions += registration();
    return actions;
}

QList<MsiAction> MsiActionSequence::patch()
{
    // Patching splits the file work: InstallFiles is Plain with 2000 ticks and PatchFiles is the
    // Work action with 8000, for 13500 in all.
    QList<MsiAction> actions = costing();
    actions += {
        action("InstallInitialize", ""),
        action("ProcessComponents", "Updating component registration", 500),
        action("InstallFiles", "Copying new files", 2000),
        action("PatchFiles", "Patching files", 8000, Role::Work),
    };
    actions += registration();
    return actions;
}

QList<MsiAction> MsiActionSequence::remove()
{
    // Removal closes with its own steps instead of registration(): it has no PublishFeatures,
    // RegisterProduct weighs 500 rather than 1000, and the total is 12500.
    QList<MsiAction> actions = costing();
    actions += {
        action("InstallInitialize", ""),
        action("ProcessComponents", "Updating component registration", 500),
        action("UnpublishFeatures", "Unpublishing Product Features", 500),
        action("RemoveRegistryValues", "Removing system registry values", 500),
        action("RemoveShortcuts", "Removing shortcuts", 500),
        action("RemoveFiles", "Removing files", 8000, Role::Work),
        action("RemoveFolders", "Removing folders", 500),
        action("RegisterProduct", "Registering product", 500),
        action("PublishProduct", "Publishing product information", 500),
        action("InstallFinalize", "", 1000, Role::Commit),
    };
    return actions;
}

void MsiActionSequence::setTicks(QList<MsiAction> &actions, const QString &name, int ticks)
{
    // Every entry with that name changes, and a name missing from the list changes nothing.
    for (MsiAction &action : actions) {
        if (action.name == name)
            action.ticks = ticks;
    }
}

int MsiActionSequence::totalTicks(const QList<MsiAction> &actions)
{
    int total = 0;
    for (const MsiAction &action : actions)
        total += action.ticks;
    return total;
}

} // namespace Platform
