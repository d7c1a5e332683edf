// The properties a payload entry carries about its file: an installer package's Property
// table, or the file version of any other file's version resource.
#pragma once

#include <QMap>
#include <QString>

class PackageProperties
{
public:
    // True for the suffixes of installer packages and patches ("msi", "msp", any case).
    static bool isInstallerPackage(const QString &filePath);
    // Reads every row of the package's Property table (name to value). False when the file
    // cannot be opened as an installer database.
    static bool readPropertyTable(const QString &filePath, QMap<QString, QString> &properties);
    // The file version of the file's version resource as four dotted numbers, or an empty
    // text when the file has none.
    static QString fileVersion(const QString &filePath);
};
