// The update session of the Windows Update Agent stand-in (wuapi.h): a searcher over the
// installed updates that machine.json lists.
#include "platform/wuapi.h"

#include "platform/com/comobject.h"
#include "platform/comstring.h"
#include "platform/machinefacts.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>

namespace {

using Platform::ComObject;
using Platform::clearOut;
using Platform::queryNew;

// The failure machine.json's "wuaFaults" sets for a step; S_OK when none.
HRESULT injectedFault(const char *step)
{
    // Each step name passed here ("search", "createSearcher", "createSession") is looked up under
    // machine.json's "wuaFaults" key, so a step can be made to fail without touching this code.
    return Platform::MachineFacts::faultResult(QStringLiteral("wuaFaults"), step);
}

// A single update that carries only a title, copied in at construction and never changed
// afterwards.
class Update final : public ComObject<IUpdate>
{
public:
    explicit Update(const QString &title)
        : m_title(title)
    {
    }

    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object, {{IID_IUpdate, static_cast<IUpdate *>(this)}});
    }

    HRESULT get_Title(BSTR *retval) override
    {
        // A null out pointer is rejected before anything is written, and a null result from
        // allocString is reported as E_OUTOFMEMORY rather than as an empty title.
        if (!retval)
            return E_POINTER;
        *retval = Platform::allocString(m_title);
        return *retval ? S_OK : E_OUTOFMEMORY;
    }

private:
    const QString m_title;
};

class UpdateCollection final : public ComObject<IUpdateCollection>
{
public:
    explicit UpdateCollection(const QStringList &titles)
        : m_titles(titles)
    {
    }

    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object, {{IID_IUpdateCollection, static_cast<IUpdateCollection *>(this)}});
    }

    HRESULT get_Count(LONG *retval) override
    {
        if (!retval)
            return E_POINTER;
        *retval = LONG(m_titles.size());
        return S_OK;
    }

    HRESULT get_Item(LONG index, IUpdate **retval) override
    {
        // Any failure from clearOut is returned before the index is looked at.
        if (const HRESULT refused = clearOut(retval))
            return refused;
        // Valid indexes run from 0 to Count-1: with three titles, both -1 and 3 give E_INVALIDARG.
        // Each call builds a new Update, so two calls for the same index return distinct objects
        // with equal titles.
        if (index < 0 || index >= LONG(m_titles.size()))
            return E_INVALIDARG;
        *retval = new Update(m_titles.at(int(index)));
        return S_OK;
    }

private:
    const QStringList m_titles;
};

class SearchResult final : public ComObject<ISearchResult>
{
public:
    explicit SearchResult(const QStringList &titles)
        : m_titles(titles)
    {
    }

    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object, {{IID_ISearchResult, static_cast<ISearchResult *>(this)}});
    }

    HRESULT get_Updates(IUpdateCollection **retval) override
    {
        if (const HRESULT refused = clearOut(retval))
            return refused;
        *retval = new UpdateCollection(m_titles);
        return S_OK;
    }

private:
    const QStringList m_titles;
};

class UpdateSearcher final : public ComObject<IUpdateSearcher>
{
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object, {{IID_IUpdateSearcher, static_cast<IUpdateSearcher *>(this)}});
    }

    // Both switches are accepted and ignored; neither changes what Search returns.
    HRESULT put_Online(VARIANT_BOOL) override { return S_OK; }
    HRESULT put_IncludePotentiallySupersededUpdates(VARIANT_BOOL) override { return S_OK; }

    HRESULT Search(BSTR criteria, ISearchResult **retval) override
    {
        // The checks run in this order: the out pointer, then null criteria, then parsing, then
        // the "search" fault. A malformed query therefore reports WU_E_INVALID_CRITERIA even when
        // a search fault is configured.
        if (const HRESULT refused = clearOut(retval))
            return refused;
        if (!criteria)
            return E_INVALIDARG;
        bool installed = false;
        if (!parse(Platform::stringText(criteria), installed))
            return WU_E_INVALID_CRITERIA;
        if (const HRESULT fault = injectedFault("search"))
            return fault;

        QStringList titles;
        // Only IsInstalled=1 lists anything; IsInstalled=0 yields an empty but successful result.
        if (installed) {
            const QJsonArray listed =
                Platform::MachineFacts::value(QStringLiteral("installedUpdates")).toArray();
            for (const QJsonValue &title : listed) {
                // Entries of installedUpdates that are not strings are skipped.
                if (title.isString())
                    titles.append(title.toString());
            }
        }
        *retval = new SearchResult(titles);
        return S_OK;
    }

private:
    // "IsInstalled=0|1", optionally with "Type='Software'", joined by AND (any case).
    static bool parse(const QString &criteria, bool &installed)
    {
        static const QRegularExpression installedTerm(QStringLiteral("^IsInstalled\\s*=\\s*([01])$"),
                                                      QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression typeTerm(QStringLiteral("^Type\\s*=\\s*'Software'$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression conjunction(QStringLiteral("\\s+AND\\s+"),
                                                    QRegularExpression::CaseInsensitiveOption);
        bool sawInstalled = false;
        // The text is split on AND with whitespace on both sides, ignoring case. For example,
        // "IsInstalled = 1 and Type='Software'" gives two terms, and each term must match one of
        // the two patterns.
        for (const QString &term : criteria.trimmed().split(conjunction)) {
            const QRegularExpressionMatch match = installedTerm.match(term.trimmed());
            // Only the first IsInstalled term counts. A second one falls through to the Type check
            // and fails, so "IsInstalled=1 AND IsInstalled=0" is rejected, while Type terms may
            // repeat.
            if (match.hasMatch() && !sawInstalled) {
                sawInstalled = true;
                installed = match.captured(1) == QLatin1String("1");
            } else if (!typeTerm.match(term.trimmed()).hasMatch()) {
                return false;
            }
        }
        // The IsInstalled term is required: criteria made only of Type terms are refused, and so
        // is an empty string, whose single empty term matches neither pattern.
        return sawInstalled;
    }
};

class UpdateSession final : public ComObject<IUpdateSession>
{
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object, {{IID_IUpdateSession, static_cast<IUpdateSession *>(this)}});
    }

    HRESULT CreateUpdateSearcher(IUpdateSearcher **retval) override
    {
        if (const HRESULT refused = clearOut(retval))
            return refused;
        // The "createSearcher" fault is checked only after the out pointer passes. The searcher
        // keeps no state, so every searcher made here behaves the same.
        if (const HRESULT fault = injectedFault("createSearcher"))
            return fault;
        *retval = new UpdateSearcher;
        return S_OK;
    }
};

} // namespace

namespace Platform {

HRESULT createUpdateSession(REFIID iid, void **object)
{
    if (const HRESULT refused = clearOut(object))
        return refused;
    // The "createSession" fault is checked before any object is made. queryNew then receives the
    // new session together with the caller's requested interface id.
    if (const HRESULT fault = injectedFault("createSession"))
        return fault;
    return queryNew(new UpdateSession, iid, object);
}

} // namespace Platform
