#include "platform/registry/registrykey.h"

#include <algorithm>
#include <atomic>

namespace Platform {

namespace {

quint64 nextKeyId()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// Windows compares key names unit by unit in upper case, so "_" sorts after the letters.
int compareNames(const QString &a, const QString &b)
{
    const int length = std::min(a.size(), b.size());
    for (int i = 0; i < length; ++i) {
        const ushort left = a.at(i).toUpper().unicode();
        const ushort right = b.at(i).toUpper().unicode();
        if (left != right)
            return left < right ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

RegistryKey::RegistryKey(const QString &name)
    : m_name(name)
    , m_id(nextKeyId())
{
}

bool RegistryKey::sameName(const QString &a, const QString &b)
{
    return compareNames(a, b) == 0;
}

std::vector<std::unique_ptr<RegistryKey>>::const_iterator RegistryKey::lowerBound(const QString &name) const
{
    return std::lower_bound(m_subKeys.begin(), m_subKeys.end(), name,
                            [](const std::unique_ptr<RegistryKey> &key, const QString &wanted) {
                                return compareNames(key->m_name, wanted) < 0;
                            });
}

RegistryKey *RegistryKey::subKey(const QString &name) const
{
    const auto it = lowerBound(name);
    if (it != m_subKeys.end() && sameName((*it)->m_name, name))
        return it->get();
    return nullptr;
}

RegistryKey *RegistryKey::find(const QStringList &path)
{
    RegistryKey *key = this;
    for (const QString &name : path) {
        key = key->subKey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

RegistryKey *RegistryKey::addSubKey(const QString &name)
{
    const auto it = lowerBound(name);
    if (it != m_subKeys.end() && sameName((*it)->m_name, name))
        return it->get();
    return m_subKeys.insert(it, std::make_unique<RegistryKey>(name))->get();
}

bool RegistryKey::removeSubKey(const QString &name)
{
    const auto it = lowerBound(name);
    if (it == m_subKeys.end() || !sameName((*it)->m_name, name))
        return false;
    m_subKeys.erase(it);
    return true;
}

QString RegistryKey::foldedName(const QString &name)
{
    QString folded = name;
    for (QChar &c : folded)
        c = c.toUpper();
    return folded;
}

void RegistryKey::reindexValues()
{
    m_valueIndex.clear();
    m_valueIndex.reserve(int(m_values.size()));
    for (int i = 0; i < int(m_values.size()); ++i)
        m_valueIndex.insert(foldedName(m_values[size_t(i)].name), i);
}

const RegistryValue *RegistryKey::value(const QString &name) const
{
    const auto it = m_valueIndex.constFind(foldedName(name));
    return it == m_valueIndex.constEnd() ? nullptr : &m_values[size_t(it.value())];
}

void RegistryKey::setValue(const QString &name, DWORD type, const QByteArray &data)
{
    const QString folded = foldedName(name);
    const auto it = m_valueIndex.constFind(folded);
    if (it != m_valueIndex.constEnd()) {
        RegistryValue &value = m_values[size_t(it.value())];
        value.type = type;
        value.data = data;
        return;
    }
    m_valueIndex.insert(folded, int(m_values.size()));
    m_values.push_back(RegistryValue{name, type, data});
}

bool RegistryKey::removeValue(const QString &name)
{
    const auto it = m_valueIndex.constFind(foldedName(name));
    if (it == m_valueIndex.constEnd())
        return false;
    m_values.erase(m_values.begin() + it.value());
    // Later values move up by one: their positions are taken again.
    reindexValues();
    return true;
}

void RegistryKey::adoptIdentities(const RegistryKey &previous)
{
    m_id = previous.m_id;
    for (const auto &key : m_subKeys) {
        if (const RegistryKey *old = previous.subKey(key->m_name))
            key->adoptIdentities(*old);
    }
}

} // namespace Platform
