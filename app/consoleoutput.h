// What the program says on its console besides the session log: the help text on standard
// output, and on standard error what someone who starts it from a shell or a script must not
// miss (arguments it ignores, a run that cannot show its window).
#pragma once

#include <QString>

namespace ConsoleOutput {

// The text and a line break on standard output, written at once.
void printOut(const QString &text);
// The text and a line break on standard error, written at once.
void printError(const QString &text);

} // namespace ConsoleOutput
