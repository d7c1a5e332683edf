/*
 * Each method returns IDOK, so a listener that derives from this class overrides only the calls it
 * cares about. The installer then goes on with every other message.
 */
#include "install/installerlistenerbase.h"

#include "platform/msi.h"

// Every message is acknowledged with OK unless a listener has something to say.

InstallerListenerBase::~InstallerListenerBase() = default;

// Ignoring the text and style here means the default never stops the installer over an error or
// warning.
int InstallerListenerBase::message(int, int, const std::wstring &, int)
{
    return IDOK;
}

int InstallerListenerBase::filesInUse(const InstallerFileList &)
{
    return IDOK;
}

int InstallerListenerBase::actionStart(const std::wstring &, const std::wstring &, int)
{
    return IDOK;
}

int InstallerListenerBase::actionData(const std::wstring &)
{
    return IDOK;
}

int InstallerListenerBase::progress(int, int)
{
    return IDOK;
}

int InstallerListenerBase::showCancel(bool)
{
    return IDOK;
}

int InstallerListenerBase::initialize()
{
    return IDOK;
}
