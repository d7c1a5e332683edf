#include "platform/msiengine/msiheldfolders.h"

#include "platform/machinefolder.h"
#include "platform/windowsname.h"

namespace Platform {

namespace {

const QString DriveKey = QStringLiteral("");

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

    Folder *current = nullptr;
    for (int depth = 0; depth <= parts.size(); ++depth) {
        const QString key = depth == 0 ? DriveKey : keyOf(parts, depth);
        const auto held = m_folders.constFind(key);
        if (held != m_folders.constEnd()) {
            current = held->get();
            continue;
        }
        auto next = std::make_shared<Folder>();
        next->key = key;
        const SecureFolder &parent = current ? current->folder : *m_root;
        next->parentKey = current ? (depth == 1 ? DriveKey : keyOf(parts, depth - 1)) : QString();
        next->name = current ? nameIn(current, parts.at(depth - 1)) : QStringLiteral("drive");
        next->relative = current ? current->relative + QLatin1Char('/') + next->name : next->name;
        next->windows = current ? current->windows + QLatin1Char('\\') + next->name : QStringLiteral("C:");
        bool made = false;
        const QString relative = next->relative;
        const BeforeMake noteFirst = [&beforeMake, &made, &relative](const QString &, QString *noteError) {
            if (beforeMake && !beforeMake(relative, noteError))
                return false;
            made = true;
            return true;
        };
        walk = make ? next->folder.makeIn(parent, next->name, noteFirst, error)
                    : next->folder.openIn(parent, next->name, error);
        if (walk != SecureFolder::Walk::Opened) {
            *stoppedAt = next->windows == QLatin1String("C:") ? QStringLiteral("C:\\") : next->windows;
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
        current = next.get();
        m_folders.insert(key, std::move(next));
    }
    *folder = current;
    return SecureFolder::Walk::Opened;
}

QString MsiHeldFolders::nameIn(Folder *folder, const QString &name)
{
    if (!folder->listed) {
        folder->listed = true;
        const QStringList entries = folder->folder.entries();
        for (const QString &entry : entries)
            folder->names.insert(WindowsName::key(entry), entry);
    }
    const QString key = WindowsName::key(name);
    const auto found = folder->names.constFind(key);
    if (found != folder->names.constEnd())
        return *found;
    folder->names.insert(key, name);
    return name;
}

void MsiHeldFolders::forget(const QStringList &parts)
{
    m_folders.remove(keyOf(parts, parts.size()));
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
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
        const Folder &folder = **it;
        const SecureFolder *parent = nullptr;
        if (it.key() == DriveKey) {
            parent = m_root.get();
        } else {
            const auto held = m_folders.constFind(folder.parentKey);
            parent = held == m_folders.constEnd() ? nullptr : &(*held)->folder;
        }
        if (!parent || parent->identityOf(folder.name) != folder.identity) {
            *moved = folder.windows;
            return false;
        }
    }
    return true;
}

} // namespace Platform
