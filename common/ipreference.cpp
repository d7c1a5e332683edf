/*
 * Builds the shared IPreference operations from the store's primitives: GetString, SetString,
 * GetSubKeys, GetValueNames, DeleteValue, DeleteKeyTree, Load and Save. A property container is
 * kept as numbered subkeys that each hold a "key" and a "value" value, and SaveProperties and
 * LoadProperties share that layout. The writing methods take the lock through CreateLock for their
 * whole scope and return false when IsLocked reports no lock. IsWritable writes a timestamped
 * probe, then saves, reloads and compares it.
 */
#include "common/ipreference.h"

#include "common/propertycontainer.h"
#include "common/scopedlock.h"

#include <boost/lexical_cast.hpp>
#include <boost/regex.hpp>

#include <ctime>

namespace Preference {
namespace detail {

namespace {

const std::wstring PropertyNameValue = L"key";
const std::wstring PropertyValueValue = L"value";
const std::wstring ProbeValueName = L"__quorvex_permission_test";
const std::wstring ProbeTextPrefix = L"__test_value_";

// Key parts are joined with "/": key "prefs/list" and subkey "0" give "prefs/list/0".
std::wstring subKeyPath(const std::wstring &key, const std::wstring &subKey)
{
    return key + L"/" + subKey;
}

void keepWholeMatches(const std::vector<std::wstring> &candidates, std::vector<std::wstring> &names,
                      const std::wstring &pattern)
{
    // regex_match must match the whole candidate, so pattern "a.*" keeps "abc" but not "xabc". An
    // invalid pattern throws here, before any name is added.
    const boost::wregex expression(pattern);
    for (const std::wstring &candidate : candidates) {
        if (boost::regex_match(candidate, expression))
            names.push_back(candidate);
    }
}

} // namespace

IPreference::~IPreference() = default;

bool IPreference::SaveProperties(const std::wstring &key, const PropertyContainer &properties)
{
    const std::unique_ptr<ScopedLock> lock = CreateLock();
    if (!IsLocked())
        return false;

    // Only subkeys that look like saved pairs are removed; others belong to someone else.
    std::vector<std::wstring> subKeys;
    GetSubKeys(key, subKeys);
    for (const std::wstring &subKey : subKeys) {
        std::wstring name;
        // Any subkey with a "key" value is deleted whole, so the entries of an earlier, longer
        // list do not survive the shorter new one.
        if (GetString(subKeyPath(key, subKey), PropertyNameValue, name, std::wstring()))
            DeleteKeyTree(subKeyPath(key, subKey));
    }

    bool allWritten = true;
    // Entries are numbered from 0 in the container's order. A failed write is remembered, but the
    // remaining pairs are still written.
    int counter = 0;
    for (const auto &property : properties.Properties()) {
        const std::wstring entryKey = subKeyPath(key, boost::lexical_cast<std::wstring>(counter));
        if (!SetString(entryKey, PropertyNameValue, property.first))
            allWritten = false;
        if (!SetString(entryKey, PropertyValueValue, property.second))
            allWritten = false;
        ++counter;
    }
    return allWritten;
}

bool IPreference::SetInt(const std::wstring &key, const std::wstring &name, int value)
{
    return SetString(key, name, boost::lexical_cast<std::wstring>(value));
}

bool IPreference::LoadProperties(const std::wstring &key, PropertyContainer &properties)
{
    // The lock only keeps writers out; a store whose lock cannot be taken is still read.
    const std::unique_ptr<ScopedLock> lock = CreateLock();

    properties.Clear();

    std::vector<std::wstring> subKeys;
    GetSubKeys(key, subKeys);
    for (const std::wstring &subKey : subKeys) {
        std::wstring name;
        // Subkeys without a "key" value are skipped. A missing "value" still adds the name, with
        // the empty default.
        if (!GetString(subKeyPath(key, subKey), PropertyNameValue, name, std::wstring()))
            continue;
        std::wstring value;
        GetString(subKeyPath(key, subKey), PropertyValueValue, value, std::wstring());
        properties.Set(name, value);
    }

    // This runs after the Set calls, so no dirty state they leave outlasts the load.
    properties.ClearDirty();
    return true;
}

bool IPreference::GetInt(const std::wstring &key, const std::wstring &name, int &value,
                         int defaultValue)
{
    std::wstring text;
    if (!GetString(key, name, text, std::wstring())) {
        value = defaultValue;
        return false;
    }
    // The whole text must be an int: "42" gives 42, while "4x" throws bad_lexical_cast to the
    // caller.
    value = boost::lexical_cast<int>(text);
    return true;
}

bool IPreference::DeleteEmptyKey(const std::wstring &key)
{
    std::vector<std::wstring> subKeys;
    GetSubKeys(key, subKeys);
    // Only subkeys block the deletion; values stored directly under the key are removed with it.
    if (!subKeys.empty())
        return false;
    return DeleteKeyTree(key);
}

void IPreference::FindSubKeys(const std::wstring &key, std::vector<std::wstring> &names,
                              const std::wstring &pattern)
{
    names.clear();
    std::vector<std::wstring> subKeys;
    GetSubKeys(key, subKeys);
    keepWholeMatches(subKeys, names, pattern);
}

void IPreference::FindValues(const std::wstring &key, std::vector<std::wstring> &names,
                             const std::wstring &pattern)
{
    names.clear();
    std::vector<std::wstring> valueNames;
    GetValueNames(key, valueNames);
    keepWholeMatches(valueNames, names, pattern);
}

bool IPreference::IsWritable(const std::wstring &key)
{
    const std::unique_ptr<ScopedLock> lock = CreateLock();
    if (!IsLocked())
        return false;

    // At time 12345 the probe text is "__test_value_12345".
    const std::wstring probeText =
        ProbeTextPrefix + boost::lexical_cast<std::wstring>(static_cast<long long>(std::time(nullptr)));

    // A probe left over from an earlier run must go first, or reading it back proves nothing.
    std::wstring found;
    if (GetString(key, ProbeValueName, found, std::wstring())) {
        // Saving and reloading makes the removal take effect on the medium. A stale probe that is
        // still present means values cannot be removed there.
        DeleteValue(key, ProbeValueName);
        Save();
        Load();
        if (GetString(key, ProbeValueName, found, std::wstring()))
            return false;
    }

    if (!SetString(key, ProbeValueName, probeText))
        return false;
    if (!Save()) {
        // The unsaved probe is taken back out of the store's state.
        DeleteValue(key, ProbeValueName);
        return false;
    }
    // Reloading from the medium makes the comparison prove the value was stored there, not just
    // held in memory.
    if (!Load())
        return false;
    if (!GetString(key, ProbeValueName, found, std::wstring()) || found != probeText)
        return false;

    // Only the loaded state loses the probe here; no Save follows.
    DeleteValue(key, ProbeValueName);
    return true;
}

std::unique_ptr<ScopedLock> IPreference::CreateLock()
{
    // The lock always uses DefaultLockParameter and lasts as long as the returned pointer.
    return std::make_unique<ScopedLock>(*this, DefaultLockParameter());
}

} // namespace detail
} // namespace Preference
