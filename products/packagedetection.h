// Where a product's package is and what it says about itself: its entry in the payload
// appended to the program (with the companion entries beside it), the properties of the
// package file, and the address it is downloaded from when it is neither on disk nor in
// the payload.
#pragma once

#include "common/version.h"
#include "install/selfextract.h"

#include <QList>
#include <QMap>
#include <QString>

namespace PackageDetection {

struct PayloadEntries
{
    // An entry whose name ends with the package path was found; the last one counts.
    bool found = false;
    CSelfExtract::FileEntry package;
    // Entries whose names contain the folder part of the package path.
    QList<CSelfExtract::FileEntry> companions;
};

// Matches the payload table against packagePath, regardless of case and of the kind of
// slashes. Nothing is found when the path is empty or the table cannot be read.
PayloadEntries findPayloadEntries(const QString &packagePath);

// The Property table of the package file; for a file that is not a package, its file
// version as "ProductVersion" when it has one.
QMap<QString, QString> readPackageProperties(const QString &packageFile);

// The package path in lower case, spaces as "_", slashes forward, the version as a folder
// before the file name, after the download base ("support\tscc\tscc.msi" of 1.2.3.4
// becomes base + "support/tscc/1.2.3.4/tscc.msi").
QString downloadUrl(const QString &baseUrl, const QString &packagePath, const zeltolib::utils::CVersion &version);

} // namespace PackageDetection
