// A stream of a database (a cabinet the Media table names "#name") read in place: a record
// holds its streams whole, which a cabinet of a gigabyte must never be.
#pragma once

#include "platform/msiquery.h"

#include <QString>

#include <functional>

namespace Platform {

// Hands the stream `name` of the database's _Streams table to `use` as a seekable
// GInputStream (passed as void *: GLib's types stay out of the headers), read from the
// package as it is consumed. The result of `use`, or false with the reason in `error` when
// the stream cannot be opened.
bool readDatabaseStream(MSIHANDLE database, const QString &name, const std::function<bool(void *input)> &use,
                        QString *error);

} // namespace Platform
