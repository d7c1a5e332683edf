// The installer's product database in the machine folder: installer/products/<code>.json,
// one file per installed product, each replaced atomically. Changes are made only by
// engine calls, which hold "Global\_MSIExecute", so writers never race; readers always
// see a whole file.
#pragma once

#include "platform/msiengine/msiproductrecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace Platform {

class MsiProductRegistry
{
public:
    // The installed product with this code (any case). A damaged file is reported and
    // counts as not installed; it is left for someone to look at.
    static std::optional<MsiProductRecord> find(const QString &productCode);
    // Every installed product, ordered by product code.
    static QList<MsiProductRecord> all();
    // The installed members of an upgrade family, ordered by product code.
    static QList<MsiProductRecord> related(const QString &upgradeCode);

    // False, with the reason, when the file cannot be written.
    static bool save(const MsiProductRecord &record, QString *error);
    // False, with the reason, when an existing file cannot be removed.
    static bool remove(const QString &productCode, QString *error);

    static QString folder();

private:
    static QString filePath(const QString &productCode);
    static std::optional<MsiProductRecord> read(const QString &path);
};

} // namespace Platform
