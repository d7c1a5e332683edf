/*
 * Emulates SetThreadExecutionState with a per-thread state. Each thread keeps its own flags,
 * starting at ES_CONTINUOUS. A continuous request that changes them is stored and written to the
 * journal as flag names with the thread id. The previous state is returned.
 */
#include "platform/winpower.h"

#include "platform/journal.h"
#include "platform/winthread.h"

#include <QString>
#include <QStringList>

namespace {

// Flags the call accepts; any other bit rejects the whole call.
constexpr EXECUTION_STATE KnownFlags =
    ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED | ES_USER_PRESENT | ES_AWAYMODE_REQUIRED | ES_CONTINUOUS;

// Thread-local, so each thread changes only its own value and sees only its own previous state.
thread_local EXECUTION_STATE threadState = ES_CONTINUOUS;

// Names the set bits joined by '|', in this fixed order: ES_CONTINUOUS|ES_DISPLAY_REQUIRED gives
// "ES_CONTINUOUS|ES_DISPLAY_REQUIRED". Zero gives an empty string.
QString describe(EXECUTION_STATE state)
{
    QStringList names;
    if (state & ES_CONTINUOUS)
        names.append(QStringLiteral("ES_CONTINUOUS"));
    if (state & ES_SYSTEM_REQUIRED)
        names.append(QStringLiteral("ES_SYSTEM_REQUIRED"));
    if (state & ES_DISPLAY_REQUIRED)
        names.append(QStringLiteral("ES_DISPLAY_REQUIRED"));
    if (state & ES_USER_PRESENT)
        names.append(QStringLiteral("ES_USER_PRESENT"));
    if (state & ES_AWAYMODE_REQUIRED)
        names.append(QStringLiteral("ES_AWAYMODE_REQUIRED"));
    return names.join(QLatin1Char('|'));
}

} // namespace

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags)
{
    // An unknown bit returns 0, the failure value, and leaves the state unchanged.
    if (flags & ~KnownFlags)
        return 0;
    const EXECUTION_STATE previous = threadState;
    // Only a call carrying ES_CONTINUOUS is stored. A call without it returns the state and stores
    // nothing, and repeating the current flags writes no journal line.
    if ((flags & ES_CONTINUOUS) && flags != threadState) {
        threadState = flags;
        Platform::Journal::append(QStringLiteral("Execution state: %1 (thread %2)")
                                      .arg(describe(flags))
                                      .arg(GetCurrentThreadId()));
    }
    return previous;
}
