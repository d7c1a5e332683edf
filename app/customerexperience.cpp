/*
 * Loads an optional usage-harvester library, checking it first against an MD5 sum file when one
 * exists, and keeps its exported functions in file-level pointers. run() passes a session
 * description to the harvester and may execute apart from the main thread, so unloadHarvester
 * waits for it before clearing those pointers and freeing the library. The participation choice is
 * read once, at construction, from the machine-wide preference store. The product version shown in
 * the session text is shared by every instance behind a mutex.
 */
#include "app/customerexperience.h"

#include "app/updatetoolprocess.h"
#include "common/md5sumfile.h"
#include "common/preferences.h"
#include "platform/windowspath.h"
#include "platform/winsync.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <exception>
#include <utility>

namespace {

using SessionFunction = void (*)(LPCWSTR text, int send);
using RunFunction = void (*)(int);
using TrackingFunction = void (*)();

// The harvester's entry points: written on the main thread before the session thread starts,
// cleared only after it has finished.
SessionFunction s_logSessionConfig = nullptr;
RunFunction s_runHarvester = nullptr;
TrackingFunction s_shutdownTrackingEnabled = nullptr;
TrackingFunction s_shutdownTrackingDisabled = nullptr;

// Guards the shared version text, which setCepProductVersion writes and sessionText reads from
// inside run().
QMutex s_versionLock;
std::wstring &productVersionText()
{
    static std::wstring version = L"1.0.0.0";
    return version;
}

const std::wstring ConsentKey = L"Software\\Quorvane\\Customer Experience";
const std::wstring ConsentValue = L"Participate";
// The machine-wide store (HKEY_LOCAL_MACHINE).
constexpr int MachineScope = 3;

template <typename Function>
Function entryPoint(const Platform::LibraryGuard &library, const char *name)
{
    // Each wrapper below checks its pointer for null before calling it.
    return reinterpret_cast<Function>(library.find(name));
}

// A library with a sum file is loaded only when it matches it; one without is loaded as it is.
bool passesSumCheck(const QString &libraryPath)
{
    const QString path = Platform::WindowsPath::toLocal(libraryPath);
    if (!QFileInfo::exists(Md5SumFile::sumFilePath(path)))
        return true;
    QString expected;
    if (!Md5SumFile::readSumLine(path, &expected)) {
        qWarning().noquote() << "Cannot read the checksum file of the usage harvester:"
                             << Md5SumFile::sumFilePath(libraryPath) << "- not loading it";
        return false;
    }
    const QString digest = Md5SumFile::computeMd5(path);
    if (Md5SumFile::matchesSum(digest, expected))
        return true;
    qWarning().noquote() << "Checksum failed for the usage harvester:" << libraryPath << "- not loading it";
    return false;
}

} // namespace

CustomerExperience::CustomerExperience()
    : m_consent(readConsent())
{
}

CustomerExperience::~CustomerExperience()
{
    unloadHarvester();
}

// Yields 1 only for a stored value of 1. Any other stored value, such as 2, yields 0. An absent
// store or an unread value yields -1.
int CustomerExperience::readConsent()
{
    const Preference::PreferencePtr store = Preference::GetPreference(MachineScope);
    if (!store)
        return -1;
    int value = -1;
    try {
        if (!store->GetInt(ConsentKey, ConsentValue, value, -1))
            return -1;
    } catch (const std::exception &) {
        // The value counts as stored but not as consent, so it is told apart from -1.
        return 0; // stored, but not the choice to participate
    }
    return value == 1 ? 1 : 0;
}

bool CustomerExperience::loadHarvester(const QString &libraryPath)
{
    // A second load is a no-op that reports success and keeps the library already loaded.
    if (m_harvester)
        return true;
    if (!QFileInfo(Platform::WindowsPath::toLocal(libraryPath)).isFile()) {
        qDebug().noquote() << "No usage harvester at" << libraryPath;
        return false;
    }
    if (!passesSumCheck(libraryPath))
        return false;
    const std::u16string path = libraryPath.toStdU16String();
    Platform::LibraryGuard library(LoadLibraryW(path.c_str()));
    if (!library) {
        qWarning().noquote() << "Cannot load the usage harvester" << libraryPath << "error" << GetLastError();
        return false;
    }
    // The entry points are taken only after m_harvester owns the library; they point into its code
    // and are valid only while it stays loaded.
    m_harvester = std::move(library);
    s_logSessionConfig = entryPoint<SessionFunction>(m_harvester, "LogSessionConfigStr2");
    s_runHarvester = entryPoint<RunFunction>(m_harvester, "_runHarvester@4");
    s_shutdownTrackingEnabled = entryPoint<TrackingFunction>(m_harvester, "ShutdownUsageTracking_Enabled");
    s_shutdownTrackingDisabled = entryPoint<TrackingFunction>(m_harvester, "ShutdownUsageTracking_Disabled");
    return true;
}

void CustomerExperience::runHarvester()
{
    if (s_runHarvester)
        s_runHarvester(0);
}

void CustomerExperience::enableShutdownUsageTracking()
{
    if (s_shutdownTrackingEnabled)
        s_shutdownTrackingEnabled();
}

void CustomerExperience::disableShutdownUsageTracking()
{
    if (s_shutdownTrackingDisabled)
        s_shutdownTrackingDisabled();
}

void CustomerExperience::unloadHarvester()
{
    // The session call uses the entry points and the library's code: both stay until it ends.
    wait();
    // Cleared before the library is freed, so later wrapper calls do nothing instead of jumping
    // into unloaded code.
    s_logSessionConfig = nullptr;
    s_runHarvester = nullptr;
    s_shutdownTrackingEnabled = nullptr;
    s_shutdownTrackingDisabled = nullptr;
    m_harvester.reset();
}

std::wstring CustomerExperience::sessionText() const
{
    const bool viaUpdateTool = isRunningUnderUpdateTool();
    std::wstring text = L"CEP_PRODUCT=" + m_product;
    text += L"*ProductVersion=" + cepProductVersion();
    text += L"*TYPE=" + m_type;
    text += L"*CUSTOMIZED=No";
    text += std::wstring(L"*VIA_ZRV=") + (viaUpdateTool ? L"1" : L"0");
    text += std::wstring(L"*CLEAN=") + (m_clean ? L"1" : L"0");
    text += L"*MODE=" + std::to_wstring(m_mode);
    text += L"*METHOD=Unknown";
    for (const auto &entry : m_extraEntries)
        text += L"*" + entry.first + L"=" + entry.second;
    return text;
}

void CustomerExperience::run()
{
    // The pointer is read once so that the null check and the call use the same value.
    const SessionFunction session = s_logSessionConfig;
    if (!session)
        return;
    const std::u16string text = QString::fromStdWString(sessionText()).toStdU16String();
    // The second argument is 1 when m_send is set and 0 otherwise.
    session(text.c_str(), m_send ? 1 : 0);
}

void CustomerExperience::setCepProductVersion(const std::wstring &version)
{
    QMutexLocker locker(&s_versionLock);
    productVersionText() = version;
}

std::wstring CustomerExperience::cepProductVersion()
{
    QMutexLocker locker(&s_versionLock);
    return productVersionText();
}
