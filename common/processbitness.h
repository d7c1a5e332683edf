// Whether this 32-bit program runs on 64-bit Windows. The answer comes from IsWow64Process,
// looked up by name in the kernel library: a system without the function is a 32-bit one.
#pragma once

namespace ProcessBitness {

// True when this program runs under WOW64 (a 64-bit system); false on a 32-bit system and
// when the question cannot be asked.
bool isWow64();

} // namespace ProcessBitness
