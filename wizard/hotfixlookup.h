// Finds out whether a Windows update, or one of the updates that supersede it, is installed:
// through WMI's list of installed hotfixes, or (as a fallback) through the Windows Update
// Agent's list of installed software updates. Used on the requirement-check thread, which
// connects it (ConnectEx) and disconnects it itself.
#pragma once

#include "common/wmiconnection.h"

#include <QStringList>

#include <list>
#include <map>
#include <string>

class CHotfixLookup : public CWmiConnection
{
public:
    CHotfixLookup();

    // Whether kb or, when it is missing, one of supersededBy (the first installed, in list
    // order) is installed; url then receives the support link of the hotfix found.
    bool findHotfix(const std::wstring &kb, const QStringList &supersededBy, std::wstring &url);
    // Whether an installed software update is titled exactly kb; url stays empty.
    bool findViaWua(const std::wstring &kb, std::wstring &url);
    // The support link of a hotfix: its caption, except that the bare root of the support
    // site becomes the root followed by "?kbid=" and the number of the update.
    std::wstring supportUrl(const std::wstring &id, const std::wstring &caption) const;

    // Reads the installed hotfixes once; a failed query is tried again on the next call.
    void loadInstalledHotfixes();
    // Reads the titles of the installed software updates once; a failure leaves none.
    void loadInstalledUpdates();

    const std::map<std::wstring, std::wstring> &hotfixes() const { return m_hotfixes; }
    const std::list<std::wstring> &updateTitles() const { return m_updateTitles; }
    bool areHotfixesLoaded() const { return m_hotfixesLoaded; }
    bool areUpdatesLoaded() const { return m_updatesLoaded; }

private:
    // HotFixID -> Caption.
    std::map<std::wstring, std::wstring> m_hotfixes;
    std::list<std::wstring> m_updateTitles;
    bool m_hotfixesLoaded = false;
    bool m_updatesLoaded = false;
    bool m_rewriteSupportLinks = true;
};
