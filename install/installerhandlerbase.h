// Receives the messages of Windows Installer sessions and passes them on to listeners.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

class InstallerListenerBase;

class InstallerHandlerBase
{
public:
    InstallerHandlerBase();
    virtual ~InstallerHandlerBase();
    InstallerHandlerBase(const InstallerHandlerBase &) = delete;
    InstallerHandlerBase &operator=(const InstallerHandlerBase &) = delete;

    // Makes this handler the receiver of the installer's messages that pass the filter
    // (INSTALLLOGMODE bits); returns the installer's result.
    virtual unsigned registerHandler(unsigned filter) = 0;
    // Gives the messages back to whoever received them before.
    virtual unsigned unregisterHandler() = 0;
    // Prepares for the next installer call.
    virtual void init();

    // Listeners are called in the order added; one added twice is kept once. Not owned.
    void addListener(InstallerListenerBase *listener);
    const std::vector<InstallerListenerBase *> &listeners() const;

    // From now on every message is answered with IDCANCEL, which cancels the installer call.
    void cancel();
    bool isCancelled() const;

protected:
    // Asks the listeners in order while they answer IDOK; the last answer counts (IDOK
    // without listeners), IDCANCEL once cancelled.
    int callListeners(const std::function<int(InstallerListenerBase *)> &call) const;
    void clearCancel();

private:
    std::vector<InstallerListenerBase *> m_listeners;
    std::atomic<bool> m_cancel{false};
};
