/*
 * Keeps one error record per thread: set() replaces it with a new three-field record, clear()
 * drops it, and take() hands it out and leaves the thread's slot empty.
 */
#include "platform/msidatabase/msilasterror.h"

namespace Platform {

namespace {
thread_local std::shared_ptr<MsiRecordObject> lastError;
}

void MsiLastError::set(UINT code, const QString &subject, const QString &reason)
{
    auto record = std::make_shared<MsiRecordObject>(3);
    record->setInteger(1, int(code));
    record->setText(2, subject);
    record->setText(3, reason);
    lastError = std::move(record);
}

void MsiLastError::clear()
{
    lastError.reset();
}

std::shared_ptr<MsiRecordObject> MsiLastError::take()
{
    return std::move(lastError);
}

} // namespace Platform
