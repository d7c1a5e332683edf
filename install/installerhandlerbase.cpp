/*
 * Keeps the listeners and a cancel flag that another thread may set while the installing thread
 * answers messages. A derived handler passes each installer message through callListeners, and
 * init clears the flag before the next installer call.
 */
#include "install/installerhandlerbase.h"

#include "install/installerlistenerbase.h"
#include "platform/msi.h"

#include <algorithm>

InstallerHandlerBase::InstallerHandlerBase() = default;

InstallerHandlerBase::~InstallerHandlerBase() = default;

void InstallerHandlerBase::init()
{
    clearCancel();
}

void InstallerHandlerBase::addListener(InstallerListenerBase *listener)
{
    if (!listener)
        return;
    // A linear search keeps one entry per listener and keeps the order in which they were added.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

const std::vector<InstallerListenerBase *> &InstallerHandlerBase::listeners() const
{
    return m_listeners;
}

void InstallerHandlerBase::cancel()
{
    // The release store pairs with the acquire load in isCancelled, as the flag is written and
    // read on different threads.
    m_cancel.store(true, std::memory_order_release);
}

bool InstallerHandlerBase::isCancelled() const
{
    return m_cancel.load(std::memory_order_acquire);
}

void InstallerHandlerBase::clearCancel()
{
    m_cancel.store(false, std::memory_order_release);
}

int InstallerHandlerBase::callListeners(const std::function<int(InstallerListenerBase *)> &call) const
{
    int answer = IDOK;
    for (InstallerListenerBase *listener : m_listeners) {
        answer = call(listener);
        if (answer != IDOK)
            break;
    }
    // Cancelling wins over any answer, even when it happens while the listeners run: every
    // listener answering IDOK after cancel still gives IDCANCEL.
    return isCancelled() ? IDCANCEL : answer;
}
