// The folders of the machine's own state that the engine writes (installer/products, the
// undo journal): walked from the machine folder without following a link. A link standing
// at such a folder's place is the engine's own name, so the link itself is removed (never
// what it points to) and a real folder made instead.
#pragma once

#include "platform/securefolder.h"

#include <QString>

namespace Platform {

class MsiStateFolder
{
public:
    // Opens (making it when missing) the folder `relativePath` of the machine folder.
    static bool open(const QString &relativePath, SecureFolder *folder, QString *error);
    // Opens it only when it is there as a real folder; false otherwise (a link is not followed).
    static bool openExisting(const QString &relativePath, SecureFolder *folder);
};

} // namespace Platform
