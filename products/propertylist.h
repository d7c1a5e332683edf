// The Windows Installer properties of one install or uninstall request: (name, value)
// pairs in the order they were appended, and the forms in which they travel and are logged.
#pragma once

#include "install/msipropertymap.h"

#include <QList>
#include <QPair>
#include <QString>

using PropertyList = QList<QPair<QString, QString>>;

namespace PropertyLists {

// The worker's map: when a name occurs twice, its first value stays.
MsiPropertyMap toMsiPropertyMap(const PropertyList &properties);
// "NAME=value " for each pair in list order, without quoting; secret values are masked.
QString commandLineText(const PropertyList &properties);
// The list in Qt's debug form, secret values masked.
QString logText(const PropertyList &properties);

} // namespace PropertyLists
