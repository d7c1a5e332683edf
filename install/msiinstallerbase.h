// A Windows Installer session: switches the installer's own interface to the session's
// level, routes its messages to a handler, and runs installs, patches, repairs and
// removals. Results are Windows Installer error codes.
#pragma once

#include "install/msipropertymap.h"

#include <string>
#include <vector>

class InstallerHandlerBase;

class MSIInstallerBase
{
public:
    // Every message a session needs; ACTIONDATA is left out.
    static constexpr unsigned DefaultMessageFilter = 0x0E007DFF;

    // The message filter is extraFilter with DefaultMessageFilter added. The handler is
    // not owned.
    MSIInstallerBase(InstallerHandlerBase *handler, unsigned extraFilter);
    virtual ~MSIInstallerBase();
    MSIInstallerBase(const MSIInstallerBase &) = delete;
    MSIInstallerBase &operator=(const MSIInstallerBase &) = delete;

    // Sets the internal UI level and registers the handler; ERROR_INVALID_HANDLE without one.
    virtual unsigned Begin();
    // Puts the internal UI level back as it was before Begin.
    virtual unsigned End();
    virtual unsigned Install(const std::wstring &path, const MsiPropertyMap &properties) = 0;
    virtual unsigned Uninstall(const std::wstring &productCode, const MsiPropertyMap &properties) = 0;
    virtual unsigned Repair(const std::wstring &productCode) = 0;
    // Makes the handler answer every further message with IDCANCEL.
    virtual unsigned Cancel();
    virtual unsigned Patch(const std::wstring &path, const MsiPropertyMap &properties) = 0;
    virtual bool IsInstalled(const std::wstring &productCode);
    virtual bool IsSameVersionInstalled(const std::wstring &productCode, const std::wstring &version);
    // The installed products of an upgrade family, in the installer's order.
    virtual std::vector<std::wstring> GetRelatedProducts(const std::wstring &upgradeCode);

    // Level and filter take effect at the next Begin.
    int GetUILevel() const;
    void SetUILevel(int level);
    unsigned GetMessageFilter() const;
    void SetMessageFilter(unsigned filter);
    InstallerHandlerBase *GetHandler() const;
    void SetHandler(InstallerHandlerBase *handler);

    // NAME="value" pairs, each followed by one blank, in map order; a double quote in a
    // value is doubled.
    static std::wstring FormatProperties(const MsiPropertyMap &properties);

protected:
    unsigned m_messageFilter;
    int m_previousUILevel = 0;
    int m_uiLevel;
    InstallerHandlerBase *m_handler;
};
