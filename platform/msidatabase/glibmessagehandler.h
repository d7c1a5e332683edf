// libmsi (and libgsf below it) report through GLib's log, which writes to stderr by
// default. The database stand-in routes every domain's messages to the Qt log instead: the
// libraries' complaints (a file that is no database or is cut short, an unknown table) are
// ordinary results that the calls already return as error codes, so they go to the debug
// level of the category "corrimand.glib", which is off unless QT_LOGGING_RULES turns it
// on; GLib's own warnings stay warnings.
#pragma once

namespace Platform {

// Installs the handlers once per process; later calls do nothing.
void installGLibMessageHandler();

} // namespace Platform
