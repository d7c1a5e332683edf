#include "platform/msiengine/msipackagecontents.h"

#include "platform/msiengine/msitablerows.h"

#include <algorithm>

namespace Platform {

namespace {

QList<QStringList> rowsOf(MSIHANDLE database, const char16_t *query, int columns)
{
    return MsiTableRows::select(database, query, columns).value_or(QList<QStringList>());
}

} // namespace

QString MsiPackageContents::longName(const QString &name)
{
    return name.contains(QLatin1Char('|')) ? name.section(QLatin1Char('|'), 1) : name;
}

void MsiPackageContents::read(MSIHANDLE database)
{
    for (const QStringList &row :
         rowsOf(database, u"SELECT `Component`, `Directory_`, `Attributes` FROM `Component`", 3))
    {
        if (!m_componentIndex.contains(row.at(0)))
            m_componentIndex.insert(row.at(0), components.size());
        components.append(MsiComponentRow{row.at(0), row.at(1), row.at(2).toInt()});
    }
    for (const QStringList &row : rowsOf(
             database, u"SELECT `File`, `Component_`, `FileName`, `FileSize`, `Sequence` FROM `File`", 5)) {
        files.append(MsiFileRow{row.at(0), row.at(1), longName(row.at(2)), row.at(3).toLongLong(), row.at(4).toInt()});
    }
    for (const QStringList &row : rowsOf(database, u"SELECT `DiskId`, `LastSequence`, `Cabinet` FROM `Media`", 3))
        media.append(MsiMediaRow{row.at(0).toInt(), row.at(1).toInt(), row.at(2)});
    std::sort(media.begin(), media.end(),
              [](const MsiMediaRow &left, const MsiMediaRow &right) { return left.lastSequence < right.lastSequence; });
    for (const QStringList &row : rowsOf(
             database, u"SELECT `Registry`, `Root`, `Key`, `Name`, `Value`, `Component_` FROM `Registry`", 6)) {
        MsiRegistryRow value;
        value.registry = row.at(0);
        value.root = row.at(1).toInt();
        value.key = row.at(2);
        value.name = row.at(3);
        value.value = row.at(4);
        value.valueIsNull = row.at(4).isEmpty();
        value.component = row.at(5);
        registry.append(value);
    }
    for (const QStringList &row :
         rowsOf(database,
                u"SELECT `Shortcut`, `Directory_`, `Name`, `Component_`, `Target`, `Arguments`, `WkDir` FROM `Shortcut`",
                7)) {
        shortcuts.append(
            MsiShortcutRow{row.at(0), row.at(1), longName(row.at(2)), row.at(3), row.at(4), row.at(5), row.at(6)});
    }
}

const MsiComponentRow *MsiPackageContents::component(const QString &key) const
{
    const auto found = m_componentIndex.constFind(key);
    if (found == m_componentIndex.constEnd() || *found >= components.size() || components.at(*found).component != key)
        return nullptr;
    return &components.at(*found);
}

const MsiMediaRow *MsiPackageContents::mediumOf(int sequence) const
{
    for (const MsiMediaRow &row : media) {
        if (sequence <= row.lastSequence)
            return &row;
    }
    return nullptr;
}

} // namespace Platform
