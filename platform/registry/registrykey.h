// One key of a registry hive: its values in creation order and its subkeys in
// case-insensitive order. Names are case-insensitive and keep the case they were created with.
#pragma once

#include "platform/windefs.h"
#include "platform/windowsname.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Platform {

struct RegistryValue
{
    QString name; // empty: the key's default value
    DWORD type = 0;
    QByteArray data; // exactly the bytes that were set
};

class RegistryKey
{
public:
    explicit RegistryKey(const QString &name);
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;

    QString name() const { return m_name; }
    // Process-wide identity of this key: open handles use it to notice that their key was
    // deleted, even when another key of the same name was created since.
    quint64 id() const { return m_id; }

    const std::vector<std::unique_ptr<RegistryKey>> &subKeys() const { return m_subKeys; }
    RegistryKey *subKey(const QString &name) const;
    // The key at a path of names below this one, or null.
    RegistryKey *find(const QStringList &path);
    // The existing subkey of that name, or a new one.
    RegistryKey *addSubKey(const QString &name);
    bool removeSubKey(const QString &name);

    const std::vector<RegistryValue> &values() const;
    const RegistryValue *value(const QString &name) const;
    // A value that exists keeps its place and the case of its name.
    void setValue(const QString &name, DWORD type, const QByteArray &data);
    bool removeValue(const QString &name);

    // After a re-read of the hive file: keys that existed before at the same path keep
    // their identity, so handles opened on them stay valid.
    void adoptIdentities(const RegistryKey &previous);

    static bool sameName(const QString &a, const QString &b);

private:
    std::vector<std::unique_ptr<RegistryKey>>::const_iterator lowerBound(const QString &name) const;
    // Where the value of that creation number stands in m_values.
    size_t positionOf(quint64 number) const;
    // Drops the places of removed values, all at once.
    void compactValues() const;

    QString m_name;
    quint64 m_id;
    std::vector<std::unique_ptr<RegistryKey>> m_subKeys;
    // A removed value keeps its place (marked gone) until the values are next listed, so
    // that removing many values one by one moves each remaining value once, not each time.
    mutable std::vector<RegistryValue> m_values;
    // Each value's creation number, in the order of m_values (so ascending).
    mutable std::vector<quint64> m_valueNumbers;
    mutable std::vector<bool> m_valueGone;
    mutable size_t m_goneValues = 0;
    quint64 m_nextValueNumber = 0;
    // Value name -> creation number: a look-up costs the same however many values the key
    // holds, so reading a hive grows linearly with its size, and removing a value
    // renumbers nothing.
    QHash<WindowsNameKey, quint64> m_valueIndex; // shares each value's own name
};

} // namespace Platform
