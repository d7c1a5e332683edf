// The install folder that the driver and ink products share: both read the folder of an
// earlier installation from the registry, both remember it for the run as
// "DRINK_PREVINSTALLDIR", and both hand the package the same INSTALLDIR.
#pragma once

#include "products/propertylist.h"

#include <QString>

class CBaseProduct;

namespace SharedInstallFolder {

// The wizard value that keeps an earlier installation's folder for the run.
inline const QString PreviousFolderField = QStringLiteral("DRINK_PREVINSTALLDIR");

// The location rule of both products. Without parent, or when the product is installed and
// cannot be upgraded: the text value valueName of the HKEY_LOCAL_MACHINE key (empty when
// missing); when the product is not upgradable or is installed, has not been launched in
// this run, and the text is not empty, it also becomes the wizard's PreviousFolderField.
// Otherwise the product takes the parent's install-folder property and the result is empty.
QString location(CBaseProduct *product, CBaseProduct *parent, const QString &key, const QString &valueName);

// The wizard value named by the product's install-folder property followed by its install
// group; empty when that value is empty, since a bare group would name a folder at the root
// of the drive. The lesson-authoring product hands its package the same folder.
QString chosenFolder(CBaseProduct *product);

// Appends ("INSTALLDIR", folder): the wizard's PreviousFolderField when it has a non-empty
// one, else the wizard value named by the install-folder property followed by the install
// group. An empty folder value sends no INSTALLDIR at all: a bare group would name a folder
// at the root of the drive.
void appendInstallDir(PropertyList &list, CBaseProduct *product);

} // namespace SharedInstallFolder
