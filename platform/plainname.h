// What counts as a plain name: the name of one entry directly in a folder, on this system and
// on Windows alike, that can be made exactly as it is written. Folder walks take each
// component to this rule, and so do names that outside data (a table, a log folder) asks the
// program to open in a folder of its own.
#pragma once

#include <QString>

namespace Platform {

// False for an empty name, "." and "..", a name holding a separator of either system ("/" or
// "\"), a name that starts with a drive ("C:evil.msi" is a path on drive C: on Windows), a
// control character (U+0000 to U+001F, U+007F: Windows refuses them and a NUL would cut the
// name short), and a name that the file-name encoding cannot carry as it is (an unpaired
// surrogate would be dropped, making "..\xDC2F" ".."). Dots inside a name ("a..b.msi") and
// any other character are a name's own.
bool isPlainName(const QString &name);

} // namespace Platform
