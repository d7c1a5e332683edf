// The folder into which packages are downloaded, and the cache folder of each product in
// it: "<common application data>\Downloaded Installations\<upgrade code>".
#pragma once

#include <QString>

class DownloadCache
{
public:
    // Computed once per process.
    static QString downloadFolder();
    // The product's cache folder, or an empty text when the upgrade code is not a braced
    // GUID: the folder name comes from package data and must not reach outside the
    // download folder.
    static QString cacheFolder(const QString &upgradeCode);
    static bool isBracedGuid(const QString &text);
};
