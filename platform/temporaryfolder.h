// The process's temporary folder, decided once at start. Qt takes it from TMPDIR and
// reports no folder at all when TMPDIR names one that does not exist; every path built
// on it would then start at the file-system root.
#pragma once

#include <QString>

namespace Platform {
namespace TemporaryFolder {

// Called at the very start of the program, before anything asks Qt for its temporary or
// runtime folder: when TMPDIR names no existing folder, TMPDIR is pointed at the system
// temporary folder, so that everything that asks later agrees on one folder. Returns the
// folder TMPDIR named when it was replaced (for the log); empty when it was usable or unset.
QString resolveAtStart();
// The folder used when TMPDIR names none: "/tmp".
QString systemFolder();

// The temporary folder, without a trailing separator; empty when there is none (then
// nothing may be written "in the temporary folder", least of all at the root).
QString path();

} // namespace TemporaryFolder
} // namespace Platform
