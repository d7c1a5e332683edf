/*
 * Turns a request's (name, value) pairs into the worker's property map, into command-line text and
 * into log text. Command-line and log text go through masked, which keeps names and order but
 * replaces each value with whatever maskedPropertyValue gives for its name, so neither form ever
 * holds a raw value.
 */
#include "products/propertylist.h"

#include "common/propertymask.h"

#include <QDebug>

namespace PropertyLists {

namespace {

PropertyList masked(const PropertyList &properties)
{
    PropertyList result;
    result.reserve(properties.size());
    for (const QPair<QString, QString> &property : properties)
        result.append(qMakePair(property.first, maskedPropertyValue(property.first, property.second)));
    return result;
}

} // namespace

// Names and values are converted to wide strings because the worker's map is keyed by
// std::wstring.
MsiPropertyMap toMsiPropertyMap(const PropertyList &properties)
{
    MsiPropertyMap map;
    for (const QPair<QString, QString> &property : properties)
        map.emplace(property.first.toStdWString(), property.second.toStdWString());
    return map;
}

QString commandLineText(const PropertyList &properties)
{
    QString text;
    for (const QPair<QString, QString> &property : masked(properties))
        text += QStringLiteral("%1=%2 ").arg(property.first, property.second);
    return text;
}

QString logText(const PropertyList &properties)
{
    QString text;
    QDebug(&text) << masked(properties);
    // The debug stream adds spacing around what it writes; trimming removes it.
    return text.trimmed();
}

} // namespace PropertyLists
