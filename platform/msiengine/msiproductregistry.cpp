#include "platform/msiengine/msiproductregistry.h"
#include "platform/logescape.h"

#include "platform/machinefolder.h"
#include "platform/msiengine/msiguid.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace Platform {

QString MsiProductRegistry::folder()
{
    return MachineFolder::filePath(QStringLiteral("installer/products"));
}

QString MsiProductRegistry::filePath(const QString &productCode)
{
    return folder() + QLatin1Char('/') + MsiGuid::normalized(productCode) + QStringLiteral(".json");
}

std::optional<MsiProductRecord> MsiProductRegistry::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    std::optional<MsiProductRecord> record;
    if (document.isObject())
        record = MsiProductRecord::fromJson(document.object());
    if (!record || !MsiGuid::isValid(record->productCode)) {
        qWarning("Windows Installer stand-in: the product file %s is damaged (%s); the product counts as not installed",
                 qPrintable(LogEscape::escaped(path)),
                 qPrintable(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                          : QStringLiteral("no valid productCode")));
        return std::nullopt;
    }
    return record;
}

std::optional<MsiProductRecord> MsiProductRegistry::find(const QString &productCode)
{
    if (!MsiGuid::isValid(productCode))
        return std::nullopt;
    const QString path = filePath(productCode);
    if (!QFile::exists(path))
        return std::nullopt;
    std::optional<MsiProductRecord> record = read(path);
    if (record && MsiGuid::normalized(record->productCode) != MsiGuid::normalized(productCode)) {
        qWarning("Windows Installer stand-in: the product file %s holds another product code (%s)",
                 qPrintable(LogEscape::escaped(path)), qPrintable(LogEscape::escaped(record->productCode)));
        return std::nullopt;
    }
    return record;
}

QList<MsiProductRecord> MsiProductRegistry::all()
{
    QList<MsiProductRecord> records;
    // QDir sorts by name; the names are the upper-case codes.
    const QStringList names = QDir(folder()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString code = name.chopped(5);
        if (!MsiGuid::isValid(code))
            continue;
        if (std::optional<MsiProductRecord> record = find(code))
            records.append(*record);
    }
    return records;
}

QList<MsiProductRecord> MsiProductRegistry::related(const QString &upgradeCode)
{
    QList<MsiProductRecord> members;
    const QList<MsiProductRecord> records = all();
    for (const MsiProductRecord &record : records) {
        if (record.upgradeCode.compare(upgradeCode, Qt::CaseInsensitive) == 0)
            members.append(record);
    }
    return members;
}

bool MsiProductRegistry::save(const MsiProductRecord &record, QString *error)
{
    if (!QDir().mkpath(folder())) {
        *error = QStringLiteral("cannot create %1").arg(folder());
        return false;
    }
    QSaveFile file(filePath(record.productCode));
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.write(QJsonDocument(record.toJson()).toJson());
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool MsiProductRegistry::remove(const QString &productCode, QString *error)
{
    QFile file(filePath(productCode));
    if (!file.exists() || file.remove())
        return true;
    *error = file.errorString();
    return false;
}

} // namespace Platform
