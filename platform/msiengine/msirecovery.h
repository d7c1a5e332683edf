// Rolls back the call a kill interrupted: its undo journal, found in the machine folder
// by the next engine call (an installation, a removal, or a query of the product
// database), is taken back before anything else, and the log says so.
#pragma once

#include <QString>

namespace Platform {

class MsiRecovery
{
public:
    // For a caller that holds the installer's execution mutex.
    static void recoverLocked();
    // For a caller that does not: the mutex is taken when a journal is there and no
    // installation runs; a running installation's journal is its own.
    static void recoverIfIdle();

    // Sends a notice to the log: stderr and the external UI handler's INFO messages.
    static void notice(const QString &text);
};

} // namespace Platform
