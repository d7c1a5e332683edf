/*
 * Reports only SSE2, in EDX of function 1, when the machine's "sse2" fact is true; every other
 * register reads zero.
 */
#include "platform/cpuid.h"

#include "platform/machinefacts.h"

void Platform::cpuid(int cpuInfo[4], int function)
{
    cpuInfo[0] = cpuInfo[1] = cpuInfo[2] = cpuInfo[3] = 0;
    if (function == 1 && Platform::MachineFacts::value(QStringLiteral("sse2")).toBool())
        cpuInfo[3] = CPUID_EDX_SSE2;
}
