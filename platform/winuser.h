// System metrics of the stand-in machine. Only the metrics the program asks for are
// known; the others answer 0, as Windows does for an index it does not know.
#pragma once

constexpr int SM_TABLETPC = 86;

// SM_TABLETPC: non-zero when machine.json's "tabletPc" is true.
int GetSystemMetrics(int index);
