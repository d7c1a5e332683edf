// What an install folder typed or picked on the location page must look like, and where a
// folder inside the 64-bit Program Files folder goes instead: this 32-bit program installs
// into the x86 Program Files folder.
#pragma once

#include <QString>

class InstallFolderRules
{
public:
    // The longest folder accepted: Windows' limit for a folder that files go into.
    static const int MaxFolderLength = 248;

    // A folder is refused when it has one of * < > ? | / or ", is empty, begins or ends
    // with a space, is not an absolute drive path ("X:\..."), has a ":" after the drive,
    // a control character, a "." or ".." component, a reserved device name (CON, PRN,
    // AUX, NUL, COM1-9, LPT1-9, with or without an extension), a component ending in a dot
    // or a space, or more than MaxFolderLength characters.
    static bool isValidFolder(const QString &folder);

    // The folder moved from programFiles64 to programFiles32 when it lies inside (or is)
    // the 64-bit folder and not inside the 32-bit one; otherwise the folder unchanged.
    // Nothing moves when either folder is unknown (empty).
    static QString movedToProgramFiles32(const QString &folder, const QString &programFiles64,
                                         const QString &programFiles32);

    // "ProgramFilesDir" of the 64-bit registry view; empty when it cannot be read, is empty,
    // is not text or does not fit a path buffer.
    static QString programFiles64();
    // The Program Files folder this 32-bit program sees; empty when it cannot be asked.
    static QString programFiles32();
};
