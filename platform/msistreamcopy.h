// A stream of a database (a cabinet the Media table names "#name") copied to a file piece
// by piece: a record holds its streams whole, which a cabinet of a gigabyte must never be.
#pragma once

#include "platform/msiquery.h"

#include <QString>

class QIODevice;

namespace Platform {

// Copies the stream `name` of the database's _Streams table into `target` (open for
// writing). ERROR_SUCCESS; ERROR_FILE_NOT_FOUND when the database has no such stream;
// ERROR_FUNCTION_FAILED when it cannot be read or written, with the reason in `error`.
UINT copyDatabaseStream(MSIHANDLE database, const QString &name, QIODevice *target, QString *error);

} // namespace Platform
