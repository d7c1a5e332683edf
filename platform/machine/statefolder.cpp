/*
 * Opens or makes a folder under the machine folder through SecureFolder without following any link
 * on the way. open() asks SecureFolder to make the path. When the walk stops at a link, it removes
 * that link and tries again, for up to eight rounds. openExisting() only opens a folder that is
 * already there.
 */
#include "platform/statefolder.h"
#include "platform/logescape.h"

#include "platform/machinefolder.h"

namespace Platform {

bool StateFolder::open(const QString &relativePath, SecureFolder *folder, QString *error)
{
    const QString root = MachineFolder::root();
    // Each round removes one link on the way; a path has only so many components.
    for (int round = 0; round < 8; ++round) {
        const SecureFolder::Walk walk = folder->make(root, relativePath, {}, error);
        if (walk == SecureFolder::Walk::Opened)
            return true;
        if (walk != SecureFolder::Walk::Link)
            return false;
        // The stop point is relative to the root. Its last slash splits it into the parent to open
        // and the entry to remove: "a/b" gives parent "a" and entry "b". A name with no slash has
        // the root itself as its parent.
        const QString link = folder->stoppedAt();
        const int slash = link.lastIndexOf(QLatin1Char('/'));
        SecureFolder parent;
        if (parent.open(root, slash < 0 ? QString() : link.left(slash), error) != SecureFolder::Walk::Opened
            || !parent.removeEntry(link.mid(slash + 1), error)) {
            return false;
        }
        qWarning("Machine folder: a link stood at the machine's folder %s; the link was removed and a "
                 "folder made in its place",
                 qPrintable(LogEscape::escaped(link)));
    }
    // Reached only after eight links in a row were removed and the walk still stopped at a link.
    if (error)
        *error = QStringLiteral("The folder \"%1\" of the machine keeps changing.").arg(relativePath);
    return false;
}

bool StateFolder::openExisting(const QString &relativePath, SecureFolder *folder)
{
    return folder->open(MachineFolder::root(), relativePath, nullptr) == SecureFolder::Walk::Opened;
}

} // namespace Platform
