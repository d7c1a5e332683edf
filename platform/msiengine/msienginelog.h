// The engine's own log category, "corrimand.msiengine": what stands behind a message the
// engine shows (the local paths and the system's words of a failed file call) goes to its
// debug level, which a session log or msiexec-sim's verbose log takes.
#pragma once

#include <QLoggingCategory>

namespace Platform {

Q_DECLARE_LOGGING_CATEGORY(lcMsiEngine)

} // namespace Platform
