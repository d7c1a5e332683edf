/*
 * Reaches a payload folder from a base folder one name at a time, keeping each folder it passes
 * open on a stack that later steps work through. open() chooses and opens the base, then hands the
 * remaining names to walk(); openBelow() starts from a folder that is already open. Both clear the
 * stack, the names and the stop point first, so a failed call keeps nothing from an earlier one;
 * removeWhileEmpty() climbs the same stack back up.
 */
#include "install/payloadfolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isStrictlyInside(const QString &path, const QString &folder)
{
    // Needs a separator and at least one character after the folder: with "/tmp", "/tmp/x" is
    // inside, while "/tmp" and "/tmpx" are not; an empty folder contains nothing.
    return !folder.isEmpty() && path.size() > folder.size() + 1 && path.startsWith(folder + QLatin1Char('/'));
}

QString joined(const QString &folder, const QString &name)
{
    // Avoids a doubled slash when folder is a root such as "/".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

QString PayloadFolder::partName(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QStringLiteral(".extracting");
}

PayloadFolder::Walk PayloadFolder::open(const QString &folder, const QString &temporaryFolder, bool make, QString *error)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    const QString temp = temporaryFolder.isEmpty() ? QString() : QDir::cleanPath(QDir(temporaryFolder).absolutePath());
    QString basePath;
    if (isStrictlyInside(target, temp)) {
        basePath = temp;
    } else if (make) {
        // The caller's own folder: the part of it that exists is taken as named.
        basePath = target;
        while (!QFileInfo(basePath).isDir()) {
            const QString parent = QFileInfo(basePath).absolutePath();
            // At the file-system root the parent is the path itself, so the climb stops there.
            if (parent == basePath)
                break;
            basePath = parent;
        }
    } else {
        basePath = QFileInfo(target).absolutePath();
    }
    // The names below the base, with the leading slash dropped: base "/tmp" and target "/tmp/p/q"
    // give "p/q"; a base equal to the target gives no names.
    const QString relative = basePath == target ? QString() : target.mid(basePath.size()).section(QLatin1Char('/'), 0, -1, QString::SectionSkipEmpty);
    Platform::SecureFolder base;
    const Walk opened = base.open(basePath, QString(), error);
    m_levels.clear();
    m_names.clear();
    m_stoppedAt.clear();
    m_path = basePath;
    if (opened != Walk::Opened) {
        m_stoppedAt = basePath;
        return opened;
    }
    return walk(std::move(base), basePath, relative.split(QLatin1Char('/'), Qt::SkipEmptyParts), make, error);
}

PayloadFolder::Walk PayloadFolder::openBelow(const Platform::SecureFolder &from, const QString &fromPath,
                                             const QString &relativePath, bool make, QString *error)
{
    m_levels.clear();
    m_names.clear();
    m_stoppedAt.clear();
    m_path = fromPath;
    Platform::SecureFolder base;
    const Walk opened = base.openIn(from, QString(), error);
    if (opened != Walk::Opened) {
        m_stoppedAt = fromPath;
        return opened;
    }
    return walk(std::move(base), fromPath, relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts), make, error);
}

PayloadFolder::Walk PayloadFolder::walk(Platform::SecureFolder base, const QString &basePath, const QStringList &names,
                                        bool make, QString *error)
{
    m_levels.push_back(std::move(base));
    QString path = basePath;
    for (const QString &name : names) {
        path = joined(path, name);
        // One name at a time from the folder held last: no path string is opened again.
        Platform::SecureFolder next;
        const Walk step = make ? next.makeIn(m_levels.back(), name, Platform::SecureFolder::BeforeMake(), error)
                               : next.openIn(m_levels.back(), name, error);
        // On failure the levels walked so far stay held, and m_path keeps the base path.
        if (step != Walk::Opened) {
            m_stoppedAt = path;
            return step;
        }
        m_levels.push_back(std::move(next));
        m_names.append(name);
    }
    m_path = path;
    return Walk::Opened;
}

void PayloadFolder::removeWhileEmpty(int keep) const
{
    // Each level is removed through its parent at level - 1: with three names walked and keep 1,
    // levels 3 and 2 go and level 1 stays.
    for (int level = int(m_levels.size()) - 1; level > keep && level > 0; --level) {
        QString ignored;
        // Refused while the folder holds anything: that ends the climb.
        if (!m_levels.at(size_t(level - 1)).removeFolder(m_names.at(level - 1), &ignored))
            return;
    }
}
