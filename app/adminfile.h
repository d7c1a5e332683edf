// The admin file: an XML document, published by an administrator's deployment tool,
// that presets installer properties for unattended installations.
#pragma once

#include <QMap>
#include <QString>

// Reads the properties of the admin file at path into propertyMap, replacing equal
// names. True when the file is published and added at least one new name. Every
// failure is logged as critical; properties read before it was found stay in the map.
bool loadAdminFile(const QString &path, QMap<QString, QString> &propertyMap);
