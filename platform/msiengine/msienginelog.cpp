/*
 * Defines the engine's log category declared in its header.
 */
#include "platform/msiengine/msienginelog.h"

namespace Platform {

Q_LOGGING_CATEGORY(lcMsiEngine, "corrimand.msiengine")

} // namespace Platform
