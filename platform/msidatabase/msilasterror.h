// The per-thread error record that MsiGetLastErrorRecord hands out: set by a failing
// database or view call, cleared by a successful one and by taking it.
#pragma once

#include "platform/msidatabase/msirecordobject.h"

#include <memory>

namespace Platform {

class MsiLastError
{
public:
    // Field 1 the code, field 2 the statement or file, field 3 the reason (may be empty).
    static void set(UINT code, const QString &subject, const QString &reason);
    static void clear();
    static std::shared_ptr<MsiRecordObject> take();
};

} // namespace Platform
