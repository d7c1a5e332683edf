// The preference store interface: typed values under key paths whose parts are
// separated by "/", with operations that read, write, list and delete them.
#pragma once

#include "common/ilockable.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Preference {

class PropertyContainer;
class ScopedLock;

namespace detail {

class IPreference : public ILockable
{
public:
    ~IPreference() override;

    // Brings the store up to date from its backing medium.
    virtual bool Load() = 0;
    // Writes pending changes to the backing medium.
    virtual bool Save() = 0;

    // Replaces the numbered subkeys of the key that hold a "key" value by the
    // container's pairs ("0", "1", ... each with "key" and "value").
    virtual bool SaveProperties(const std::wstring &key, const PropertyContainer &properties);
    // Stores the decimal text of the number.
    virtual bool SetInt(const std::wstring &key, const std::wstring &name, int value);
    virtual bool SetString(const std::wstring &key, const std::wstring &name,
                           const std::wstring &value) = 0;
    // Fills the container from the subkeys written by SaveProperties.
    virtual bool LoadProperties(const std::wstring &key, PropertyContainer &properties);
    // Reads the value as text and converts it; a text that is not a number throws
    // boost::bad_lexical_cast. When the value is missing, value receives defaultValue.
    virtual bool GetInt(const std::wstring &key, const std::wstring &name, int &value,
                        int defaultValue);
    // On failure value receives defaultValue.
    virtual bool GetString(const std::wstring &key, const std::wstring &name, std::wstring &value,
                           const std::wstring &defaultValue) = 0;
    virtual bool DeleteValue(const std::wstring &key, const std::wstring &name) = 0;
    // Removes the key with everything under it.
    virtual bool DeleteKeyTree(const std::wstring &key) = 0;
    // Removes the key only when it has no subkeys.
    virtual bool DeleteEmptyKey(const std::wstring &key);
    // The subkeys whose whole name matches the regular expression (Perl syntax), in
    // listing order. An invalid pattern throws boost::regex_error.
    virtual void FindSubKeys(const std::wstring &key, std::vector<std::wstring> &names,
                             const std::wstring &pattern);
    virtual void GetSubKeys(const std::wstring &key, std::vector<std::wstring> &names) = 0;
    // As FindSubKeys, over the value names.
    virtual void FindValues(const std::wstring &key, std::vector<std::wstring> &names,
                            const std::wstring &pattern);
    virtual void GetValueNames(const std::wstring &key, std::vector<std::wstring> &names) = 0;
    // Whether a value can be written under the key and read back, found by writing
    // and removing a probe value.
    virtual bool IsWritable(const std::wstring &key);

    // Takes the store's lock with its default parameter until the result is destroyed.
    std::unique_ptr<ScopedLock> CreateLock();
};

} // namespace detail

// A store shared by the callers of one thread, and a function object that makes a new one.
using PreferencePtr = boost::shared_ptr<detail::IPreference>;
using PreferenceFactory = boost::function<PreferencePtr()>;

} // namespace Preference
