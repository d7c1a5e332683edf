// The files of a package's cabinet, read into memory. The only place cabinets are
// decoded; callers see Qt types only.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace Platform {

class MsiCabinet
{
public:
    // Every file of `cabinet`, by its name in the cabinet (the File table's key). False,
    // with the reason, when the cabinet is damaged or cut short; nothing is handed out then.
    static bool extract(const QByteArray &cabinet, QHash<QString, QByteArray> *files, QString *error);
};

} // namespace Platform
