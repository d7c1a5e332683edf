// A help file that a page's help link names inside the payload. It is extracted into the
// product's folder and opened from there as a local file. Names come from package data,
// so only plain relative names inside that folder are accepted.
#pragma once

#include <QString>
#include <QUrl>

class PayloadHelpFile
{
public:
    // A relative name that stays inside the folder: not empty, not rooted, without a drive
    // letter or any other colon, without a ".." component ("\" and "/" both separate).
    static bool isSafeName(const QString &name);

    // Extracts the first payload entry whose name ends with name into folder (a Windows
    // path), keeping the entry's relative path, and answers the file URL of folder + name.
    // Empty when the name is refused or no such file is there afterwards.
    static QUrl extract(const QString &name, const QString &windowsFolder);
};
