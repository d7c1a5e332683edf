// When a process of the process table started, as Windows gives a creation time: 100 ns
// intervals since 1 January 1601 (UTC), the value of a FILETIME. Restart Manager tells a
// process from a later one with the same id by it, so every caller must read it here.
#pragma once

#include "platform/processtable.h"

namespace Platform {

class ProcessCreationTime
{
public:
    // Real processes: the kernel's start time. Simulated processes have no start of their
    // own: they count as started with the computer.
    static quint64 of(const ProcessInfo &process);
    // When this computer started.
    static quint64 bootTime();
};

} // namespace Platform
