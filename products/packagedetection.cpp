/*
 * Finds a product's package in the self-extracting payload, reads a package's properties and
 * builds its download address. findPayloadEntries lowercases both sides, turns their slashes the
 * same way and matches payload names by suffix, collecting the entries that share the package's
 * folder. readPackageProperties queries the MSI Property table and falls back to the file's
 * version resource. downloadUrl only reshapes text. The functions share no state; the payload is
 * read through the process-wide CSelfExtract instance.
 */
#include "products/packagedetection.h"

#include "common/logtext.h"

#include "common/versionresource.h"
#include "install/msidbhandler.h"
#include "platform/msi.h"
#include "platform/windowspath.h"

#include <QDebug>
#include <QFileInfo>

using Platform::WindowsPath;
using zeltolib::utils::CVersion;

namespace PackageDetection {

PayloadEntries findPayloadEntries(const QString &packagePath)
{
    PayloadEntries result;
    if (packagePath.isEmpty())
        return result;
    CSelfExtract *reader = CSelfExtract::instance();
    QList<CSelfExtract::FileEntry> entries;
    if (!reader || !reader->readFileList(entries))
        return result;

    // For "Zelto Plumet\Zelto Plumet.msi" the key becomes "zelto plumet/zelto plumet.msi" and
    // folderKey "zelto plumet", so a payload name like ".../Zelto Plumet/Zelto Plumet.msi"
    // matches.
    const QString key = WindowsPath::toSlashes(packagePath.toLower());
    const QString folderKey = QFileInfo(key).path();
    for (const CSelfExtract::FileEntry &entry : qAsConst(entries)) {
        const QString nameKey = WindowsPath::toSlashes(entry.name.toLower());
        if (nameKey.isEmpty())
            continue;
        if (nameKey.endsWith(key)) {
            qDebug().noquote() << "Found match to" << key << "with" << nameKey;
            result.found = true;
            result.package = entry;
            // The matched entry is never also collected as a companion.
            continue;
        }
        if (!folderKey.isEmpty() && nameKey.contains(folderKey))
            result.companions.append(entry);
    }
    return result;
}

QMap<QString, QString> readPackageProperties(const QString &packageFile)
{
    QMap<QString, QString> properties;

    CMSIDBHandler database;
    // Once the database opens, the map is returned even if the query fails; the file-version
    // fallback runs only when opening fails.
    if (database.open(packageFile.toStdWString(), true) == UINT(ERROR_SUCCESS)) {
        MSIView view(L"SELECT * FROM Property");
        if (database.runSQL(view.statement(), view) == UINT(ERROR_SUCCESS)) {
            for (const MSIRecord &row : view.records()) {
                // Column 0 is the property name and column 1 its value; a repeated name keeps the
                // last value, since QMap::insert replaces.
                properties.insert(QString::fromStdWString(row.getColumn(0).toString()),
                                  QString::fromStdWString(row.getColumn(1).toString()));
            }
        }
        database.close();
        return properties;
    }

    const QString lowerName = packageFile.toLower();
    const bool isPackage = lowerName.endsWith(QStringLiteral(".msi")) || lowerName.endsWith(QStringLiteral(".msp"));
    if (isPackage)
        qDebug().noquote() << "Failed to load MSI information for" << LogText::escaped(packageFile);
    // A non-package with a version resource, such as an executable, yields only ProductVersion;
    // without one the map stays empty.
    const CVersion fileVersion = zeltolib::utils::GetFileVersion(packageFile.toStdWString());
    if (!fileVersion.IsEmpty())
        properties.insert(QStringLiteral("ProductVersion"), QString::fromStdWString(fileVersion.ToString()));
    else if (isPackage)
        qDebug().noquote() << "Failed to load MSI information for" << LogText::escaped(packageFile);
    return properties;
}

QString downloadUrl(const QString &baseUrl, const QString &packagePath, const CVersion &version)
{
    QString path = packagePath.toLower();
    path.replace(QLatin1Char(' '), QLatin1Char('_'));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int lastSlash = path.lastIndexOf(QLatin1Char('/'));
    // With no separator, as in "tscc.msi", no version folder is inserted; baseUrl is prefixed as
    // it stands, with no slash added between.
    if (lastSlash >= 0)
        path.replace(lastSlash, 1, QStringLiteral("/%1/").arg(QString::fromStdWString(version.ToString())));
    return baseUrl + path;
}

} // namespace PackageDetection
