// Another installation in a test: a second process that holds Windows Installer's mutex of
// the test's machine folder.
#pragma once

class QProcess;

namespace InstallerLockHolder {

// Starts the holder in `holder` for at most holdMs (less when its standard input closes)
// and waits until it owns the mutex. False when it did not say so within 10 seconds.
bool start(QProcess &holder, int holdMs);

} // namespace InstallerLockHolder
