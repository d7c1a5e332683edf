// How much memory this test process has needed at most: tests that bound the memory of a
// large transfer compare it before and after.
#pragma once

#include <QtGlobal>

// The peak resident memory of this process so far, in KiB.
qint64 peakResidentKiB();
