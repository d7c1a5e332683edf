/*
 * Saves one product record through the product registry: code, upgrade code, version and name come
 * from the caller, and the publisher, language and install date are the same for every seeded
 * product. A failed save logs a warning with the registry's error and returns false.
 */
#include "tests/support/installedproductseed.h"

#include "platform/msiengine/msiproductregistry.h"

#include <QDebug>

bool InstalledProductSeed::add(const QString &productCode, const QString &upgradeCode, const QString &version,
                               const QString &name)
{
    Platform::MsiProductRecord record;
    record.productCode = productCode;
    record.upgradeCode = upgradeCode;
    record.version = version;
    record.name = name;
    record.publisher = QStringLiteral("Seed Maker");
    record.language = 1033;
    record.installDate = QStringLiteral("20260101");
    QString error;
    if (!Platform::MsiProductRegistry::save(record, nullptr, &error)) {
        qWarning().noquote() << "Cannot seed" << productCode << ":" << error;
        return false;
    }
    return true;
}
