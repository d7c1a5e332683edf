/*
 * Static helpers for the end of a run: removing the downloaded files one by one, writing the
 * participation choice as 1 or 0 to a machine-scope preference, and deciding from the UI level
 * whether the wizard finishes, and validates, on its own.
 */
#include "wizard/installfinisher.h"

#include "common/preferences.h"
#include "common/uilevel.h"
#include "download/downloadfiles.h"


namespace {

const std::wstring CustomerExperienceKey = L"Software\\Quorvane\\Customer Experience";
const std::wstring ParticipateValue = L"Participate";
// The machine-wide store (HKEY_LOCAL_MACHINE).
constexpr int MachineScope = 3;

} // namespace

void InstallFinisher::removeDownloadedFiles(const QList<QtDownloader::DownloadTarget> &files)
{
    // The state files beside them name the full address they came from: they go too.
    for (const QtDownloader::DownloadTarget &file : files)
        QtDownloader::DownloadFiles::remove(file);
}

void InstallFinisher::storeParticipation(bool participate)
{
    // When no store is returned, nothing is written.
    if (const Preference::PreferencePtr store = Preference::GetPreference(MachineScope))
        store->SetInt(CustomerExperienceKey, ParticipateValue, participate ? 1 : 0);
}

bool InstallFinisher::finishesByItself(int uiLevel)
{
    // Basic without EndDialog gives true; with EndDialog, or at Full, the result is false.
    return UiLevel::base(uiLevel) < UiLevel::Full && !(uiLevel & UiLevel::EndDialog);
}

bool InstallFinisher::validatesByItself(int uiLevel)
{
    return finishesByItself(uiLevel) && UiLevel::base(uiLevel) == UiLevel::None;
}
