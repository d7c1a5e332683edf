// The session implementation: installs packages with the right reinstall mode for what
// is installed already, applies patches, repairs and removes products. The installer's
// own interface stays off (UI level none).
#pragma once

#include "install/msiinstallerbase.h"

#include <memory>

class RecordInstallerHandler;

class MSI31Installer : public MSIInstallerBase
{
public:
    // Without a handler, the session creates and owns a RecordInstallerHandler.
    explicit MSI31Installer(InstallerHandlerBase *handler = nullptr, unsigned extraFilter = 0);
    ~MSI31Installer() override;

    // Reads the package's ProductCode and ProductVersion first; an .msp path is applied as
    // a patch, any other type than .msi gives 2.
    unsigned Install(const std::wstring &path, const MsiPropertyMap &properties) override;
    // A product that is not installed is removed already: 0 without calling the installer.
    unsigned Uninstall(const std::wstring &productCode, const MsiPropertyMap &properties) override;
    unsigned Repair(const std::wstring &productCode) override;
    unsigned Patch(const std::wstring &path, const MsiPropertyMap &properties) override;

    // The command line of an install of the package with these codes. Every install of
    // this object after the first one adds MSIFASTINSTALL, so this counts as one install.
    std::wstring InstallCommandLine(const std::wstring &productCode, const std::wstring &productVersion,
                                    const MsiPropertyMap &properties);

private:
    void initHandler();

    std::unique_ptr<RecordInstallerHandler> m_ownHandler;
    bool m_firstInstall = true;
};
