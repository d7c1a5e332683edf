// The one escaping of text on its way into a log line, for every layer: CR as "\r", LF as
// "\n", TAB as "\t" and every other control character (C0, DEL, C1 and the Unicode line and
// paragraph separators) as "\x{hex}", so that a path, a name or a value from outside stays on
// the line it was logged on and can never pass for a line of its own. The program's log
// helpers (LogText) use it too.
#pragma once

#include <QString>

namespace Platform::LogEscape {

QString escaped(const QString &text);
// `text` in double quotes, "\"" and "\\" escaped, control characters as escaped() does.
QString quoted(const QString &text);

} // namespace Platform::LogEscape
