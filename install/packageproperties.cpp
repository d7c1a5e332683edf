/*
 * Reads what the payload knows about a file: either the Property table of an installer package,
 * opened read-only, or a file version.
 */
#include "install/packageproperties.h"

#include "common/versionresource.h"
#include "install/msidbhandler.h"
#include "install/msiview.h"

#include <QFileInfo>

bool PackageProperties::isInstallerPackage(const QString &filePath)
{
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    return suffix == QLatin1String("msi") || suffix == QLatin1String("msp");
}

bool PackageProperties::readPropertyTable(const QString &filePath, QMap<QString, QString> &properties)
{
    CMSIDBHandler database;
    // Any nonzero installer result means the file is not a readable database.
    if (database.open(filePath.toStdWString(), true) != 0)
        return false;
    MSIView view(L"SELECT * FROM Property");
    // A failing query leaves the rows read so far; the package itself did open.
    database.runSQL(view.statement(), view);
    for (const MSIRecord &row : view.records()) {
        // Column 0 is taken as the name and column 1 as the value, and QMap::insert overwrites a
        // key already in properties.
        properties.insert(QString::fromStdWString(row.getColumn(0).toString()),
                          QString::fromStdWString(row.getColumn(1).toString()));
    }
    return true;
}

QString PackageProperties::fileVersion(const QString &filePath)
{
    const zeltolib::utils::CVersion version = zeltolib::utils::GetFileVersion(filePath.toStdWString());
    // An empty version gives a null QString.
    return version.IsEmpty() ? QString() : QString::fromStdWString(version.ToString());
}
