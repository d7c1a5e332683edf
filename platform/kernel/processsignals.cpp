/*
 * Sets SIGXFSZ to be ignored, so a write past the file size limit fails with an error instead of
 * ending the process.
 */
#include "platform/processsignals.h"

#include <csignal>

namespace Platform {
namespace ProcessSignals {

void reportFileSizeLimitAsWriteError()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace ProcessSignals
} // namespace Platform
