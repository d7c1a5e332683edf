/*
 * Starts the MSIMUTEXHOLDER program with the hold time as its argument, and waits for its first
 * output line to read held.
 */
#include "installerlockholder.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace InstallerLockHolder {

bool start(QProcess &holder, int holdMs)
{
    holder.start(QStringLiteral(MSIMUTEXHOLDER), {QString::number(holdMs)});
    return holder.waitForReadyRead(10000) && holder.readLine().trimmed() == "held";
}

} // namespace InstallerLockHolder
