// A Windows Installer session for the rest of the program. Construction begins it: the
// installer's own interface is switched off and its messages go to the session's handler,
// which passes them to the listeners set with SetListener. Destruction ends it.
//
// Create it on the stack of the thread that uses it: the installer calls the handler back
// on the thread of each call.
#pragma once

#include "install/msipropertymap.h"

#include <memory>
#include <string>
#include <vector>

class InstallerHandlerBase;
class InstallerListenerBase;
class MSI31Installer;
class RecordInstallerHandler;

class MSIInstaller
{
public:
    explicit MSIInstaller(int extraFilter = 0);
    virtual ~MSIInstaller();
    MSIInstaller(const MSIInstaller &) = delete;
    MSIInstaller &operator=(const MSIInstaller &) = delete;

    virtual unsigned Begin();
    virtual unsigned End();
    virtual unsigned Install(const std::wstring &path, const MsiPropertyMap &properties);
    virtual unsigned Uninstall(const std::wstring &productCode, const MsiPropertyMap &properties);
    virtual unsigned Repair(const std::wstring &productCode);
    virtual unsigned Cancel();
    virtual unsigned Patch(const std::wstring &path, const MsiPropertyMap &properties);
    virtual int GetUILevel();
    virtual void SetUILevel(int level);
    virtual unsigned GetMessageFilter();
    virtual void SetMessageFilter(unsigned filter);
    virtual InstallerHandlerBase *GetHandler();
    // Ends the session and begins it again with another handler (not owned).
    virtual void RestartWithHandler(InstallerHandlerBase *handler);
    virtual bool IsInstalled(const std::wstring &productCode);
    virtual std::vector<std::wstring> GetRelatedProducts(const std::wstring &upgradeCode);

    // Adds a listener (not owned) to the session's handler, once.
    void SetListener(InstallerListenerBase *listener);

private:
    std::unique_ptr<RecordInstallerHandler> m_handler;
    std::unique_ptr<MSI31Installer> m_implementation;
};
