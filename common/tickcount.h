// Millisecond ticks of the system clock for timing steps of the run.
#pragma once

#include "platform/winsysinfo.h"

#include <QtGlobal>

// Milliseconds since the system started, in 32 bits as the timing log lines and events
// carry them; differences of two readings stay right across the wrap.
inline quint32 tickCount()
{
    return quint32(GetTickCount64());
}
