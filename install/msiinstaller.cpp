/*
 * Runs a Windows Installer session through an MSI31Installer and owns both it and the
 * RecordInstallerHandler its messages go to. Construction creates the handler, hands its pointer
 * to the implementation and begins the session. Destruction ends the session and unregisters the
 * handler before either object is freed. Every other call forwards to the implementation, except
 * SetListener, which always reaches the owned handler.
 */
#include "install/msiinstaller.h"

#include "install/msi31installer.h"
#include "install/recordinstallerhandler.h"

// m_handler is declared before m_implementation, so it already exists when its raw pointer is
// passed on.
MSIInstaller::MSIInstaller(int extraFilter)
    : m_handler(std::make_unique<RecordInstallerHandler>())
    , m_implementation(std::make_unique<MSI31Installer>(m_handler.get(), static_cast<unsigned>(extraFilter)))
{
    // A virtual call made from a constructor runs this class's Begin, not a derived override.
    Begin();
}

MSIInstaller::~MSIInstaller()
{
    End();
    m_handler->unregisterHandler();
    // The implementation holds a raw pointer to the handler, so it is freed first.
    m_implementation.reset();
    m_handler.reset();
}

unsigned MSIInstaller::Begin()
{
    return m_implementation->Begin();
}

unsigned MSIInstaller::End()
{
    return m_implementation->End();
}

unsigned MSIInstaller::Install(const std::wstring &path, const MsiPropertyMap &properties)
{
    return m_implementation->Install(path, properties);
}

unsigned MSIInstaller::Uninstall(const std::wstring &productCode, const MsiPropertyMap &properties)
{
    return m_implementation->Uninstall(productCode, properties);
}

unsigned MSIInstaller::Repair(const std::wstring &productCode)
{
    return m_implementation->Repair(productCode);
}

unsigned MSIInstaller::Cancel()
{
    return m_implementation->Cancel();
}

unsigned MSIInstaller::Patch(const std::wstring &path, const MsiPropertyMap &properties)
{
    return m_implementation->Patch(path, properties);
}

int MSIInstaller::GetUILevel()
{
    return m_implementation->GetUILevel();
}

void MSIInstaller::SetUILevel(int level)
{
    m_implementation->SetUILevel(level);
}

unsigned MSIInstaller::GetMessageFilter()
{
    return m_implementation->GetMessageFilter();
}

void MSIInstaller::SetMessageFilter(unsigned filter)
{
    m_implementation->SetMessageFilter(filter);
}

InstallerHandlerBase *MSIInstaller::GetHandler()
{
    return m_implementation->GetHandler();
}

void MSIInstaller::RestartWithHandler(InstallerHandlerBase *handler)
{
    // End puts the UI level back before Begin registers the new handler. m_handler is not
    // replaced, so SetListener still adds listeners to it rather than to handler.
    End();
    m_implementation->SetHandler(handler);
    Begin();
}

bool MSIInstaller::IsInstalled(const std::wstring &productCode)
{
    return m_implementation->IsInstalled(productCode);
}

std::vector<std::wstring> MSIInstaller::GetRelatedProducts(const std::wstring &upgradeCode)
{
    return m_implementation->GetRelatedProducts(upgradeCode);
}

void MSIInstaller::SetListener(InstallerListenerBase *listener)
{
    m_handler->addListener(listener);
}
