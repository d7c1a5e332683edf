/*
 * Answers an installer property name from the machine facts. A standard folder name gives its path
 * ending in a backslash, the version names are derived from the reported OS version, and the other
 * known names each come from a single fact.
 */
#include "platform/msiengine/msisystemproperties.h"

#include "platform/machinefacts.h"
#include "platform/msiengine/msidirectorytable.h"

#include <QJsonObject>

namespace Platform {

namespace {

// Adds a trailing backslash only when it is missing: C:\Windows becomes C:\Windows\, and a path
// already ending in one is kept.
QString asFolder(const QString &path)
{
    return path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}

} // namespace

QString MsiSystemProperties::value(const QString &name)
{
    // Only the name: nothing is made while a text is formatted.
    const QString folder = MsiDirectoryTable::standardFolder(name);
    // Folder names are tried first, so a name the directory table knows never reaches the checks
    // below.
    if (!folder.isEmpty())
        return asFolder(folder);
    const QJsonObject os = MachineFacts::value(QStringLiteral("osVersion")).toObject();
    // Missing facts default to version 10.0 and a 64-bit machine, which then report as 603.
    const int major = os.value(QStringLiteral("major")).toInt(10);
    const int minor = os.value(QStringLiteral("minor")).toInt(0);
    const bool is64Bit = MachineFacts::value(QStringLiteral("is64Bit")).toBool(true);
    // The installer reports Windows 10 and later as 6.3, build 9600: it does not declare
    // itself aware of them.
    const bool reportsAs81 = major >= 10;
    // Worked example: major 6 and minor 1 give 6*100+1 = "601"; a major of 10 or more always gives
    // "603".
    const QString versionNt = reportsAs81 ? QStringLiteral("603") : QString::number(major * 100 + minor);
    if (name == QLatin1String("VersionNT"))
        return versionNt;
    // A null string on a 32-bit machine, so the property reads as unset there.
    if (name == QLatin1String("VersionNT64"))
        return is64Bit ? versionNt : QString();
    if (name == QLatin1String("WindowsBuild"))
        return reportsAs81 ? QStringLiteral("9600") : QString::number(os.value(QStringLiteral("build")).toInt());
    if (name == QLatin1String("ServicePackLevel"))
        return QString::number(os.value(QStringLiteral("servicePackMajor")).toInt());
    if (name == QLatin1String("MsiNTProductType"))
        return QString::number(os.value(QStringLiteral("productType")).toInt(1));
    if (name == QLatin1String("Intel"))
        return QStringLiteral("6");
    if (name == QLatin1String("Msix64"))
        return is64Bit ? QStringLiteral("6") : QString();
    if (name == QLatin1String("Privileged") || name == QLatin1String("AdminUser"))
        return MachineFacts::isAdministrator() ? QStringLiteral("1") : QString();
    if (name == QLatin1String("LogonUser") || name == QLatin1String("USERNAME"))
        return MachineFacts::userName();
    if (name == QLatin1String("ComputerName"))
        return MachineFacts::value(QStringLiteral("computerName")).toString();
    if (name == QLatin1String("UserLanguageID") || name == QLatin1String("SystemLanguageID"))
        return QString::number(MachineFacts::value(QStringLiteral("lcid")).toInt(1033));
    return QString();
}

} // namespace Platform
