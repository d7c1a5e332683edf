/*
 * Keeps the state of one installer session: the UI level, the message filter and a handler it does
 * not own. It also wraps the installer's product queries. Begin sets the UI level and registers
 * the handler with the filter, and End puts back the level that Begin saved, so the two are called
 * in pairs. The setters only change fields, which Begin reads.
 */
#include "install/msiinstallerbase.h"

#include "install/installerhandlerbase.h"
#include "platform/msi.h"

// Ties the numeric constant in the header to the named log-mode flags, so a change to either one
// fails the build.
static_assert(MSIInstallerBase::DefaultMessageFilter == (INSTALLLOGMODE_FATALEXIT | INSTALLLOGMODE_ERROR
    | INSTALLLOGMODE_WARNING | INSTALLLOGMODE_USER | INSTALLLOGMODE_INFO | INSTALLLOGMODE_FILESINUSE
    | INSTALLLOGMODE_RESOLVESOURCE | INSTALLLOGMODE_OUTOFDISKSPACE | INSTALLLOGMODE_ACTIONSTART
    | INSTALLLOGMODE_PROGRESS | INSTALLLOGMODE_COMMONDATA | INSTALLLOGMODE_INITIALIZE | INSTALLLOGMODE_TERMINATE
    | INSTALLLOGMODE_SHOWDIALOG | INSTALLLOGMODE_RMFILESINUSE | INSTALLLOGMODE_INSTALLSTART
    | INSTALLLOGMODE_INSTALLEND),
              "the session's filter is every message but ACTIONDATA and PERFORMANCE");

MSIInstallerBase::MSIInstallerBase(InstallerHandlerBase *handler, unsigned extraFilter)
    : m_messageFilter(extraFilter | DefaultMessageFilter)
    , m_uiLevel(INSTALLUILEVEL_DEFAULT)
    , m_handler(handler)
{
}

MSIInstallerBase::~MSIInstallerBase() = default;

unsigned MSIInstallerBase::Begin()
{
    // The previous level is saved before the handler check, so End restores it even when Begin
    // returns an error.
    m_previousUILevel = MsiSetInternalUI(static_cast<INSTALLUILEVEL>(m_uiLevel), nullptr);
    if (!m_handler)
        return ERROR_INVALID_HANDLE;
    return m_handler->registerHandler(m_messageFilter);
}

unsigned MSIInstallerBase::End()
{
    // Without an earlier Begin the saved level is 0, INSTALLUILEVEL_NOCHANGE, so the level stays
    // as it is.
    MsiSetInternalUI(static_cast<INSTALLUILEVEL>(m_previousUILevel), nullptr);
    return ERROR_SUCCESS;
}

unsigned MSIInstallerBase::Cancel()
{
    if (m_handler)
        m_handler->cancel();
    return ERROR_SUCCESS;
}

bool MSIInstallerBase::IsInstalled(const std::wstring &productCode)
{
    // Only the installed state counts; advertised, absent or unknown products give false.
    return MsiQueryProductStateW(Platform::toUtf16(productCode).c_str()) == INSTALLSTATE_DEFAULT;
}

bool MSIInstallerBase::IsSameVersionInstalled(const std::wstring &productCode, const std::wstring &version)
{
    if (!IsInstalled(productCode))
        return false;
    WCHAR installed[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    // A version longer than the buffer makes the call fail, and like any other failure that gives
    // false.
    if (MsiGetProductInfoW(Platform::toUtf16(productCode).c_str(), INSTALLPROPERTY_VERSIONSTRING, installed, &size)
        != ERROR_SUCCESS) {
        return false;
    }
    return Platform::toWide(installed) == version;
}

std::vector<std::wstring> MSIInstallerBase::GetRelatedProducts(const std::wstring &upgradeCode)
{
    std::vector<std::wstring> products;
    const std::u16string code = Platform::toUtf16(upgradeCode);
    WCHAR product[39] = {};
    // Indexes from 0 until the first result other than ERROR_SUCCESS, so the list ends both at its
    // real end and at an error.
    for (DWORD index = 0; MsiEnumRelatedProductsW(code.c_str(), 0, index, product) == ERROR_SUCCESS; ++index)
        products.push_back(Platform::toWide(product));
    return products;
}

int MSIInstallerBase::GetUILevel() const
{
    return m_uiLevel;
}

void MSIInstallerBase::SetUILevel(int level)
{
    m_uiLevel = level;
}

unsigned MSIInstallerBase::GetMessageFilter() const
{
    return m_messageFilter;
}

void MSIInstallerBase::SetMessageFilter(unsigned filter)
{
    m_messageFilter = filter;
}

InstallerHandlerBase *MSIInstallerBase::GetHandler() const
{
    return m_handler;
}

void MSIInstallerBase::SetHandler(InstallerHandlerBase *handler)
{
    m_handler = handler;
}

std::wstring MSIInstallerBase::FormatProperties(const MsiPropertyMap &properties)
{
    std::wstring text;
    // Example: {A: say "hi"} gives A="say ""hi""" followed by a blank, and an empty map gives an
    // empty text.
    for (const auto &[name, value] : properties) {
        text += name;
        text += L"=\"";
        for (const wchar_t character : value) {
            if (character == L'"')
                text += L'"';
            text += character;
        }
        text += L"\" ";
    }
    return text;
}
