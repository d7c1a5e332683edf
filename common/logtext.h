// Text from outside the program (paths, command-line and admin-file values, server
// answers) on its way into a log line. Shown with its line breaks and other control
// characters escaped, such text stays on the one line it was logged on and can never
// pass for a line the program wrote itself ("Exit code:", the session's footer).
#pragma once

#include <QString>

namespace LogText {

// `text` with CR as "\r", LF as "\n", TAB as "\t" and every other control character
// (C0, DEL, C1 and the Unicode line and paragraph separators) as "\x{hex}".
QString escaped(const QString &text);

} // namespace LogText
