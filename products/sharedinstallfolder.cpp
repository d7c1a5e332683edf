/*
 * Works out the folder a driver or ink product installs into. location either takes the parent's
 * install-folder property or reads an earlier folder from the machine's registry, and it can keep
 * that folder in the wizard. appendInstallDir then prefers the kept folder over the one the user
 * chose when it builds INSTALLDIR.
 */
#include "products/sharedinstallfolder.h"

#include "common/preferences.h"
#include "platform/windowspath.h"
#include "products/baseproduct.h"

using Platform::WindowsPath;

namespace SharedInstallFolder {

namespace {

// HKEY_LOCAL_MACHINE.
constexpr int MachineScope = 3;

QString readMachineText(const QString &key, const QString &valueName)
{
    std::wstring text;
    if (const Preference::PreferencePtr store = Preference::GetPreference(MachineScope))
        store->GetString(key.toStdWString(), valueName.toStdWString(), text, std::wstring());
    return QString::fromStdWString(text);
}

} // namespace

QString location(CBaseProduct *product, CBaseProduct *parent, const QString &key, const QString &valueName)
{
    const bool installed = product->isInstalled();
    const bool upgradable = product->isUpgradable();
    // Example: with a parent, a product that is not installed inherits the parent's property, and
    // the result is empty. The same product, installed and not upgradable, reads the registry
    // instead.
    if (parent && !(installed && !upgradable)) {
        product->setInstallDirProperty(parent->getInstallDirProperty());
        return QString();
    }

    const QString folder = readMachineText(key, valueName);
    IProductContext *wizard = product->getWizard();
    if ((!upgradable || installed) && !product->isLaunched() && !folder.isEmpty() && wizard)
        wizard->setField(PreviousFolderField, folder);
    return folder;
}

QString chosenFolder(CBaseProduct *product)
{
    IProductContext *wizard = product->getWizard();
    // With no wizard there is no chosen folder.
    const QString chosen = wizard ? wizard->getField(product->getInstallDirProperty()).toString() : QString();
    const QString group = product->getInstallGroup();
    if (chosen.isEmpty() || group.isEmpty())
        return chosen;
    return WindowsPath::join(chosen, group);
}

void appendInstallDir(PropertyList &list, CBaseProduct *product)
{
    IProductContext *wizard = product->getWizard();
    if (!wizard)
        return;
    // An earlier installation's folder wins over the one chosen in the wizard, so a reinstall
    // stays where the product was.
    QString folder = wizard->hasField(PreviousFolderField) ? wizard->getField(PreviousFolderField).toString() : QString();
    if (folder.isEmpty())
        folder = chosenFolder(product);
    if (!folder.isEmpty())
        list.append(qMakePair(QStringLiteral("INSTALLDIR"), folder));
}

} // namespace SharedInstallFolder
