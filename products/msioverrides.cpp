/*
 * Reads simulated installations from the user's preference store. findInstalled escapes the
 * upgrade code with escapeRegex so that the subkey search matches it literally, then reads each
 * product subkey's version into the map.
 */
#include "products/msioverrides.h"

#include "common/preferences.h"

#include <boost/regex.hpp>

#include <vector>

namespace {

const wchar_t OverridesKey[] = L"Software/Quorvane/Corrimand/MSIOverrides";
// HKEY_CURRENT_USER.
constexpr int UserScope = 4;

} // namespace

QString MsiOverrides::escapeRegex(const QString &text)
{
    static const QString special = QStringLiteral("{}^.$|()[]*+?/\\");
    QString escaped;
    // Twice the length covers the worst case, where every character is escaped.
    escaped.reserve(text.size() * 2);
    for (const QChar character : text) {
        if (special.contains(character))
            escaped += QLatin1Char('\\');
        escaped += character;
    }
    return escaped;
}

bool MsiOverrides::findInstalled(const QString &upgradeCode, InstalledVersionMap &found)
{
    const Preference::PreferencePtr store = Preference::GetPreference(UserScope);
    if (!store)
        return false;

    std::vector<std::wstring> upgradeKeys;
    try {
        store->FindSubKeys(OverridesKey, upgradeKeys, escapeRegex(upgradeCode).toStdWString());
    } catch (const boost::regex_error &) {
        return false;
    }
    if (upgradeKeys.empty())
        return false;

    // Only the first matching subkey is read.
    const std::wstring upgradeKey = std::wstring(OverridesKey) + L"/" + upgradeKeys.front();
    std::vector<std::wstring> productCodes;
    store->GetSubKeys(upgradeKey, productCodes);
    for (const std::wstring &productCode : productCodes) {
        std::wstring version;
        if (!store->GetString(upgradeKey + L"/" + productCode, std::wstring(), version, std::wstring()))
            continue;
        // Product subkeys without a readable default value were skipped above; two products with
        // one version leave the one read last, since QMap::insert replaces.
        found.insert(zeltolib::utils::CVersion(version), QString::fromStdWString(productCode));
    }
    return true;
}
