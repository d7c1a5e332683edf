// The libraries the stand-ins load when first used (see lazylibrary.h). A stand-in asks for
// its library at the start of the call that needs it, so that a missing one fails that call
// with its own error code and a reason, instead of failing somewhere inside.
#pragma once

#include <QString>

namespace Platform::LazyLibraries {

// GObject and GIO: the object and stream types of the libraries built on GLib. GLib itself
// is linked: Qt's event loop loads it anyway.
bool loadGObject(QString *error = nullptr);
// The installer database library, with GObject and GIO.
bool loadInstallerDatabase(QString *error = nullptr);
// The cabinet library, with GObject and GIO.
bool loadCabinet(QString *error = nullptr);
// The internet client library.
bool loadInternetClient(QString *error = nullptr);

} // namespace Platform::LazyLibraries
