// What the Windows Installer knows about installed products: the members of an upgrade
// family with their versions, whether a product is installed, and where.
#pragma once

#include "common/version.h"

#include <QList>
#include <QPair>
#include <QString>

class InstalledProducts
{
public:
    // The installed products of the upgrade family with their "VersionString", in the
    // installer's order. An enumeration that fails ends with what was found so far.
    static QList<QPair<zeltolib::utils::CVersion, QString>> relatedProducts(const QString &upgradeCode);
    static bool isInstalled(const QString &productCode);
    // The product's "InstallLocation" for the machine; empty when it has none.
    static QString installLocation(const QString &productCode);
};
