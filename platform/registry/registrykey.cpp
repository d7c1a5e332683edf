/*
 * Keeps a registry key's subkeys in a vector sorted by a case-insensitive comparison, so lookups
 * and inserts use binary search. Its values stay in creation order. A hash maps each value's name
 * to a creation number, and a binary search over the ascending creation numbers gives the value's
 * place in m_values. Removing a value only marks its place as gone; the next values() call drops
 * all gone places at once. Because creation numbers never change, every index entry stays valid
 * through that compaction.
 */
#include "platform/registry/registrykey.h"

#include <algorithm>
#include <atomic>

namespace Platform {

namespace {

quint64 nextKeyId()
{
    // The counter starts at 1, so no key ever gets id 0, which a RegistryHandle keeps for a hive
    // root; every key in the process shares it.
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// Windows compares key names unit by unit in upper case, so "_" sorts after the letters.
int compareNames(const QString &a, const QString &b)
{
    // Compares upper-cased UTF-16 units and then lengths: "ab" sorts before "a_" since 'B' (0x42)
    // is below '_' (0x5F), and a prefix sorts before a longer name.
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
    // The binary search holds because addSubKey() only inserts at this position, which keeps
    // m_subKeys sorted by compareNames().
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
    // An empty path gives this key itself.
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
    // Inserting at the lower bound keeps the order; an existing name, in any case, is returned
    // with its original case.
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

size_t RegistryKey::positionOf(quint64 number) const
{
    // Exact because creation numbers are unique and stay ascending through compaction; gone places
    // keep their numbers until they are compacted.
    return size_t(std::lower_bound(m_valueNumbers.begin(), m_valueNumbers.end(), number) - m_valueNumbers.begin());
}

void RegistryKey::compactValues() const
{
    if (m_goneValues == 0)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (m_valueGone[i])
            continue;
        if (kept != i) {
            // Kept values move forward in their order, so creation numbers stay ascending.
            m_values[kept] = std::move(m_values[i]);
            m_valueNumbers[kept] = m_valueNumbers[i];
        }
        ++kept;
    }
    m_values.resize(kept);
    m_valueNumbers.resize(kept);
    m_valueGone.assign(kept, false);
    m_goneValues = 0;
}

const std::vector<RegistryValue> &RegistryKey::values() const
{
    compactValues();
    return m_values;
}

const RegistryValue *RegistryKey::value(const QString &name) const
{
    const auto it = m_valueIndex.constFind(WindowsNameKey{name});
    // Removed values leave the index, so any number found here names a live place.
    return it == m_valueIndex.constEnd() ? nullptr : &m_values[positionOf(it.value())];
}

void RegistryKey::setValue(const QString &name, DWORD type, const QByteArray &data)
{
    const auto it = m_valueIndex.constFind(WindowsNameKey{name});
    if (it != m_valueIndex.constEnd()) {
        // Only type and data change; the place and the name's original case stay.
        RegistryValue &value = m_values[positionOf(it.value())];
        value.type = type;
        value.data = data;
        return;
    }
    m_valueIndex.insert(WindowsNameKey{name}, m_nextValueNumber);
    m_valueNumbers.push_back(m_nextValueNumber++);
    m_valueGone.push_back(false);
    m_values.push_back(RegistryValue{name, type, data});
}

bool RegistryKey::removeValue(const QString &name)
{
    const auto it = m_valueIndex.find(WindowsNameKey{name});
    if (it == m_valueIndex.end())
        return false;
    const size_t position = positionOf(it.value());
    // Emptying the slot frees its data at once; the place itself goes at the next compaction.
    m_values[position] = RegistryValue();
    m_valueGone[position] = true;
    ++m_goneValues;
    m_valueIndex.erase(it);
    return true;
}

void RegistryKey::adoptIdentities(const RegistryKey &previous)
{
    // Takes the old key's id, then matches subkeys by name; subkeys new to this tree keep fresh
    // ids, and old ones missing here are dropped.
    m_id = previous.m_id;
    for (const auto &key : m_subKeys) {
        if (const RegistryKey *old = previous.subKey(key->m_name))
            key->adoptIdentities(*old);
    }
}

} // namespace Platform
