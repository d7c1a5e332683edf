/*
 * Answers whether a Windows update is installed, using two lists cached on first use. findHotfix
 * loads the WMI hotfix table into m_hotfixes, looks up the update and then its superseding ids,
 * and returns a support link built by supportUrl. findViaWua loads the titles of the installed
 * software updates from the Windows Update Agent and compares them with the id. Each load sets its
 * loaded flag only when it succeeds, so a failed load is tried again on the next lookup.
 */
#include "wizard/hotfixlookup.h"

#include "common/makerhosts.h"
#include "common/wmiquery.h"
#include "platform/comptr.h"
#include "platform/comstring.h"
#include "platform/wuapi.h"

namespace {

// Takes over a BSTR handed out by a call.
std::wstring takeText(BSTR text)
{
    // The text is copied before the BSTR is freed, and it is freed in every case.
    const std::wstring result = Platform::stringText(text).toStdWString();
    SysFreeString(text);
    return result;
}

} // namespace

CHotfixLookup::CHotfixLookup()
    : CWmiConnection(false)
{
}

bool CHotfixLookup::findHotfix(const std::wstring &kb, const QStringList &supersededBy, std::wstring &url)
{
    // Cleared first, so a failed lookup leaves url empty.
    url.clear();
    if (!m_hotfixesLoaded)
        loadInstalledHotfixes();

    auto found = m_hotfixes.find(kb);
    if (found == m_hotfixes.end()) {
        // The first superseding id found, in list order, wins.
        for (const QString &id : supersededBy) {
            found = m_hotfixes.find(id.toStdWString());
            if (found != m_hotfixes.end())
                break;
        }
    }
    if (found == m_hotfixes.end())
        return false;
    // The link belongs to the id actually found, which may be a superseding one.
    url = supportUrl(found->first, found->second);
    return true;
}

bool CHotfixLookup::findViaWua(const std::wstring &kb, std::wstring &url)
{
    url.clear();
    if (!m_updatesLoaded)
        loadInstalledUpdates();
    // The whole title must equal kb, with matching letter case.
    for (const std::wstring &title : m_updateTitles) {
        if (title == kb)
            return true;
    }
    return false;
}

std::wstring CHotfixLookup::supportUrl(const std::wstring &id, const std::wstring &caption) const
{
    const std::wstring root = MakerHosts::windowsSupportSiteRoot().toStdWString();
    // Example: id "KB123" with a caption equal to the bare root gives the root plus "?kbid=123".
    // Any other caption, or rewriting turned off, comes back unchanged.
    if (!m_rewriteSupportLinks || caption != root)
        return caption;
    // Only an upper-case "KB" prefix is stripped; any other id is used whole.
    const std::wstring number = id.compare(0, 2, L"KB") == 0 ? id.substr(2) : id;
    return root + L"?kbid=" + number;
}

void CHotfixLookup::loadInstalledHotfixes()
{
    // Without the connection's locator and services nothing is read, and the flag stays false.
    if (m_hotfixesLoaded || !locator() || !services())
        return;

    const bool queried = WmiQuery::forEachRow(
        services(), QStringLiteral("select Caption, HotFixID from Win32_QuickFixEngineering"),
        [this](IWbemClassObject *object) {
        const std::wstring id = WmiQuery::textProperty(object, u"HotFixID");
        // A row without an id names no update; it must never satisfy a requirement.
        if (id.empty())
            return;
        // When an id repeats, the caption of the later row replaces the earlier one.
        m_hotfixes[id] = WmiQuery::textProperty(object, u"Caption");
    });
    // A query that could not run is tried again on the next lookup.
    if (queried)
        m_hotfixesLoaded = true;
}

void CHotfixLookup::loadInstalledUpdates()
{
    Platform::ComPtr<IUpdateSession> session;
    if (FAILED(CoCreateInstance(CLSID_UpdateSession, nullptr, CLSCTX_INPROC_SERVER, IID_IUpdateSession,
                                session.putVoid())))
        return;
    Platform::ComPtr<IUpdateSearcher> searcher;
    if (FAILED(session->CreateUpdateSearcher(searcher.put())))
        return;
    // Searches only the local records, and includes superseded updates so that they still count as
    // installed.
    if (FAILED(searcher->put_Online(VARIANT_FALSE))
        || FAILED(searcher->put_IncludePotentiallySupersededUpdates(VARIANT_TRUE)))
        return;
    const Platform::ComString criteria(QStringLiteral("IsInstalled=1 AND Type='Software'"));
    Platform::ComPtr<ISearchResult> result;
    if (FAILED(searcher->Search(criteria.get(), result.put())))
        return;
    Platform::ComPtr<IUpdateCollection> updates;
    LONG count = 0;
    if (FAILED(result->get_Updates(updates.put())) || FAILED(updates->get_Count(&count)))
        return;

    // The titles are gathered locally and spliced in only after every item has been read, so a
    // failure midway leaves m_updateTitles unchanged.
    std::list<std::wstring> titles;
    for (LONG index = 0; index < count; ++index) {
        Platform::ComPtr<IUpdate> update;
        BSTR title = nullptr;
        if (FAILED(updates->get_Item(index, update.put())) || FAILED(update->get_Title(&title)))
            return;
        titles.push_back(takeText(title));
    }
    m_updateTitles.splice(m_updateTitles.end(), titles);
    m_updatesLoaded = true;
}
