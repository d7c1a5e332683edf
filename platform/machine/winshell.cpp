/*
 * Answers the shell's folder-path query from the platform's own special folders: the CSIDL value
 * picks a Platform::SpecialFolder, whose path is then copied into the caller's buffer of MAX_PATH
 * characters.
 */
#include "platform/winshell.h"

#include "platform/windowspath.h"

#include <QString>

HRESULT SHGetFolderPathW(HANDLE, int folder, HANDLE, DWORD, LPWSTR path)
{
    using Platform::SpecialFolder;
    SpecialFolder which;
    // Only the low byte selects the folder, so flag bits above it are ignored; CSIDL_APPDATA with
    // a flag set in the upper bits still maps to AppData.
    switch (folder & 0xff) {
    case CSIDL_DESKTOP: which = SpecialFolder::Desktop; break;
    case CSIDL_APPDATA: which = SpecialFolder::AppData; break;
    case CSIDL_LOCAL_APPDATA: which = SpecialFolder::LocalAppData; break;
    case CSIDL_WINDOWS: which = SpecialFolder::Windows; break;
    case CSIDL_SYSTEM: which = SpecialFolder::System; break;
    case CSIDL_PROGRAM_FILES: which = SpecialFolder::ProgramFiles; break;
    case CSIDL_PROFILE: which = SpecialFolder::UserProfile; break;
    case CSIDL_PROGRAM_FILESX86: which = SpecialFolder::ProgramFilesX86; break;
    case CSIDL_PROGRAM_FILES_COMMON: which = SpecialFolder::CommonFiles; break;
    case CSIDL_COMMON_APPDATA: which = SpecialFolder::ProgramData; break;
    default:
        return E_INVALIDARG;
    }
    // An unknown folder is refused before the buffer is checked, so such a call gives E_INVALIDARG
    // even with a null path.
    if (!path)
        return E_INVALIDARG;
    const QString folderPath = Platform::specialFolderPath(which);
    // A count from copyText above MAX_PATH makes the call give E_FAIL instead of S_OK.
    if (Platform::copyText(folderPath, path, MAX_PATH) > MAX_PATH)
        return E_FAIL;
    return S_OK;
}
