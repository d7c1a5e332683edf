#include "platform/msiengine/msiproductrecord.h"

#include <QJsonArray>

namespace Platform {

QJsonObject MsiProductRecord::toJson() const
{
    QJsonArray patchList;
    for (const MsiPatchRecord &patch : patches) {
        patchList.append(QJsonObject{{QStringLiteral("patchCode"), patch.patchCode},
                                     {QStringLiteral("package"), patch.package},
                                     {QStringLiteral("appliedOn"), patch.appliedOn}});
    }
    return QJsonObject{{QStringLiteral("productCode"), productCode},
                       {QStringLiteral("upgradeCode"), upgradeCode},
                       {QStringLiteral("version"), version},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("publisher"), publisher},
                       {QStringLiteral("language"), language},
                       {QStringLiteral("installLocation"), installLocation},
                       {QStringLiteral("installSource"), installSource},
                       {QStringLiteral("packageName"), packageName},
                       {QStringLiteral("installDate"), installDate},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("patches"), patchList}};
}

std::optional<MsiProductRecord> MsiProductRecord::fromJson(const QJsonObject &object)
{
    MsiProductRecord record;
    record.productCode = object.value(QStringLiteral("productCode")).toString();
    if (record.productCode.isEmpty())
        return std::nullopt;
    record.upgradeCode = object.value(QStringLiteral("upgradeCode")).toString();
    record.version = object.value(QStringLiteral("version")).toString();
    record.name = object.value(QStringLiteral("name")).toString();
    record.publisher = object.value(QStringLiteral("publisher")).toString();
    record.language = object.value(QStringLiteral("language")).toInt();
    record.installLocation = object.value(QStringLiteral("installLocation")).toString();
    record.installSource = object.value(QStringLiteral("installSource")).toString();
    record.packageName = object.value(QStringLiteral("packageName")).toString();
    record.installDate = object.value(QStringLiteral("installDate")).toString();
    record.state = object.value(QStringLiteral("state")).toInt(5);
    const QJsonArray patchList = object.value(QStringLiteral("patches")).toArray();
    for (const QJsonValue &value : patchList) {
        const QJsonObject patch = value.toObject();
        record.patches.append({patch.value(QStringLiteral("patchCode")).toString(),
                               patch.value(QStringLiteral("package")).toString(),
                               patch.value(QStringLiteral("appliedOn")).toString()});
    }
    return record;
}

} // namespace Platform
