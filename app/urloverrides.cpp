/*
 * Reads URL rewrite rules, as pairs of regular expression and replacement, from the subkeys of
 * preference store 4. apply() rewrites an address with them in list order, working on its fully
 * encoded text.
 */
#include "app/urloverrides.h"

#include "common/logtext.h"
#include "common/preferences.h"

#include <QDebug>
#include <QUrl>

#include <string>
#include <vector>

namespace {

const std::wstring OverridesKey = L"Software/Quorvane/Corrimand/Overrides";

} // namespace

QList<UrlOverrides::Rule> UrlOverrides::read()
{
    QList<Rule> rules;
    const Preference::PreferencePtr store = Preference::GetPreference(4);
    // Without a store there are no rules.
    if (!store)
        return rules;
    std::vector<std::wstring> subKeys;
    store->GetSubKeys(OverridesKey, subKeys);
    if (!subKeys.empty())
        qDebug() << "***** The wrapper has found the following URL override registry keys:";
    for (const std::wstring &subKey : subKeys) {
        const std::wstring path = OverridesKey + L"/" + subKey;
        std::wstring key;
        std::wstring value;
        // Both values must be read; if either is missing, the subkey is skipped rather than added
        // as a rule with an empty side.
        if (!store->GetString(path, L"Key", key, std::wstring())
            || !store->GetString(path, L"Value", value, std::wstring()))
            continue;
        const QString pattern = QString::fromStdWString(key);
        const QString replacement = QString::fromStdWString(value);
        rules.append(qMakePair(QRegExp(pattern, Qt::CaseInsensitive, QRegExp::RegExp), replacement));
        // Registry texts: a replacement address may carry a password, and any of them line breaks.
        qDebug().noquote() << "*****" << LogText::address(pattern) << "-->" << LogText::address(replacement);
    }
    return rules;
}

void UrlOverrides::apply(const QList<Rule> &rules, QUrl &url)
{
    // Rules match the fully encoded form, so patterns must be written for percent-encoded text.
    QString text = url.toString(QUrl::FullyEncoded);
    for (const Rule &rule : rules) {
        if (text.indexOf(rule.first, 0) == -1)
            continue;
        text.replace(rule.first, rule.second);
        // The URL is set after each matching replacement, but later rules keep working on the
        // text, not on the reparsed URL.
        url.setUrl(text, QUrl::TolerantMode);
    }
}
