// The processor identification instruction of the stand-in. Function 1 reports the
// feature bits; of these only SSE2 (bit 26 of EDX) is modelled, from machine.json's
// "sse2". Every other function and register reads 0.
#pragma once

// The SSE2 feature bit of EDX (cpuInfo[3]) for function 1.
constexpr int CPUID_EDX_SSE2 = 1 << 26;

namespace Platform {

// cpuInfo receives EAX, EBX, ECX and EDX of the given function (the __cpuid intrinsic;
// that name is reserved here).
void cpuid(int cpuInfo[4], int function);

} // namespace Platform
