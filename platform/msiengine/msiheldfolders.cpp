#include "platform/msiengine/msiheldfolders.h"

#include "platform/machinefolder.h"
#include "platform/windowsname.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace Platform {

namespace {

const QString DriveKey = QStringLiteral("");
// Folders held open at once, at most (besides those pinned for queued moves): a package may
// name more folders than this process may open files. Others are closed and reached again
// from their parent when needed.
const int MaxOpen = 64;

} // namespace

bool MsiHeldFolders::split(const QString &windowsPath, QStringList *parts)
{
    parts->clear();
    const bool onDriveC = windowsPath.size() >= 3 && windowsPath.at(0).toUpper() == QLatin1Char('C')
                          && windowsPath.at(1) == QLatin1Char(':')
                          && (windowsPath.at(2) == QLatin1Char('\\') || windowsPath.at(2) == QLatin1Char('/'));
    if (!onDriveC)
        return false;
    QString rest = windowsPath.mid(3);
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const QString &piece : rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!parts->isEmpty())
                parts->removeLast();
            continue;
        }
        parts->append(piece);
    }
    return true;
}

QString MsiHeldFolders::keyOf(const QStringList &parts, int count)
{
    QString key;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            key += QLatin1Char('\\');
        key += WindowsName::key(parts.at(i));
    }
    return key;
}

SecureFolder::Walk MsiHeldFolders::openRoot(QString *error)
{
    if (m_root)
        return SecureFolder::Walk::Opened;
    // The machine folder's path is looked up once per call.
    m_machineRoot = MachineFolder::root();
    auto root = std::make_unique<SecureFolder>();
    const SecureFolder::Walk walk = root->open(m_machineRoot, QString(), error);
    if (walk != SecureFolder::Walk::Opened)
        return walk;
    const std::optional<SecureFolder::Identity> identity = root->identity();
    if (!identity) {
        *error = QStringLiteral("The machine folder \"%1\" cannot be examined.").arg(m_machineRoot);
        return SecureFolder::Walk::Failed;
    }
    m_rootIdentity = *identity;
    m_root = std::move(root);
    return SecureFolder::Walk::Opened;
}

SecureFolder::Walk MsiHeldFolders::open(const QStringList &parts, bool make, const BeforeMake &beforeMake,
                                        Folder **folder, QString *stoppedAt, QString *error)
{
    *folder = nullptr;
    stoppedAt->clear();
    SecureFolder::Walk walk = openRoot(error);
    if (walk != SecureFolder::Walk::Opened)
        return walk;

    // Each folder's key is its parent's and its own name's, built once per level.
    QStringList keys;
    keys.reserve(parts.size() + 1);
    keys.append(DriveKey);
    for (int depth = 1; depth <= parts.size(); ++depth) {
        keys.append(depth == 1 ? WindowsName::key(parts.at(0))
                               : keys.at(depth - 1) + QLatin1Char('\\') + WindowsName::key(parts.at(depth - 1)));
    }
    // The usual case: the folder is held open already, and nothing needs walking.
    const auto deepest = m_folders.constFind(keys.constLast());
    if (deepest != m_folders.constEnd() && (*deepest)->folder.isOpen()) {
        *folder = deepest->get();
        return SecureFolder::Walk::Opened;
    }

    Folder *current = nullptr;
    for (int depth = 0; depth <= parts.size(); ++depth) {
        const QString &key = keys.at(depth);
        const SecureFolder &parent = current ? current->folder : *m_root;
        const auto held = m_folders.constFind(key);
        if (held != m_folders.constEnd()) {
            current = held->get();
            if (!current->folder.isOpen()) {
                walk = reopen(current, parent, stoppedAt, error);
                if (walk != SecureFolder::Walk::Opened)
                    return walk;
            }
            continue;
        }
        auto next = std::make_shared<Folder>();
        next->key = key;
        next->parentKey = current ? current->key : QString();
        next->name = current ? nameIn(current, parts.at(depth - 1)) : QStringLiteral("drive");
        next->relative = current ? current->relative + QLatin1Char('/') + next->name : next->name;
        next->windows = current ? current->windows + QLatin1Char('\\') + next->name : QStringLiteral("C:");
        // Held for the whole call, as many as the folders it lays: made to their size.
        next->key.squeeze();
        next->relative.squeeze();
        next->windows.squeeze();
        bool made = false;
        const QString relative = next->relative;
        const BeforeMake noteFirst = [&beforeMake, &made, &relative](const QString &, QString *noteError) {
            if (beforeMake && !beforeMake(relative, noteError))
                return false;
            made = true;
            return true;
        };
        // In a folder this call made, nothing is there to look at first.
        if (make && current && current->made)
            walk = next->folder.makeNewIn(parent, next->name, noteFirst, error);
        else if (make)
            walk = next->folder.makeIn(parent, next->name, noteFirst, error);
        else
            walk = next->folder.openIn(parent, next->name, error);
        if (walk != SecureFolder::Walk::Opened) {
            *stoppedAt = shownPath(*next);
            return walk;
        }
        const std::optional<SecureFolder::Identity> identity = next->folder.identity();
        if (!identity) {
            *error = QStringLiteral("The folder \"%1\" cannot be examined.").arg(next->windows);
            return SecureFolder::Walk::Failed;
        }
        next->identity = *identity;
        // A folder this call just made holds nothing: no need to list it.
        next->listed = made;
        next->made = made;
        m_open.push_back(next.get());
        current = next.get();
        const QString heldKey = next->key;
        m_folders.insert(heldKey, std::move(next));
    }
    if (int(m_open.size()) > MaxOpen)
        closeAllBut(QSet<QString>(keys.cbegin(), keys.cend()));
    *folder = current;
    return SecureFolder::Walk::Opened;
}

QString MsiHeldFolders::shownPath(const Folder &folder)
{
    return folder.windows == QLatin1String("C:") ? QStringLiteral("C:\\") : folder.windows;
}

SecureFolder::Walk MsiHeldFolders::reopen(Folder *folder, const SecureFolder &parent, QString *stoppedAt,
                                          QString *error)
{
    // Reached again from its parent, which is open: it must be the very folder walked
    // before, or it was moved or replaced meanwhile.
    const SecureFolder::Walk walk = folder->folder.openIn(parent, folder->name, error);
    if (walk != SecureFolder::Walk::Opened) {
        *stoppedAt = shownPath(*folder);
        return walk;
    }
    if (folder->folder.identity() != folder->identity) {
        folder->folder = SecureFolder();
        *stoppedAt = shownPath(*folder);
        *error = QStringLiteral("The folder \"%1\" was moved or replaced while the installation ran.").arg(folder->windows);
        return SecureFolder::Walk::Failed;
    }
    m_open.push_back(folder);
    return walk;
}

void MsiHeldFolders::closeAllBut(const QSet<QString> &chain)
{
    std::vector<Folder *> kept;
    for (Folder *folder : m_open) {
        if (chain.contains(folder->key) || folder->pins > 0) {
            kept.push_back(folder);
            continue;
        }
        // Its listing stays: what the call laid or asked for there since is in it. Reached
        // again, it must be the very folder walked (reopen()), so the listing still holds;
        // listing it afresh for each file of a cabinet that goes round more folders than are
        // held would cost time growing with the folder.
        folder->folder = SecureFolder();
    }
    m_open = std::move(kept);
}

void MsiHeldFolders::list(Folder *folder)
{
    if (folder->listed)
        return;
    folder->listed = true;
    const QStringList entries = folder->folder.entries();
    folder->names.reserve(entries.size());
    for (const QString &entry : entries)
        folder->names.insert(WindowsNameKey{entry});
}

QString MsiHeldFolders::existingName(Folder *folder, const QString &name)
{
    list(folder);
    const auto found = folder->names.constFind(WindowsNameKey{name});
    return found != folder->names.constEnd() ? found->name : QString();
}

QString MsiHeldFolders::nameIn(Folder *folder, const QString &name, bool *seen)
{
    list(folder);
    const auto found = folder->names.constFind(WindowsNameKey{name});
    if (seen)
        *seen = found != folder->names.constEnd();
    if (found != folder->names.constEnd())
        return found->name;
    folder->names.insert(WindowsNameKey{name});
    return name;
}

void MsiHeldFolders::forget(const QStringList &parts)
{
    const auto held = m_folders.find(keyOf(parts, parts.size()));
    if (held == m_folders.end())
        return;
    m_open.erase(std::remove(m_open.begin(), m_open.end(), held->get()), m_open.end());
    m_folders.erase(held);
}

bool MsiHeldFolders::partsOf(const QString &relative, QStringList *parts)
{
    parts->clear();
    const QString drive = QStringLiteral("drive");
    if (relative == drive)
        return true;
    if (!relative.startsWith(drive + QLatin1Char('/')))
        return false;
    *parts = relative.mid(drive.size() + 1).split(QLatin1Char('/'));
    return !parts->contains(QString()) && !parts->contains(QStringLiteral(".."))
           && !parts->contains(QStringLiteral("."));
}

const MsiHeldFolders::Folder *MsiHeldFolders::heldAt(const QString &relative) const
{
    QStringList parts;
    if (!m_root || !partsOf(relative, &parts))
        return nullptr;
    return m_folders.value(keyOf(parts, parts.size())).get();
}

SecureFolder::Walk MsiHeldFolders::reach(const QString &relative, Folder **folder, QString *error)
{
    *folder = nullptr;
    QStringList parts;
    if (!partsOf(relative, &parts)) {
        *error = QStringLiteral("\"%1\" is not on the drive").arg(relative);
        return SecureFolder::Walk::Failed;
    }
    QString stoppedAt;
    const SecureFolder::Walk walk = open(parts, false, {}, folder, &stoppedAt, error);
    if (walk == SecureFolder::Walk::Opened)
        return walk;
    // Where the walk stopped at a folder the call held, that folder was moved or replaced.
    QStringList held;
    if (split(stoppedAt, &held) && m_folders.contains(keyOf(held, held.size()))) {
        *error = QStringLiteral("The folder \"%1\" was moved or replaced while the installation ran.").arg(stoppedAt);
        return SecureFolder::Walk::Failed;
    }
    return walk;
}

bool MsiHeldFolders::inPlace(QString *moved) const
{
    if (!m_root)
        return true;
    SecureFolder root;
    QString ignored;
    if (root.open(m_machineRoot, QString(), &ignored) != SecureFolder::Walk::Opened || root.identity() != m_rootIdentity) {
        *moved = m_machineRoot;
        return false;
    }
    // Each folder's entry in its parent is compared with the folder walked, from the root
    // down: the parent looked at is the one its own path leads to now.
    QHash<QString, QList<const Folder *>> children;
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it)
        children[it.key() == DriveKey ? QString(QChar(0)) : (*it)->parentKey].append(it->get());
    struct Level
    {
        SecureFolder folder;
        QList<const Folder *> below;
    };
    std::vector<Level> stack;
    stack.push_back(Level{std::move(root), children.value(QString(QChar(0)))});
    while (!stack.empty()) {
        if (stack.back().below.isEmpty()) {
            stack.pop_back();
            continue;
        }
        const Folder *folder = stack.back().below.takeLast();
        const QList<const Folder *> inner = children.value(folder->key);
        // A folder with none held below it is only looked at (a link is its own entry).
        if (inner.isEmpty()) {
            if (stack.back().folder.identityOf(folder->name) != folder->identity) {
                *moved = folder->windows;
                return false;
            }
            continue;
        }
        SecureFolder now;
        if (now.openIn(stack.back().folder, folder->name, &ignored) != SecureFolder::Walk::Opened
            || now.identity() != folder->identity) {
            *moved = folder->windows;
            return false;
        }
        stack.push_back(Level{std::move(now), inner});
    }
    // A folder whose parent the call no longer holds (it removed it) was not reached.
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
        if (it.key() != DriveKey && !m_folders.contains((*it)->parentKey)) {
            *moved = (*it)->windows;
            return false;
        }
    }
    return true;
}

} // namespace Platform
