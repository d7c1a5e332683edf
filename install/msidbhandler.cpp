/*
 * Opens an installer database and reads, writes and deletes rows of its Property table through SQL
 * views. It traces each operation with Begin and End lines and returns the installer's result
 * code. A database opened here is kept in m_database and also handed to the base class, whose
 * handle() the queries use. close, open and setHandle each drop the previous handle first.
 * Property names are placed into the SQL text between quotes, so a name holding a quote is refused
 * with ERROR_BAD_QUERY_SYNTAX before any statement runs.
 */
#include "install/msidbhandler.h"

#include "install/msitext.h"
#include "platform/msihandle.h"

#include <QString>

using Platform::MsiHandle;

namespace {

// A patch is known by its file name's suffix, not by ".msp" somewhere in a folder name.
bool isPatchPath(const std::wstring &path)
{
    // The check ignores case, so "FIX.MSP" counts as a patch too.
    return QString::fromStdWString(path).endsWith(QLatin1String(".msp"), Qt::CaseInsensitive);
}

// Names go into the statements between single quotes; one inside would end the literal.
bool isQuotableName(const std::wstring &name)
{
    return name.find(L'\'') == std::wstring::npos;
}

std::u16string utf16(const std::wstring &text)
{
    return Platform::toUtf16(text);
}

} // namespace

CMSIDBHandler::CMSIDBHandler(MSIHANDLE handle)
    : CMSIHandler(handle)
{
}

CMSIDBHandler::~CMSIDBHandler()
{
    close();
}

void CMSIDBHandler::close()
{
    // Only a handle this object opened is closed here. A handle given through setHandle is just
    // detached from the base and stays with the caller.
    if (m_database != 0)
        MsiCloseHandle(m_database);
    m_database = 0;
    CMSIHandler::setHandle(0);
}

unsigned int CMSIDBHandler::open(const std::wstring &path, bool readOnly)
{
    close();
    UINT mode = readOnly ? MSIDBOPEN_READONLY : MSIDBOPEN_DIRECT;
    // A patch file adds the patch flag to the mode: a read-only open of "x.msp" uses
    // MSIDBOPEN_READONLY + MSIDBOPEN_PATCHFILE.
    if (isPatchPath(path))
        mode += MSIDBOPEN_PATCHFILE;
    MSIHANDLE database = 0;
    const UINT result = MsiOpenDatabaseW(utf16(path).c_str(), mode, &database);
    // On failure the object stays closed, since close ran first.
    if (result == UINT(ERROR_SUCCESS)) {
        m_database = database;
        CMSIHandler::setHandle(database);
    }
    return result;
}

void CMSIDBHandler::setHandle(MSIHANDLE handle)
{
    close();
    CMSIHandler::setHandle(handle);
}

unsigned CMSIDBHandler::getProperty(const std::wstring &name, MSIHANDLE &record)
{
    static const wchar_t operation[] = L"getProperty";
    traceBegin(operation);
    // record is zeroed first, so a caller sees 0 on every failure path.
    record = 0;
    if (!isQuotableName(name))
        return traceEnd(operation, ERROR_BAD_QUERY_SYNTAX);

    const std::wstring sql = L"SELECT `Property`.`Value` FROM `Property` WHERE `Property`.`Property`='" + name + L"'";
    trace() << L"  Executing: " << sql << std::endl;
    MsiHandle view;
    UINT result = MsiDatabaseOpenViewW(handle(), utf16(sql).c_str(), view.put());
    if (result == UINT(ERROR_SUCCESS)) {
        result = MsiViewExecute(view.get(), 0);
        MsiHandle row;
        if (result == UINT(ERROR_SUCCESS))
            result = MsiViewFetch(view.get(), row.put());
        // The view is closed even when execute or fetch failed, and the close's error counts only
        // when both of them succeeded.
        const UINT closed = MsiViewClose(view.get());
        if (result == UINT(ERROR_SUCCESS))
            result = closed;
        if (result == UINT(ERROR_SUCCESS))
            record = row.release();
    }
    return traceEnd(operation, result);
}

unsigned CMSIDBHandler::getPropertyString(const std::wstring &name, std::wstring &value)
{
    MSIHANDLE fetched = 0;
    const UINT result = getProperty(name, fetched);
    const MsiHandle record(fetched);
    // A property missing from the table makes the fetch return ERROR_NO_MORE_ITEMS, and that
    // returns here with value left untouched.
    if (result != UINT(ERROR_SUCCESS))
        return result;
    // Field 1 is the Value column, the only column the query selects.
    return MsiText::readRecordString(record.get(), 1, value);
}

unsigned CMSIDBHandler::getPropertyInt(const std::wstring &name, int &value)
{
    std::wstring text;
    const UINT result = getPropertyString(name, text);
    if (result == UINT(ERROR_SUCCESS))
        value = MsiText::toInt(text);
    return result;
}

unsigned CMSIDBHandler::setProperty(const std::wstring &name, MSIHANDLE record)
{
    static const wchar_t operation[] = L"setProperty";
    traceBegin(operation);
    if (!isQuotableName(name))
        return traceEnd(operation, ERROR_BAD_QUERY_SYNTAX);
    // The old row goes before the new one is written; a value the table cannot hold would
    // leave the property deleted, so it is refused first.
    if (MsiRecordGetFieldCount(record) == UINT(-1))
        return traceEnd(operation, ERROR_INVALID_HANDLE);
    if (MsiRecordIsNull(record, 1))
        return traceEnd(operation, ERROR_FUNCTION_FAILED);

    // The delete's result is not checked, so only the insert's result is returned.
    deleteProperty(name);
    const std::wstring sql =
        L"INSERT INTO `Property` (`Property`.`Property`, `Property`.`Value`) VALUES ('" + name + L"', ?)";
    trace() << L"  Executing: " << sql << std::endl;
    return traceEnd(operation, runStatement(sql, record));
}

unsigned CMSIDBHandler::setPropertyInt(const std::wstring &name, int value)
{
    // A one-field record is enough, since the insert binds only field 1.
    const MsiHandle record(MsiCreateRecord(1));
    MsiRecordSetInteger(record.get(), 1, value);
    return setProperty(name, record.get());
}

unsigned CMSIDBHandler::setPropertyString(const std::wstring &name, const std::wstring &value)
{
    // An empty value would leave field 1 null, which setProperty refuses, so the property is
    // deleted instead.
    if (value.empty())
        return deleteProperty(name);
    const MsiHandle record(MsiCreateRecord(1));
    MsiRecordSetStringW(record.get(), 1, utf16(value).c_str());
    return setProperty(name, record.get());
}

unsigned CMSIDBHandler::deleteProperty(const std::wstring &name)
{
    static const wchar_t operation[] = L"deleteProperty";
    traceBegin(operation);
    if (!isQuotableName(name))
        return traceEnd(operation, ERROR_BAD_QUERY_SYNTAX);
    const std::wstring sql = L"DELETE FROM `Property` WHERE `Property`.`Property`='" + name + L"'";
    trace() << L"  Executing: " << sql << std::endl;
    return traceEnd(operation, runStatement(sql, 0));
}

unsigned CMSIDBHandler::runSQL(const std::wstring &sql, MSIView &view)
{
    static const wchar_t operation[] = L"runSQL";
    traceBegin(operation);
    trace() << L"  Executing: " << sql << std::endl;
    MsiHandle statement;
    UINT result = MsiDatabaseOpenViewW(handle(), utf16(sql).c_str(), statement.put());
    if (result == UINT(ERROR_SUCCESS))
        result = MsiViewExecute(statement.get(), 0);
    if (result == UINT(ERROR_SUCCESS))
        result = view.fetchAll(statement.get());
    // logLastError runs for a failure at any of the three steps.
    if (result != UINT(ERROR_SUCCESS))
        logLastError();
    return traceEnd(operation, result);
}

unsigned CMSIDBHandler::runStatement(const std::wstring &sql, MSIHANDLE parameters)
{
    MsiHandle view;
    UINT result = MsiDatabaseOpenViewW(handle(), utf16(sql).c_str(), view.put());
    if (result != UINT(ERROR_SUCCESS))
        return result;
    result = MsiViewExecute(view.get(), parameters);
    const UINT closed = MsiViewClose(view.get());
    // An execute error wins over a close error. When execute succeeds, the close's result is
    // returned.
    return result != UINT(ERROR_SUCCESS) ? result : closed;
}

void CMSIDBHandler::traceBegin(const wchar_t *operation)
{
    trace() << L"MSIHandler::" << operation << L" - Begin" << std::endl;
}

unsigned CMSIDBHandler::traceEnd(const wchar_t *operation, unsigned result)
{
    trace() << L"MSIHandler::" << operation << L" - End, exit code " << result << std::endl;
    // result is returned unchanged, so callers can pass their return value through this call.
    return result;
}
