// The folder a payload is extracted to and removed from, with the folders on the way to it,
// reached one name at a time without following a link and held open: every later step works
// relative to the folders that were walked, never again through their paths, so a folder
// swapped for a link meanwhile leads nowhere else.
#pragma once

#include "platform/securefolder.h"

#include <QString>
#include <QStringList>

#include <vector>

class PayloadFolder
{
public:
    using Walk = Platform::SecureFolder::Walk;

    // Opens the payload folder `folder`. Inside `temporaryFolder`, which other local users
    // may share, it is walked from there; elsewhere the folder is the caller's own choice
    // and its parent is taken as named. With `make`, missing folders are made on the way,
    // and outside the temporary folder the deepest existing folder is the one taken as named.
    Walk open(const QString &folder, const QString &temporaryFolder, bool make, QString *error);
    // Walks `relativePath` below `from` (a folder open already), holding each folder.
    Walk openBelow(const Platform::SecureFolder &from, const QString &fromPath, const QString &relativePath, bool make,
                   QString *error);

    bool isOpen() const { return !m_levels.empty() && m_levels.back().isOpen(); }
    // The last folder walked.
    const Platform::SecureFolder &folder() const { return m_levels.back(); }
    // Its path as the caller names it, for messages.
    QString path() const { return m_path; }
    // The number of names walked below the folder taken as named.
    int depth() const { return int(m_levels.size()) - 1; }
    // The path (as the caller names it) at which the last walk stopped.
    QString stoppedAt() const { return m_stoppedAt; }

    // Removes the walked folders, deepest first, while each is empty, keeping the first
    // `keep` of them (and the folder taken as named).
    void removeWhileEmpty(int keep) const;

    // The name an entry's file is written under beside its place until it is complete. It
    // follows from the file's name alone, so that what an extraction killed on the way
    // leaves is found again through the payload's own table.
    static QString partName(const QString &fileName);

private:
    Walk walk(Platform::SecureFolder base, const QString &basePath, const QStringList &names, bool make, QString *error);

    std::vector<Platform::SecureFolder> m_levels;
    QStringList m_names;
    QString m_path;
    QString m_stoppedAt;
};
