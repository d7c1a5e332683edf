#include "platform/processsignals.h"

#include <csignal>

namespace Platform::ProcessSignals {

void ignoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace Platform::ProcessSignals
