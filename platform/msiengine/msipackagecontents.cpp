/*
 * Reads a product package's Component, Media, Registry and Shortcut tables into lists in one pass,
 * while the File table is read again on each request and handed over row by row. Texts that repeat
 * across rows and tables are stored once through SharedTexts. Components get a key index for
 * lookup by component(). Media are sorted by last sequence so that mediumOf can find the cabinet
 * of a file from its sequence number.
 */
#include "platform/msiengine/msipackagecontents.h"

#include "platform/msiengine/msitablerows.h"

#include <QSet>

#include <algorithm>

namespace Platform {

namespace {

// Texts rows repeat (a component's name in its files' rows, a registry key) are kept once,
// shared by every row that names them.
class SharedTexts
{
public:
    // If an equal string is already stored, that stored string is returned, so equal texts from
    // many rows share one stored string.
    QString take(const QString &text)
    {
        const auto found = m_texts.constFind(text);
        if (found != m_texts.constEnd())
            return *found;
        m_texts.insert(text);
        return text;
    }

private:
    QSet<QString> m_texts;
};

} // namespace

QString MsiPackageContents::longName(const QString &name)
{
    // section(…, 1) keeps everything after the first bar: "APP~1.TXT|App Notes.txt" gives "App
    // Notes.txt"; a name without a bar is returned unchanged.
    return name.contains(QLatin1Char('|')) ? name.section(QLatin1Char('|'), 1) : name;
}

void MsiPackageContents::read(MSIHANDLE database)
{
    // Lives only for this read; the rows keep the strings after it is gone.
    SharedTexts shared;
    MsiTableRows::forEach(database, u"SELECT `Component`, `Directory_`, `Attributes` FROM `Component`", 3, [&](const QStringList &row) {
        const QString key = shared.take(row.at(0));
        // If a component key appears twice, the index keeps the first row, though both rows are
        // appended.
        if (!m_componentIndex.contains(key))
            m_componentIndex.insert(key, components.size());
        components.append(MsiComponentRow{key, shared.take(row.at(1)), row.at(2).toInt()});
    });
    MsiTableRows::forEach(database, u"SELECT `DiskId`, `LastSequence`, `Cabinet` FROM `Media`", 3, [&](const QStringList &row) {
        media.append(MsiMediaRow{row.at(0).toInt(), row.at(1).toInt(), row.at(2)});
    });
    // mediumOf depends on this order. With last sequences 10 and 25, sequence 12 falls on the
    // second medium, and sequence 30 on none.
    std::sort(media.begin(), media.end(),
              [](const MsiMediaRow &left, const MsiMediaRow &right) { return left.lastSequence < right.lastSequence; });
    MsiTableRows::forEach(database, u"SELECT `Registry`, `Root`, `Key`, `Name`, `Value`, `Component_` FROM `Registry`", 6,
             [&](const QStringList &row) {
                 MsiRegistryRow value;
                 value.registry = row.at(0);
                 value.root = row.at(1).toInt();
                 value.key = shared.take(row.at(2));
                 value.name = row.at(3);
                 value.value = row.at(4);
                 // An empty Value column is marked null.
                 value.valueIsNull = row.at(4).isEmpty();
                 value.component = shared.take(row.at(5));
                 registry.append(value);
             });
    // Drops spare capacity, since a package may have many registry rows.
    registry.squeeze();
    MsiTableRows::forEach(database,
             u"SELECT `Shortcut`, `Directory_`, `Name`, `Component_`, `Target`, `Arguments`, `WkDir` FROM `Shortcut`", 7,
             [&](const QStringList &row) {
                 shortcuts.append(MsiShortcutRow{row.at(0), shared.take(row.at(1)), longName(row.at(2)),
                                                 shared.take(row.at(3)), row.at(4), row.at(5), row.at(6)});
             });
}

void MsiPackageContents::forEachFile(MSIHANDLE database, const std::function<void(const MsiFileRow &row)> &row) const
{
    // The File table is queried again on each call, and nothing from it is kept here.
    MsiTableRows::forEach(database, u"SELECT `File`, `Component_`, `FileName`, `FileSize`, `Sequence` FROM `File`", 5,
                          [&](const QStringList &fields) {
                              // The component's own name, shared, where the package has it.
                              const MsiComponentRow *known = component(fields.at(1));
                              // The component text is taken from the component's own row when that
                              // row exists, so file rows share it; otherwise the file row's own
                              // text is kept.
                              row(MsiFileRow{fields.at(0), known ? known->component : fields.at(1), longName(fields.at(2)),
                                             fields.at(3).toLongLong(), fields.at(4).toInt()});
                          });
}

const MsiComponentRow *MsiPackageContents::component(const QString &key) const
{
    const auto found = m_componentIndex.constFind(key);
    // The index is also checked against the list size and the row's key, so a stale index gives
    // null rather than another component's row.
    if (found == m_componentIndex.constEnd() || *found >= components.size() || components.at(*found).component != key)
        return nullptr;
    return &components.at(*found);
}

const MsiMediaRow *MsiPackageContents::mediumOf(int sequence) const
{
    // A linear scan that relies on the sort done in read; the first medium whose last sequence is
    // at or above the number wins.
    for (const MsiMediaRow &row : media) {
        if (sequence <= row.lastSequence)
            return &row;
    }
    return nullptr;
}

} // namespace Platform
