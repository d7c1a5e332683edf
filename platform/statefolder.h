// The folders of the machine's own state (the registry hives, the installer's products and
// undo journal): walked from the machine folder without following a link. A link standing
// at such a folder's place is the stand-in's own name, so the link itself is removed (never
// what it points to) and a real folder made instead.
#pragma once

#include "platform/securefolder.h"

#include <QString>

namespace Platform {

class StateFolder
{
public:
    // Opens (making it when missing) the folder `relativePath` of the machine folder.
    static bool open(const QString &relativePath, SecureFolder *folder, QString *error);
    // Opens it only when it is there as a real folder; false otherwise (a link is not followed).
    static bool openExisting(const QString &relativePath, SecureFolder *folder);
};

} // namespace Platform
