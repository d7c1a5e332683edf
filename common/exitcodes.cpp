/*
 * Writes the full exit code to the debug log, unquoted.
 */
#include "common/exitcodes.h"

#include <QDebug>

namespace ExitCode {

void log(int code)
{
    qDebug().noquote() << QStringLiteral("Exit code: %1").arg(code);
}

} // namespace ExitCode
