// How this process takes the signals the system sends it for its own faults.
#pragma once

namespace Platform::ProcessSignals {

// A write past the file-size limit (ulimit -f) ends the process silently unless the signal
// it raises is ignored; ignored, the write fails with "File too large" and is reported and
// rolled back like any other write error. Call it once at start, before anything is written.
void ignoreFileSizeLimitSignal();

} // namespace Platform::ProcessSignals
