#include "app/savedrestartproperties.h"

#include "app/propertymask.h"

#include <QDebug>

namespace {
const QString SettingsPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Quorvane");
const QString ListKey = QStringLiteral("InstallerTemp/RunOnceArguments");
const QString GroupKey = QStringLiteral("InstallerTemp");
} // namespace

SavedRestartProperties::SavedRestartProperties()
    : m_settings(SettingsPath)
{
}

bool SavedRestartProperties::save(const QStringList &namesAndValues)
{
    return m_settings.setStringList(ListKey, namesAndValues);
}

int SavedRestartProperties::mergeInto(QMap<QString, QString> &propertyMap) const
{
    const QStringList list = m_settings.stringList(ListKey);
    int pairs = 0;
    for (int i = 0; i < list.size(); i += 2, ++pairs) {
        const QString &name = list.at(i);
        const QString value = i + 1 < list.size() ? list.at(i + 1) : QString();
        qDebug() << "FIELD:" << name << ":" << maskedPropertyValue(name, value);
        propertyMap.insert(name, value);
    }
    return pairs;
}

bool SavedRestartProperties::remove()
{
    return m_settings.remove(GroupKey);
}
