/*
 * Walks folders recursively into a map from relative path to a recorded value, and compares two
 * such maps. folder records everything under one root. machine and engine walk chosen top folders
 * of the machine folder, skip lock files and staged packages, and key each entry by its path
 * relative to the machine root. differences lists gone, changed and new keys.
 */
#include "tests/support/machinesnapshot.h"

#include "platform/machinefolder.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <functional>

namespace {

// What the snapshot keeps of one entry.
QByteArray entryValue(const QString &path, int record)
{
    // With LinksAsLinks a symbolic link is recorded by its target and never opened. Without it,
    // QFileInfo follows the link, so a link to a folder records as <folder> and a link to a file
    // records what reading through the link gives.
    const QFileInfo info(path);
    if ((record & MachineSnapshot::LinksAsLinks) && info.isSymLink())
        return "<link " + info.symLinkTarget().toUtf8() + ">";
    if (info.isDir())
        return "<folder>";
    // The permission flags are appended as a number after the bytes, so a change of permissions
    // alone shows as changed.
    if (record & MachineSnapshot::Modes)
        return fileContents(path) + "|mode=" + QByteArray::number(int(info.permissions()));
    return fileContents(path);
}

// Every entry below `below`, keyed relative to `root`, but for those `skip` names; a
// skipped entry is never opened (it may be a pipe a test planted).
MachineSnapshot::State collect(const QString &root, const QString &below, int record,
                               const std::function<bool(const QString &)> &skip)
{
    MachineSnapshot::State state;
    QDirIterator it(below, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys stay relative to root even when the walk starts lower, so all the machine's top
        // folders share one key space.
        const QString relative = QDir(root).relativeFilePath(path);
        if (!skip || !skip(relative))
            state.insert(relative, entryValue(path, record));
    }
    return state;
}

} // namespace

MachineSnapshot::State MachineSnapshot::folder(const QString &root, int record)
{
    return collect(root, root, record, nullptr);
}

MachineSnapshot::State MachineSnapshot::engine(int record)
{
    return machine({QStringLiteral("drive"), QStringLiteral("registry"), QStringLiteral("installer")}, record);
}

MachineSnapshot::State MachineSnapshot::machine(const QStringList &tops, int record)
{
    // Locks come and go with every call; staged packages are the test's, not the machine's.
    const auto skip = [](const QString &relative) {
        return relative.endsWith(QLatin1String(".lock")) || relative.startsWith(QLatin1String("drive/Packages"));
    };
    const QString root = Platform::MachineFolder::root();
    State state;
    for (const QString &top : tops)
        state.insert(collect(root, root + QLatin1Char('/') + top, record, skip));
    return state;
}

QStringList MachineSnapshot::differences(const State &before, const State &after, Detail detail)
{
    QStringList lines;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key())) {
            lines.append(QStringLiteral("gone: ") + it.key());
        } else if (after.value(it.key()) != it.value()) {
            lines.append(QStringLiteral("changed: ") + it.key());
            if (detail != ChangedLines)
                continue;
            // Lines are compared as sets: a line counts as added only if it appears nowhere in the
            // old text. For example, old a,b and new b,a,c reports only + c; moved or repeated
            // lines are not reported.
            const QList<QByteArray> old = it.value().split('\n');
            const QList<QByteArray> now = after.value(it.key()).split('\n');
            for (const QByteArray &line : now) {
                if (!old.contains(line))
                    lines.append(QStringLiteral("  + ") + QString::fromUtf8(line));
            }
            for (const QByteArray &line : old) {
                if (!now.contains(line))
                    lines.append(QStringLiteral("  - ") + QString::fromUtf8(line));
            }
        }
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            lines.append(QStringLiteral("new: ") + it.key());
    }
    return lines;
}
