// Signals whose default action would end this process without a word. Windows has no
// such signals: a write past a size limit simply fails there, and the program must see
// the same failure so that it reports it and takes its changes back.
#pragma once

namespace Platform {
namespace ProcessSignals {

// A write beyond the process's file-size limit (RLIMIT_FSIZE) fails with EFBIG instead
// of ending the process with SIGXFSZ. Call once at start, before any thread is started.
void reportFileSizeLimitAsWriteError();

} // namespace ProcessSignals
} // namespace Platform
