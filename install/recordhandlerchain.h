// The record handlers registered with Windows Installer, in the order of registration.
//
// The installer keeps one external UI handler per process and, when a handler is
// replaced, tells only the function that was there before, not its context. Sessions
// nest (a query inside a running installation) and overlap (an installation on a worker
// thread while the main thread asks what is installed), so the chain remembers who
// registered what: a session that ends gives the messages back to the one below it,
// context included, and a message is delivered to the session of the thread whose
// installer call sent it.
#pragma once

#include "platform/msi.h"

#include <QMutex>

#include <vector>

class QThread;
class RecordInstallerHandler;

class RecordHandlerChain
{
public:
    static RecordHandlerChain &instance();

    // Registers callback with the handler as its context, on top of the chain; previous
    // receives the installer's handler from before. Returns the installer's result.
    UINT push(RecordInstallerHandler *handler, DWORD filter, INSTALLUI_HANDLER_RECORD callback,
              INSTALLUI_HANDLER_RECORD *previous);
    // Takes the handler out of the chain wherever it is. When it was on top, the handler
    // below it gets the messages again with its own context and filter; when none is left,
    // the installer gets back the handler it had before the first one, without context.
    // Returns the installer's result, 0 when the installer was not called.
    UINT remove(RecordInstallerHandler *handler);
    bool contains(const RecordInstallerHandler *handler) const;

    // The handler for a message the installer sends on the calling thread: the latest
    // registered by this thread, else the context when it is a registered handler, else null.
    RecordInstallerHandler *receiverFor(const void *context) const;

private:
    RecordHandlerChain() = default;

    struct Entry
    {
        RecordInstallerHandler *handler;
        DWORD filter;
        INSTALLUI_HANDLER_RECORD callback;
        QThread *thread;
    };

    // Held across the installer calls, so that registrations reach the installer in order.
    QMutex m_registrationMutex;
    // Guards the entries only; never held while calling the installer, so that a message
    // being delivered can always look up its receiver.
    mutable QMutex m_entriesMutex;
    std::vector<Entry> m_entries;
    INSTALLUI_HANDLER_RECORD m_outsideHandler = nullptr;
};
