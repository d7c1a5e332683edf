/*
 * Keeps the installer's single external UI slot in step with a stack of record handlers. push
 * calls the installer first and records the entry only when that succeeds; remove hands the slot
 * back to whoever ends up on top, or to the handler found before the first push. receiverFor is
 * how the shared callback routes each message. One mutex orders the installer calls, and a second
 * guards the entries, so a lookup during delivery never waits on an installer call.
 */
#include "install/recordhandlerchain.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>

RecordHandlerChain &RecordHandlerChain::instance()
{
    static RecordHandlerChain chain;
    return chain;
}

UINT RecordHandlerChain::push(RecordInstallerHandler *handler, DWORD filter, INSTALLUI_HANDLER_RECORD callback,
                              INSTALLUI_HANDLER_RECORD *previous)
{
    QMutexLocker registration(&m_registrationMutex);
    INSTALLUI_HANDLER_RECORD before = nullptr;
    const UINT result = MsiSetExternalUIRecord(callback, filter, handler, &before);
    // previous is set even when registration fails, to whatever the installer reported, or null if
    // it wrote nothing.
    if (previous)
        *previous = before;
    if (result != ERROR_SUCCESS)
        return result;

    QMutexLocker entries(&m_entriesMutex);
    // A handler registered again moves to the top instead of appearing twice.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [handler](const Entry &entry) { return entry.handler == handler; }),
                    m_entries.end());
    // Only a push onto an empty chain records the outside handler; a later push would get back a
    // callback this chain registered, which must not be restored once the last entry leaves.
    if (m_entries.empty())
        m_outsideHandler = before;
    // The registering thread is kept so that receiverFor can route messages from that thread's
    // installer calls to this entry.
    m_entries.push_back({handler, filter, callback, QThread::currentThread()});
    return result;
}

UINT RecordHandlerChain::remove(RecordInstallerHandler *handler)
{
    QMutexLocker registration(&m_registrationMutex);
    Entry below{nullptr, 0, nullptr, nullptr};
    DWORD removedFilter = 0;
    {
        QMutexLocker entries(&m_entriesMutex);
        const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                        [handler](const Entry &entry) { return entry.handler == handler; });
        if (found == m_entries.end())
            return ERROR_SUCCESS;
        // Only the top entry is the one the installer calls, so only its removal changes the
        // installer's registration.
        const bool wasOnTop = (found + 1 == m_entries.end());
        removedFilter = found->filter;
        m_entries.erase(found);
        if (!wasOnTop)
            return ERROR_SUCCESS; // the installer still calls the one on top
        if (!m_entries.empty())
            below = m_entries.back();
    }
    // Called after the entries lock is released. Example: push A, then B; removing B registers A's
    // callback and filter with A as context, and then removing A restores the outside handler.
    if (below.handler)
        return MsiSetExternalUIRecord(below.callback, below.filter, below.handler, nullptr);
    return MsiSetExternalUIRecord(m_outsideHandler, removedFilter, nullptr, nullptr);
}

bool RecordHandlerChain::contains(const RecordInstallerHandler *handler) const
{
    QMutexLocker entries(&m_entriesMutex);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [handler](const Entry &entry) { return entry.handler == handler; });
}

RecordInstallerHandler *RecordHandlerChain::receiverFor(const void *context) const
{
    QMutexLocker entries(&m_entriesMutex);
    QThread *const thread = QThread::currentThread();
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->thread == thread)
            return it->handler;
    }
    for (const Entry &entry : m_entries) {
        if (entry.handler == context)
            return entry.handler;
    }
    return nullptr;
}
