/*
 * Answers WMI requests from machine.json. A locator connects only to root\cimv2 and hands out a
 * services object. The services object's ExecQuery parses a WQL query, checks its class and
 * properties against a fixed catalogue of two classes, and copies the matching rows from that
 * class's machine.json array. A forward-only enumerator wraps each row in a class object as Next
 * is called, and Get on that object converts the stored values to VARIANTs. Queries need enough
 * COM security: the services object uses its own blanket once one is set, and otherwise the
 * process levels read through processComSecurity. The connect, query and next calls can each be
 * made to fail through machine.json's "wmiFaults".
 */
#include "platform/winwmi.h"

#include "platform/com/comobject.h"
#include "platform/comstring.h"
#include "platform/machinefacts.h"
#include "platform/com/wqlquery.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QPair>
#include <QVector>

#include <cmath>
#include <limits>

namespace Platform {

namespace {

struct PropertyDefinition
{
    const char *name;
    CIMTYPE type;
};

// The classes the stand-in answers, with the properties Windows defines for them and
// the machine.json key that holds their instances.
struct ClassDefinition
{
    const char *name;
    const char *factsKey;
    QVector<PropertyDefinition> properties;

    // Lookup ignores case. The returned pointer points into the static catalogue, so it stays
    // valid and serves as the property's identity inside WbemObject.
    const PropertyDefinition *find(const QString &property) const
    {
        for (const PropertyDefinition &definition : properties) {
            if (property.compare(QLatin1String(definition.name), Qt::CaseInsensitive) == 0)
                return &definition;
        }
        return nullptr;
    }
};

const QVector<ClassDefinition> &knownClasses()
{
    // Built once on first use. factsKey names the machine.json array that holds a class's rows;
    // for example, Win32_Service rows come from "services".
    static const QVector<ClassDefinition> classes = {
        {"Win32_Service",
         "services",
         {{"AcceptPause", CIM_BOOLEAN},
          {"AcceptStop", CIM_BOOLEAN},
          {"Caption", CIM_STRING},
          {"CheckPoint", CIM_UINT32},
          {"CreationClassName", CIM_STRING},
          {"DelayedAutoStart", CIM_BOOLEAN},
          {"Description", CIM_STRING},
          {"DesktopInteract", CIM_BOOLEAN},
          {"DisplayName", CIM_STRING},
          {"ErrorControl", CIM_STRING},
          {"ExitCode", CIM_UINT32},
          {"InstallDate", CIM_DATETIME},
          {"Name", CIM_STRING},
          {"PathName", CIM_STRING},
          {"ProcessId", CIM_UINT32},
          {"ServiceSpecificExitCode", CIM_UINT32},
          {"ServiceType", CIM_STRING},
          {"Started", CIM_BOOLEAN},
          {"StartMode", CIM_STRING},
          {"StartName", CIM_STRING},
          {"State", CIM_STRING},
          {"Status", CIM_STRING},
          {"SystemCreationClassName", CIM_STRING},
          {"SystemName", CIM_STRING},
          {"TagId", CIM_UINT32},
          {"WaitHint", CIM_UINT32}}},
        {"Win32_QuickFixEngineering",
         "hotfixes",
         {{"Caption", CIM_STRING},
          {"CSName", CIM_STRING},
          {"Description", CIM_STRING},
          {"FixComments", CIM_STRING},
          {"HotFixID", CIM_STRING},
          {"InstallDate", CIM_DATETIME},
          {"InstalledBy", CIM_STRING},
          {"InstalledOn", CIM_STRING},
          {"Name", CIM_STRING},
          {"ServicePackInEffect", CIM_STRING},
          {"Status", CIM_STRING}}},
    };
    return classes;
}

// Class names match without regard to case, and a null result makes ExecQuery answer
// WBEM_E_INVALID_CLASS.
const ClassDefinition *findClass(const QString &name)
{
    for (const ClassDefinition &definition : knownClasses()) {
        if (name.compare(QLatin1String(definition.name), Qt::CaseInsensitive) == 0)
            return &definition;
    }
    return nullptr;
}

// The failure machine.json's "wmiFaults" sets for a call; S_OK when none.
HRESULT injectedFault(const char *call)
{
    return MachineFacts::faultResult(QStringLiteral("wmiFaults"), call);
}

// A machine.json value as WMI hands it out: texts as VT_BSTR, whole numbers that fit
// as VT_I4, other numbers as VT_R8, truth values as VT_BOOL, anything else VT_NULL.
void toVariant(const QJsonValue &value, VARIANT *variant)
{
    // VariantInit overwrites the old contents without freeing them, so a variant that still holds
    // a BSTR must be cleared by the caller before it is passed in.
    VariantInit(variant);
    if (value.isString()) {
        variant->vt = VT_BSTR;
        variant->bstrVal = allocString(value.toString());
    } else if (value.isBool()) {
        variant->vt = VT_BOOL;
        variant->boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers within LONG's range become VT_I4 and all other numbers become VT_R8: 42.0
        // gives VT_I4 42, while 42.5 stays VT_R8.
        if (number == std::floor(number) && number >= std::numeric_limits<LONG>::min()
            && number <= std::numeric_limits<LONG>::max()) {
            variant->vt = VT_I4;
            variant->lVal = LONG(number);
        } else {
            variant->vt = VT_R8;
            variant->dblVal = number;
        }
    } else {
        // Null, arrays, objects and absent values all end up here.
        variant->vt = VT_NULL;
    }
}

// One instance: the selected properties of one machine.json row.
class WbemObject final : public ComObject<IWbemClassObject>
{
public:
    WbemObject(const ClassDefinition &definition, const QJsonObject &row,
               const QStringList &selected)
        : m_class(definition)
    {
        // Row keys that name no property of the class are dropped. When a selection is given, only
        // keys in it are kept, and an empty selection keeps every known property. Each kept value
        // is paired with its definition pointer, so Get can match it without comparing names
        // again.
        for (auto it = row.begin(); it != row.end(); ++it) {
            const PropertyDefinition *property = definition.find(it.key());
            if (!property)
                continue;
            if (!selected.isEmpty() && !selected.contains(it.key(), Qt::CaseInsensitive))
                continue;
            m_values.append({property, it.value()});
        }
    }

    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object,
                           {{IID_IWbemClassObject, static_cast<IWbemClassObject *>(this)}});
    }

    HRESULT Get(LPCWSTR name, LONG flags, VARIANT *value, CIMTYPE *type, LONG *flavor) override
    {
        // Only flags of 0 are accepted, and each of value, type and flavor may be null to skip
        // that output.
        if (!name || flags != 0)
            return WBEM_E_INVALID_PARAMETER;
        const QString property = toQString(name);
        // __CLASS is answered from the class definition, whatever was selected.
        if (property.compare(QLatin1String("__CLASS"), Qt::CaseInsensitive) == 0) {
            if (value)
                toVariant(QJsonValue(QLatin1String(m_class.name)), value);
            if (type)
                *type = CIM_STRING;
            if (flavor)
                *flavor = 0;
            return WBEM_S_NO_ERROR;
        }
        const PropertyDefinition *definition = m_class.find(property);
        // A name outside the class gives WBEM_E_NOT_FOUND. A known property that was unselected or
        // missing from the row instead succeeds with VT_NULL.
        if (!definition)
            return WBEM_E_NOT_FOUND;
        if (value) {
            QJsonValue found(QJsonValue::Null);
            // A row that holds one property under two casings stores both, and the later one in
            // the row's key order wins.
            for (const auto &entry : m_values) {
                if (entry.first == definition)
                    found = entry.second;
            }
            toVariant(found, value);
        }
        if (type)
            *type = definition->type;
        if (flavor)
            *flavor = 0;
        return WBEM_S_NO_ERROR;
    }

private:
    const ClassDefinition &m_class;
    QVector<QPair<const PropertyDefinition *, QJsonValue>> m_values;
};

// The result of a query, handed out forward only.
class WbemObjectEnumerator final : public ComObject<IEnumWbemClassObject>
{
public:
    WbemObjectEnumerator(const ClassDefinition &definition, const QVector<QJsonObject> &rows,
                         const QStringList &selected)
        : m_class(definition)
        , m_rows(rows)
        , m_selected(selected)
    {
    }

    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object,
                           {{IID_IEnumWbemClassObject, static_cast<IEnumWbemClassObject *>(this)}});
    }

    HRESULT Next(LONG timeout, ULONG count, IWbemClassObject **objects, ULONG *returned) override
    {
        // A negative timeout other than WBEM_INFINITE is refused; any other timeout does not
        // affect the result.
        if (!objects || !returned || count == 0 || (timeout < 0 && timeout != WBEM_INFINITE))
            return WBEM_E_INVALID_PARAMETER;
        *returned = 0;
        if (const HRESULT fault = injectedFault("next"))
            return fault;
        // With three rows and a count of 2, the first call gives two objects and WBEM_S_NO_ERROR,
        // the second gives one and WBEM_S_FALSE, and every later call gives none and WBEM_S_FALSE.
        // Each object is newly made.
        while (*returned < count && m_next < m_rows.size()) {
            objects[*returned] = new WbemObject(m_class, m_rows.at(m_next++), m_selected);
            ++*returned;
        }
        return *returned == count ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
    }

private:
    // Refers into the static catalogue, so it outlives the enumerator.
    const ClassDefinition &m_class;
    const QVector<QJsonObject> m_rows;
    const QStringList m_selected;
    // Index of the next row to hand out. It only moves forward, so the enumerator cannot be
    // rewound.
    int m_next = 0;
};

// root\CIMV2, reached through a proxy: the security of its calls is the process's
// until a blanket is set on it.
class WbemServices final : public ComObject<IWbemServices, IClientSecurity>
{
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object,
                           {{IID_IWbemServices, static_cast<IWbemServices *>(this)},
                            {IID_IClientSecurity, static_cast<IClientSecurity *>(this)}});
    }

    HRESULT SetBlanket(IUnknown *proxy, DWORD, DWORD, OLECHAR *, DWORD authenticationLevel,
                       DWORD impersonationLevel, RPC_AUTH_IDENTITY_HANDLE, DWORD) override
    {
        // The proxy must be this object, reached through either interface. CoSetProxyBlanket
        // passes its original proxy, so calling it with the IWbemServices pointer satisfies this
        // check.
        if (proxy != static_cast<IUnknown *>(static_cast<IWbemServices *>(this))
            && proxy != static_cast<IUnknown *>(static_cast<IClientSecurity *>(this)))
            return E_INVALIDARG;
        if (authenticationLevel > RPC_C_AUTHN_LEVEL_PKT_PRIVACY
            || impersonationLevel > RPC_C_IMP_LEVEL_DELEGATE)
            return E_INVALIDARG;
        const ComSecurityLevels current = security();
        // DEFAULT keeps the level currently in effect: the earlier blanket if there is one, else
        // the process levels. A second blanket with DEFAULT therefore keeps the first blanket's
        // level.
        m_blanket.authenticationLevel = authenticationLevel == RPC_C_AUTHN_LEVEL_DEFAULT
                                            ? current.authenticationLevel
                                            : authenticationLevel;
        m_blanket.impersonationLevel = impersonationLevel == RPC_C_IMP_LEVEL_DEFAULT
                                           ? current.impersonationLevel
                                           : impersonationLevel;
        m_hasBlanket = true;
        return S_OK;
    }

    HRESULT ExecQuery(const BSTR language, const BSTR query, LONG flags, IWbemContext *,
                      IEnumWbemClassObject **enumerator) override
    {
        if (!enumerator)
            return WBEM_E_INVALID_PARAMETER;
        *enumerator = nullptr;
        if (!language || !query
            || (flags & ~(WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_FORWARD_ONLY)))
            return WBEM_E_INVALID_PARAMETER;
        // The query fault and the security check both run before the language or the query text is
        // examined, so either one wins over a malformed query.
        if (const HRESULT fault = injectedFault("query"))
            return fault;

        const ComSecurityLevels levels = security();
        // With the process defaults (IDENTIFY impersonation) every query is denied. A blanket of
        // CONNECT authentication with IMPERSONATE impersonation passes.
        if (levels.impersonationLevel < RPC_C_IMP_LEVEL_IMPERSONATE
            || levels.authenticationLevel == RPC_C_AUTHN_LEVEL_NONE)
            return WBEM_E_ACCESS_DENIED;

        if (toQString(language).compare(QLatin1String("WQL"), Qt::CaseInsensitive) != 0)
            return WBEM_E_INVALID_QUERY_TYPE;
        WqlQuery wql;
        if (!wql.parse(toQString(query)))
            return WBEM_E_INVALID_QUERY;
        const ClassDefinition *definition = findClass(wql.className());
        if (!definition)
            return WBEM_E_INVALID_CLASS;
        // Every selected property, and the condition property, must belong to the class; otherwise
        // the whole query gives WBEM_E_INVALID_QUERY.
        for (const QString &property : wql.properties()) {
            if (!definition->find(property))
                return WBEM_E_INVALID_QUERY;
        }
        if (wql.hasCondition() && !definition->find(wql.conditionProperty()))
            return WBEM_E_INVALID_QUERY;

        QVector<QJsonObject> rows;
        const QJsonArray instances =
            MachineFacts::value(QLatin1String(definition->factsKey)).toArray();
        // Entries that are not objects are skipped. The matching rows are copied into the
        // enumerator now, so its contents are settled at query time.
        for (const QJsonValue &instance : instances) {
            if (!instance.isObject())
                continue;
            const QJsonObject row = instance.toObject();
            if (wql.hasCondition() && !matches(row, wql))
                continue;
            rows.append(row);
        }
        *enumerator = new WbemObjectEnumerator(*definition, rows, wql.properties());
        return WBEM_S_NO_ERROR;
    }

private:
    ComSecurityLevels security() const
    {
        // Reading the process levels here also settles them for the process.
        return m_hasBlanket ? m_blanket : processComSecurity();
    }

    static bool matches(const QJsonObject &row, const WqlQuery &wql)
    {
        // The first key, in the row's order, that matches the condition property regardless of
        // case decides the outcome. Only a string value equal to the condition text, ignoring
        // case, matches. A numeric value such as ProcessId never matches, and a row without the
        // property is left out.
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (it.key().compare(wql.conditionProperty(), Qt::CaseInsensitive) == 0)
                return it.value().isString()
                       && it.value().toString().compare(wql.conditionValue(), Qt::CaseInsensitive)
                              == 0;
        }
        return false;
    }

    bool m_hasBlanket = false;
    ComSecurityLevels m_blanket{};
};

class WbemLocator final : public ComObject<IWbemLocator>
{
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object,
                           {{IID_IWbemLocator, static_cast<IWbemLocator *>(this)}});
    }

    HRESULT ConnectServer(const BSTR networkResource, const BSTR, const BSTR, const BSTR, LONG,
                          const BSTR, IWbemContext *, IWbemServices **services) override
    {
        if (!services)
            return WBEM_E_INVALID_PARAMETER;
        *services = nullptr;
        if (!networkResource)
            return WBEM_E_INVALID_PARAMETER;
        if (const HRESULT fault = injectedFault("connect"))
            return fault;

        QString name = toQString(networkResource);
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (name.startsWith(QLatin1String("\\\\.\\")))
            name.remove(0, 4);
        if (name.compare(QLatin1String("root\\cimv2"), Qt::CaseInsensitive) != 0)
            return WBEM_E_INVALID_NAMESPACE;

        // The services object is a proxy: making it fixes the process's COM security.
        processComSecurity();
        *services = new WbemServices;
        return WBEM_S_NO_ERROR;
    }
};

} // namespace

HRESULT createWbemLocator(REFIID iid, void **object)
{
    if (const HRESULT refused = clearOut(object))
        return refused;
    // Making the locator checks no fault; its first fault check is in ConnectServer.
    return queryNew(new WbemLocator, iid, object);
}

} // namespace Platform
