#include "install/msi31installer.h"

#include "install/msidbhandler.h"
#include "install/recordinstallerhandler.h"
#include "platform/msi.h"

#include <QString>

namespace {

// File-older-version, machine data, user data and shortcuts: the letters "omus".
constexpr DWORD RepairMode =
    REINSTALLMODE_FILEOLDERVERSION | REINSTALLMODE_MACHINEDATA | REINSTALLMODE_USERDATA | REINSTALLMODE_SHORTCUT;
static_assert(RepairMode == 900, "repair reinstalls with \"omus\"");

// The result for a package that is neither an installer package nor a patch.
constexpr unsigned UnsupportedPackageType = 2;

// The text after the last dot of the whole path, in lower case; "msi" without a dot.
QString packageType(const std::wstring &path)
{
    const QString text = QString::fromStdWString(path);
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("msi");
    return text.mid(dot + 1).toLower();
}

} // namespace

MSI31Installer::MSI31Installer(InstallerHandlerBase *handler, unsigned extraFilter)
    : MSIInstallerBase(handler, extraFilter)
{
    if (!m_handler) {
        m_ownHandler = std::make_unique<RecordInstallerHandler>();
        m_handler = m_ownHandler.get();
    }
    m_uiLevel = INSTALLUILEVEL_NONE;
}

MSI31Installer::~MSI31Installer()
{
    if (m_ownHandler)
        m_ownHandler->unregisterHandler();
}

unsigned MSI31Installer::Install(const std::wstring &path, const MsiPropertyMap &properties)
{
    initHandler();
    const QString type = packageType(path);

    std::wstring productCode;
    std::wstring productVersion;
    {
        CMSIDBHandler database;
        const unsigned opened = database.open(path, true);
        if (opened != ERROR_SUCCESS)
            return opened;
        // Failures leave the codes empty: the package then installs as a new product.
        database.getPropertyString(L"ProductCode", productCode);
        database.getPropertyString(L"ProductVersion", productVersion);
        database.close();
    }

    if (type == QLatin1String("msp"))
        return Patch(path, properties);
    if (type != QLatin1String("msi"))
        return UnsupportedPackageType;

    const std::wstring commandLine = InstallCommandLine(productCode, productVersion, properties);
    return MsiInstallProductW(Platform::toUtf16(path).c_str(), Platform::toUtf16(commandLine).c_str());
}

std::wstring MSI31Installer::InstallCommandLine(const std::wstring &productCode, const std::wstring &productVersion,
                                                const MsiPropertyMap &properties)
{
    std::wstring commandLine;
    if (m_firstInstall)
        m_firstInstall = false;
    else
        commandLine += L"MSIFASTINSTALL=1 ";

    if (IsSameVersionInstalled(productCode, productVersion))
        commandLine += L"REINSTALLMODE=omus ";
    else if (IsInstalled(productCode))
        commandLine += L"REINSTALL=ALL REINSTALLMODE=vomus ";

    commandLine += FormatProperties(properties);
    return commandLine;
}

unsigned MSI31Installer::Patch(const std::wstring &path, const MsiPropertyMap &properties)
{
    initHandler();
    const std::wstring commandLine = L"REINSTALL=ALL REINSTALLMODE=vomus " + FormatProperties(properties);
    return MsiApplyPatchW(Platform::toUtf16(path).c_str(), nullptr, INSTALLTYPE_DEFAULT,
                          Platform::toUtf16(commandLine).c_str());
}

unsigned MSI31Installer::Uninstall(const std::wstring &productCode, const MsiPropertyMap &properties)
{
    initHandler();
    if (!IsInstalled(productCode))
        return ERROR_SUCCESS;
    const unsigned result = MsiConfigureProductExW(Platform::toUtf16(productCode).c_str(), INSTALLLEVEL_DEFAULT,
                                                   INSTALLSTATE_ABSENT,
                                                   Platform::toUtf16(FormatProperties(properties)).c_str());
    // Another installation may have removed it while this call waited for the installer:
    // then it is as absent as when the look-up above found it so.
    return result == unsigned(ERROR_UNKNOWN_PRODUCT) ? unsigned(ERROR_SUCCESS) : result;
}

unsigned MSI31Installer::Repair(const std::wstring &productCode)
{
    return MsiReinstallProductW(Platform::toUtf16(productCode).c_str(), RepairMode);
}

void MSI31Installer::initHandler()
{
    if (m_handler)
        m_handler->init();
}
