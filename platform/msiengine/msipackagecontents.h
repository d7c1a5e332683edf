// What a product package lays on the machine, as its tables say: components, media
// (cabinets), registry values and shortcuts, and its files, row by row.
#pragma once

#include "platform/msiquery.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

namespace Platform {

struct MsiComponentRow
{
    QString component;
    QString directory;
    int attributes = 0; // 256: a 64-bit component (registry values in the 64-bit view)
};

struct MsiFileRow
{
    QString file;      // key, also the file's name in the cabinet
    QString component;
    QString fileName;  // the long name of "short|long"
    qint64 size = 0;
    int sequence = 0;
};

struct MsiMediaRow
{
    int diskId = 0;
    int lastSequence = 0;
    QString cabinet; // "#name": a stream of the package; otherwise a file beside it
};

struct MsiRegistryRow
{
    QString registry;
    int root = -1; // -1 per-machine or per-user, 0 HKCR, 1 HKCU, 2 HKLM, 3 HKU
    QString key;
    QString name;
    QString value;
    bool valueIsNull = true;
    QString component;
};

struct MsiShortcutRow
{
    QString shortcut;
    QString directory;
    QString name; // the long name of "short|long"
    QString component;
    QString target;
    QString arguments;
    QString workingDirectory; // a Directory key, may be empty
};

struct MsiPackageContents
{
    QList<MsiComponentRow> components;
    QList<MsiMediaRow> media;
    QVector<MsiRegistryRow> registry;
    QList<MsiShortcutRow> shortcuts;

    // Absent tables read as empty.
    void read(MSIHANDLE database);
    // Hands the File table's rows to `row` one at a time: a package's files may be many
    // thousand, and what the engine makes of them is all it keeps. An absent table has none.
    void forEachFile(MSIHANDLE database, const std::function<void(const MsiFileRow &row)> &row) const;
    // Looked up by key, not searched: a package may have thousands of components.
    const MsiComponentRow *component(const QString &key) const;
    // The medium holding the file of that sequence number; null when none does.
    const MsiMediaRow *mediumOf(int sequence) const;

    // "short|long" -> "long".
    static QString longName(const QString &name);

private:
    QHash<QString, int> m_componentIndex; // key -> its row in `components`, as read
};

} // namespace Platform
