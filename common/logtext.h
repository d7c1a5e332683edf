// Text from outside the program (paths, command-line and admin-file values, server
// answers) on its way into a log line. Shown with its line breaks and other control
// characters escaped, such text stays on the one line it was logged on and can never
// pass for a line the program wrote itself ("Exit code:", the session's footer).
#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace LogText {

// `text` with CR as "\r", LF as "\n", TAB as "\t" and every other control character
// (C0, DEL, C1 and the Unicode line and paragraph separators) as "\x{hex}".
QString escaped(const QString &text);

// `text` in double quotes, as a debug stream quotes a text ("\"" and "\\" escaped), with its
// control characters escaped as escaped() does. A debug stream itself lets the Unicode line
// and paragraph separators through.
QString quoted(const QString &text);
// The texts quoted and listed as a debug stream lists them: ("a", "b").
QString quotedList(const QStringList &texts);

// An address, or a text that holds addresses (a rewrite rule, a proxy list), as it may be
// logged: without the user information ("user:password@") of any address in it, escaped.
QString address(const QString &text);
QString address(const QUrl &url);

} // namespace LogText
