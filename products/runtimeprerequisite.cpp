/*
 * Detects and installs a runtime through its own executable installer. Installed versions are the
 * base family's, plus the version the runtime's setup writes under m_versionKey. Selection is
 * gated on that set: a selection to install is dropped when a newer runtime or one at least
 * m_requiredVersion is present. locatePackageForLaunch and launch are the steps a subclass uses to
 * find the installer and run it on the worker.
 */
#include "products/runtimeprerequisite.h"

#include "common/logtext.h"
#include "common/preferences.h"
#include "platform/windowspath.h"
#include "products/productpaths.h"

#include <QDebug>

using Platform::WindowsPath;
using zeltolib::utils::CVersion;

namespace {

// HKEY_LOCAL_MACHINE, as a 32-bit program sees it.
constexpr int MachineScope = 1;
constexpr int FileNotFound = 2;
const QString RegistryProductCode = QStringLiteral("PRODUCTCODE");

} // namespace

RuntimePrerequisite::RuntimePrerequisite(const QString &sourceFolder, IProductContext *wizard,
                                           const QString &versionKey, const CVersion &requiredVersion,
                                           const QString &logName)
    : CBaseProduct(sourceFolder, wizard)
    , m_versionKey(versionKey)
    , m_requiredVersion(requiredVersion)
    , m_logName(logName)
{
}

RuntimePrerequisite::~RuntimePrerequisite() = default;

InstalledVersionMap RuntimePrerequisite::getInstalledVersions()
{
    // Starts from the base family, then adds the registry's version.
    InstalledVersionMap installed = CBaseProduct::getInstalledVersions();
    std::wstring text;
    if (const Preference::PreferencePtr store = Preference::GetPreference(MachineScope))
        store->GetString(m_versionKey.toStdWString(), L"Version", text, std::wstring());
    // A missing store or value leaves text empty, and nothing is added.
    if (!text.empty()) {
        const CVersion version(text);
        // If the family already lists 4.8 under its real product code, a registry 4.8 is not added
        // again. A registry 4.8.1 that the family lacks is added under "PRODUCTCODE".
        if (!installed.contains(version))
            installed.insert(version, RegistryProductCode);
    }
    return installed;
}

void RuntimePrerequisite::applyDefaultSelection()
{
    // Passes through the overridden setInstallProduct, so the required-version check applies here
    // as well.
    setInstallProduct(!isNewerVersionInstalled());
}

bool RuntimePrerequisite::isRequiredVersionInstalled()
{
    const InstalledVersionMap installed = getInstalledVersions();
    for (auto it = installed.cbegin(); it != installed.cend(); ++it) {
        qDebug().noquote() << m_logName + QStringLiteral(" - Currently Installed - Version:")
                           << QString::fromStdWString(it.key().ToString());
        // !(installed < required) means installed >= required. With 4.7 and 4.8 installed and 4.8
        // required, 4.7 is logged and skipped, then 4.8 returns true.
        if (!(it.key() < m_requiredVersion))
            return true;
    }
    return false;
}

void RuntimePrerequisite::setInstallProduct(bool bInstall)
{
    // Deselecting always reaches the base; only a selection can be dropped.
    if (bInstall && (isNewerVersionInstalled() || isRequiredVersionInstalled()))
        return;
    CBaseProduct::setInstallProduct(bInstall);
}

CVersion RuntimePrerequisite::requiredVersion() const
{
    return m_requiredVersion;
}

QString RuntimePrerequisite::locatePackageForLaunch()
{
    // A package not found beside the other packages is looked for in the program's folder.
    if (!isLocal())
        setSourceFolder(ProductPaths::programFolder());
    const QString path = WindowsPath::toBackslashes(getPackageFilePath());
    if (ProductPaths::isFile(path))
        return path;

    // The failure-ignored flag does not apply: the installer could not even be started.
    qDebug().noquote() << "Failed to find file:" << LogText::escaped(path);
    emitInstallFailed(FileNotFound);
    return QString();
}

void RuntimePrerequisite::launch(const QString &path, const QString &arguments)
{
    qDebug().noquote() << "Launching:" << LogText::escaped(path) << LogText::escaped(arguments);
    launchExecutable(path, arguments);
}
