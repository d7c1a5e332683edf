// libmsi (and GIO through it) comes before any Qt header: Qt's "signals" keyword would
// break GIO's headers.
#include <libmsi.h>

#include "platform/loader/glibguards.h"

#include "platform/msiquery.h"
#include "platform/msidatabasestream.h"

#include "platform/loader/lazylibraries.h"
#include "platform/msidatabase/glibmessagehandler.h"
#include "platform/msidatabase/msihandletable.h"
#include "platform/msidatabase/msilasterror.h"
#include "platform/msidatabase/msirecordobject.h"
#include "platform/windowspath.h"

#include <QFile>
#include <QMutexLocker>
#include <QRecursiveMutex>

#include <memory>

using namespace Platform;

namespace {

// libmsi promises nothing about threads: one lock serialises every call into it.
QRecursiveMutex &libmsiLock()
{
    // Recursive, so a thread that already holds it can lock it again without deadlocking.
    static QRecursiveMutex lock;
    return lock;
}

// The Windows Installer code of a libmsi failure; fallback when libmsi gave no reason.
UINT windowsCode(const GError *error, UINT fallback)
{
    // A null error, or one from a domain other than libmsi's result codes, gives the fallback, as
    // does any libmsi code without a match below.
    if (!error || error->domain != LIBMSI_RESULT_ERROR)
        return fallback;
    switch (error->code) {
    case LIBMSI_RESULT_ACCESS_DENIED: return ERROR_ACCESS_DENIED;
    case LIBMSI_RESULT_INVALID_HANDLE: return ERROR_INVALID_HANDLE;
    case LIBMSI_RESULT_NOT_ENOUGH_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case LIBMSI_RESULT_INVALID_DATA: return ERROR_INVALID_DATA;
    case LIBMSI_RESULT_OUTOFMEMORY: return ERROR_OUTOFMEMORY;
    case LIBMSI_RESULT_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
    case LIBMSI_RESULT_OPEN_FAILED: return ERROR_OPEN_FAILED;
    case LIBMSI_RESULT_CALL_NOT_IMPLEMENTED: return ERROR_CALL_NOT_IMPLEMENTED;
    case LIBMSI_RESULT_MORE_DATA: return ERROR_MORE_DATA;
    case LIBMSI_RESULT_NOT_FOUND: return ERROR_NOT_FOUND;
    case LIBMSI_RESULT_CONTINUE: return ERROR_CONTINUE;
    case LIBMSI_RESULT_UNKNOWN_PROPERTY: return ERROR_UNKNOWN_PROPERTY;
    case LIBMSI_RESULT_BAD_QUERY_SYNTAX: return ERROR_BAD_QUERY_SYNTAX;
    case LIBMSI_RESULT_INVALID_FIELD: return ERROR_INVALID_FIELD;
    case LIBMSI_RESULT_FUNCTION_FAILED: return ERROR_FUNCTION_FAILED;
    case LIBMSI_RESULT_INVALID_TABLE: return ERROR_INVALID_TABLE;
    case LIBMSI_RESULT_DATATYPE_MISMATCH: return ERROR_DATATYPE_MISMATCH;
    case LIBMSI_RESULT_INVALID_DATATYPE: return ERROR_INVALID_DATATYPE;
    default: return fallback;
    }
}

// Records this thread's last-error record and returns the code, so callers can end with return
// fail(...). Paths that return a code directly instead, such as a null argument or an unknown
// handle, leave any earlier record in place.
UINT fail(UINT code, const QString &subject, const QString &reason = QString())
{
    MsiLastError::set(code, subject, reason);
    return code;
}

// Clears this thread's error record, so MsiGetLastErrorRecord gives 0 after a successful call.
UINT succeed()
{
    MsiLastError::clear();
    return ERROR_SUCCESS;
}

// Owns a libmsi database behind a handle; the path is kept only as the subject of error records.
class DatabaseObject : public MsiObject
{
public:
    DatabaseObject(LibmsiDatabase *database, const QString &path)
        : m_database(database)
        , m_path(path)
    {
    }
    // The database is released under the libmsi lock, because releasing it is a call into libmsi
    // too.
    ~DatabaseObject() override
    {
        QMutexLocker locker(&libmsiLock());
        m_database.reset();
    }

    LibmsiDatabase *get() const { return m_database.get(); }
    const QString &path() const { return m_path; }

private:
    GObjectPtr<LibmsiDatabase> m_database;
    QString m_path;
};

// A prepared query with its state between execute, fetch and close. Holding the DatabaseObject
// keeps the database alive while the view lives, even after the database handle is closed.
class ViewObject : public MsiObject
{
public:
    ViewObject(std::shared_ptr<DatabaseObject> database, LibmsiQuery *query, const QString &statement)
        : m_database(std::move(database))
        , m_query(query)
        , m_statement(statement)
        , m_returnsRows(firstWord(statement).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0)
    {
        // libmsi only knows the columns of a statement that returns rows; asking any other
        // statement for them crashes it.
        if (m_returnsRows) {
            // Runs inside MsiDatabaseOpenViewW, which already holds the libmsi lock. The column
            // types are read once here so that fetches can tell streams and integers from text.
            GObjectPtr<LibmsiRecord> types(libmsi_query_get_column_info(query, LIBMSI_COL_INFO_TYPES, nullptr));
            if (types) {
                for (guint field = 1; field <= libmsi_record_get_field_count(types.get()); ++field) {
                    gchar *type = libmsi_record_get_string(types.get(), field);
                    // Keeps one lower-cased letter per column, or a null QChar for an empty type;
                    // types s72, i2 and v0 give "siv".
                    m_columnTypes += type && *type ? QChar(QLatin1Char(type[0])).toLower() : QChar();
                    g_free(type);
                }
            }
        }
    }
    // The query is dropped under the lock here; m_database is released only afterwards, when the
    // members are destroyed, so the database still exists while its query ends.
    ~ViewObject() override
    {
        QMutexLocker locker(&libmsiLock());
        m_query.reset();
    }

    LibmsiQuery *get() const { return m_query.get(); }
    const QString &statement() const { return m_statement; }
    bool returnsRows() const { return m_returnsRows; }
    bool isExecuted() const { return m_executed; }
    void setExecuted(bool executed) { m_executed = executed; }
    // The first letter of a column's type, lower-cased ("s", "l", "i", "v", ...).
    QChar columnType(guint field) const
    {
        // Fields outside the known columns give a null QChar, which toRecordObject reads as text.
        return field >= 1 && int(field) <= m_columnTypes.size() ? m_columnTypes.at(int(field) - 1) : QChar();
    }

private:
    // Only leading letters count: " select * FROM T" gives "select", "SELECT*" gives "SELECT", and
    // a statement starting with "(" gives an empty word, so it is not taken as returning rows.
    static QString firstWord(const QString &statement)
    {
        const QString text = statement.trimmed();
        int end = 0;
        while (end < text.size() && text.at(end).isLetter())
            ++end;
        return text.left(end);
    }

    std::shared_ptr<DatabaseObject> m_database; // outlives the query
    GObjectPtr<LibmsiQuery> m_query;
    QString m_statement;
    bool m_returnsRows;
    // Set by MsiViewExecute and cleared by MsiViewClose; MsiViewFetch refuses a view that is not
    // executed.
    bool m_executed = false;
    QString m_columnTypes;
};

// Reads 64 KiB at a time and appends until a read yields no bytes; any read error makes the whole
// read fail, leaving what was appended so far in data.
bool readWholeStream(GInputStream *input, QByteArray *data)
{
    char chunk[64 * 1024];
    for (;;) {
        gsize count = 0;
        if (!g_input_stream_read_all(input, chunk, sizeof chunk, &count, nullptr, nullptr))
            return false;
        if (count == 0)
            return true;
        data->append(chunk, int(count));
    }
}

// A fetched row as a record of this layer, each field read by its column's type.
std::shared_ptr<MsiRecordObject> toRecordObject(const ViewObject &view, LibmsiRecord *row, bool *ok)
{
    const guint count = libmsi_record_get_field_count(row);
    auto record = std::make_shared<MsiRecordObject>(count);
    *ok = true;
    // Fields are numbered from 1, as in libmsi records; null fields are skipped and stay as the
    // new record made them.
    for (guint field = 1; field <= count; ++field) {
        if (libmsi_record_is_null(row, field))
            continue;
        const QChar type = view.columnType(field);
        // Stream columns ('v', 'o') are copied whole; if one cannot be read, the whole row is
        // dropped and ok reports the failure.
        if (type == QLatin1Char('v') || type == QLatin1Char('o')) {
            GObjectPtr<GInputStream> input(libmsi_record_get_stream(row, field));
            QByteArray data;
            if (!input || !readWholeStream(input.get(), &data)) {
                *ok = false;
                return nullptr;
            }
            record->setStream(field, data);
        } else if (type == QLatin1Char('i') || type == QLatin1Char('j')) {
            record->setInteger(field, libmsi_record_get_int(row, field));
        } else {
            // Every other type, including an unknown one, is read as text.
            gchar *text = libmsi_record_get_string(row, field);
            record->setText(field, QString::fromUtf8(text));
            g_free(text);
        }
    }
    return record;
}

// Parameters for libmsi. Integers go over as decimal text: libmsi stores and compares an
// integer parameter only against integer columns, while the Windows Installer converts
// it for text columns too; libmsi accepts decimal text for both.
GObjectPtr<LibmsiRecord> toLibmsiRecord(const MsiRecordObject &record)
{
    GObjectPtr<LibmsiRecord> result(libmsi_record_new(record.fieldCount()));
    for (UINT field = 1; field <= record.fieldCount(); ++field) {
        switch (record.kind(field)) {
        // Null fields are not set, so they stay null in the libmsi record.
        case MsiRecordObject::Kind::Null:
            break;
        case MsiRecordObject::Kind::Integer:
        case MsiRecordObject::Kind::Text:
            // Integers and text both go as text: an integer 42 is sent as "42".
            libmsi_record_set_string(result.get(), field, record.text(field).toUtf8().constData());
            break;
        case MsiRecordObject::Kind::Stream: {
            const QByteArray data = record.stream(field);
            // The data is duplicated with g_memdup2 and freed by the stream with g_free, so the
            // stream does not depend on the QByteArray that goes out of scope after this case.
            GObjectPtr<GInputStream> input(g_memory_input_stream_new_from_data(
                g_memdup2(data.constData(), gsize(data.size())), data.size(), g_free));
            // A stream libmsi refuses makes the whole conversion fail with a null result.
            if (!libmsi_record_set_stream(result.get(), field, input.get(), gsize(data.size()), nullptr, nullptr))
                return nullptr;
            break;
        }
        }
    }
    return result;
}

} // namespace

UINT MsiOpenDatabaseW(LPCWSTR databasePath, UINT persistMode, MSIHANDLE *database)
{
    // Argument errors return ERROR_INVALID_PARAMETER without setting the error record.
    if (!databasePath || !database)
        return ERROR_INVALID_PARAMETER;
    *database = 0;
    installGLibMessageHandler();

    const QString path = toQString(databasePath);
    // The patch flag is split off before the mode is checked: READONLY with PATCHFILE opens
    // read-only as a patch, and any other remaining mode is refused.
    const bool patch = persistMode & MSIDBOPEN_PATCHFILE;
    const UINT mode = persistMode & ~MSIDBOPEN_PATCHFILE;
    if (mode != MSIDBOPEN_READONLY && mode != MSIDBOPEN_TRANSACT && mode != MSIDBOPEN_DIRECT)
        return fail(ERROR_INVALID_PARAMETER, path, QStringLiteral("unknown persistence mode"));

    // Writable databases are always transacted here: libmsi's untransacted mode deletes the
    // file when the database is closed without a commit. Either way a change reaches the
    // file with MsiDatabaseCommit only, as on Windows.
    guint flags = mode == MSIDBOPEN_READONLY ? LIBMSI_DB_FLAGS_READONLY : LIBMSI_DB_FLAGS_TRANSACT;
    if (patch)
        flags |= LIBMSI_DB_FLAGS_PATCH;

    // A Windows path that maps to no local file gives an empty result and fails the open.
    const QString localPath = WindowsPath::toLocal(path);
    if (localPath.isEmpty())
        return fail(ERROR_OPEN_FAILED, path, QStringLiteral("the path is not on this machine"));
    // The database library is loaded by the first database that opens.
    QString missingLibrary;
    if (!LazyLibraries::loadInstallerDatabase(&missingLibrary))
        return fail(ERROR_OPEN_FAILED, path, missingLibrary);

    // Taken only after the cheap checks and the library load; every libmsi call from here on runs
    // under it.
    QMutexLocker locker(&libmsiLock());
    GErrorSlot error;
    // QFile::encodeName gives the file name in the file system's 8-bit encoding.
    LibmsiDatabase *opened = libmsi_database_new(QFile::encodeName(localPath).constData(), flags, nullptr, error.out());
    if (!opened) {
        // libmsi reports a missing file, or one that is no database, without a reason.
        const QString reason = error.get() ? error.message()
                               : patch     ? QStringLiteral("not a patch file")
                                           : QStringLiteral("not a database file");
        return fail(windowsCode(error.get(), ERROR_OPEN_FAILED), path, reason);
    }
    *database = MsiHandleTable::add(std::make_shared<DatabaseObject>(opened, path));
    return succeed();
}

UINT MsiDatabaseCommit(MSIHANDLE database)
{
    // findAs accepts only a database handle: a view or record handle fails the cast and gives
    // ERROR_INVALID_HANDLE.
    const auto object = MsiHandleTable::findAs<DatabaseObject>(database);
    if (!object)
        return ERROR_INVALID_HANDLE;
    QMutexLocker locker(&libmsiLock());
    GErrorSlot error;
    if (!libmsi_database_commit(object->get(), error.out()))
        return fail(windowsCode(error.get(), ERROR_FUNCTION_FAILED), object->path(), error.message());
    return succeed();
}

UINT MsiDatabaseOpenViewW(MSIHANDLE database, LPCWSTR query, MSIHANDLE *view)
{
    if (!query || !view)
        return ERROR_INVALID_PARAMETER;
    *view = 0;
    // Not const: it is moved into the view, which then keeps the database alive.
    auto object = MsiHandleTable::findAs<DatabaseObject>(database);
    if (!object)
        return ERROR_INVALID_HANDLE;

    const QString statement = toQString(query);
    QMutexLocker locker(&libmsiLock());
    GErrorSlot error;
    LibmsiQuery *prepared = libmsi_query_new(object->get(), statement.toUtf8().constData(), error.out());
    // A libmsi failure with no recognised code is reported as bad query syntax.
    if (!prepared)
        return fail(windowsCode(error.get(), ERROR_BAD_QUERY_SYNTAX), statement, error.message());
    *view = MsiHandleTable::add(std::make_shared<ViewObject>(std::move(object), prepared, statement));
    return succeed();
}

UINT MsiViewExecute(MSIHANDLE view, MSIHANDLE parameters)
{
    const auto object = MsiHandleTable::findAs<ViewObject>(view);
    if (!object)
        return ERROR_INVALID_HANDLE;
    std::shared_ptr<MsiRecordObject> parameterRecord;
    // 0 means no parameters; any other value must be a record handle.
    if (parameters != 0) {
        parameterRecord = MsiHandleTable::findAs<MsiRecordObject>(parameters);
        if (!parameterRecord)
            return ERROR_INVALID_HANDLE;
    }

    QMutexLocker locker(&libmsiLock());
    // Stays null without parameters, so libmsi executes with no record.
    GObjectPtr<LibmsiRecord> values;
    if (parameterRecord) {
        values = toLibmsiRecord(*parameterRecord);
        if (!values)
            return fail(ERROR_FUNCTION_FAILED, object->statement(), QStringLiteral("unusable parameter stream"));
    }
    GErrorSlot error;
    if (!libmsi_query_execute(object->get(), values.get(), error.out()))
        return fail(windowsCode(error.get(), ERROR_FUNCTION_FAILED), object->statement(), error.message());
    // Marked only after a successful execute, so a failed one leaves the earlier state as it was.
    object->setExecuted(true);
    return succeed();
}

UINT MsiViewFetch(MSIHANDLE view, MSIHANDLE *record)
{
    if (!record)
        return ERROR_INVALID_PARAMETER;
    *record = 0;
    const auto object = MsiHandleTable::findAs<ViewObject>(view);
    if (!object)
        return ERROR_INVALID_HANDLE;
    // Checked before returnsRows, so even an INSERT or DELETE view must be executed first; after
    // that it reports no rows at once.
    if (!object->isExecuted())
        return fail(ERROR_FUNCTION_FAILED, object->statement(), QStringLiteral("the view has not been executed"));
    // libmsi makes up rows of nulls for statements that return none.
    if (!object->returnsRows())
        return ERROR_NO_MORE_ITEMS;

    QMutexLocker locker(&libmsiLock());
    GErrorSlot error;
    // The row is declared after the locker, so it is released before the lock is.
    GObjectPtr<LibmsiRecord> row(libmsi_query_fetch(object->get(), error.out()));
    if (!row) {
        if (error.get())
            return fail(windowsCode(error.get(), ERROR_FUNCTION_FAILED), object->statement(), error.message());
        // The end of the rows returns without succeed(), so the error record of an earlier failure
        // stays.
        return ERROR_NO_MORE_ITEMS;
    }
    bool ok = false;
    auto fetched = toRecordObject(*object, row.get(), &ok);
    if (!ok)
        return fail(ERROR_FUNCTION_FAILED, object->statement(), QStringLiteral("unreadable stream"));
    *record = MsiHandleTable::add(std::move(fetched));
    return succeed();
}

UINT MsiViewClose(MSIHANDLE view)
{
    const auto object = MsiHandleTable::findAs<ViewObject>(view);
    if (!object)
        return ERROR_INVALID_HANDLE;
    if (!object->isExecuted())
        return succeed(); // nothing runs that could be ended
    QMutexLocker locker(&libmsiLock());
    // Cleared before libmsi closes the query, so the view counts as not executed even if the close
    // fails, and must be executed again before fetching.
    object->setExecuted(false);
    GErrorSlot error;
    if (!libmsi_query_close(object->get(), error.out()))
        return fail(windowsCode(error.get(), ERROR_FUNCTION_FAILED), object->statement(), error.message());
    return succeed();
}

UINT MsiViewGetColumnInfo(MSIHANDLE view, MSICOLINFO info, MSIHANDLE *record)
{
    if (!record || (info != MSICOLINFO_NAMES && info != MSICOLINFO_TYPES))
        return ERROR_INVALID_PARAMETER;
    *record = 0;
    const auto object = MsiHandleTable::findAs<ViewObject>(view);
    if (!object)
        return ERROR_INVALID_HANDLE;
    // A statement that returns no rows has no columns; it gets an empty record without a call to
    // libmsi.
    if (!object->returnsRows()) {
        *record = MsiHandleTable::add(std::make_shared<MsiRecordObject>(0));
        return succeed();
    }

    QMutexLocker locker(&libmsiLock());
    GErrorSlot error;
    const auto kind = info == MSICOLINFO_NAMES ? LIBMSI_COL_INFO_NAMES : LIBMSI_COL_INFO_TYPES;
    GObjectPtr<LibmsiRecord> columns(libmsi_query_get_column_info(object->get(), kind, error.out()));
    if (!columns)
        return fail(windowsCode(error.get(), ERROR_FUNCTION_FAILED), object->statement(), error.message());
    const guint count = libmsi_record_get_field_count(columns.get());
    auto result = std::make_shared<MsiRecordObject>(count);
    // Each field is copied as text: column names, or type strings such as "s72" and "i2".
    for (guint field = 1; field <= count; ++field) {
        gchar *text = libmsi_record_get_string(columns.get(), field);
        result->setText(field, QString::fromUtf8(text));
        g_free(text);
    }
    *record = MsiHandleTable::add(std::move(result));
    return succeed();
}

MSIHANDLE MsiCreateRecord(UINT fieldCount)
{
    // Returns handle 0 instead of a record when the count is above maximumFieldCount.
    if (fieldCount > MsiRecordObject::maximumFieldCount)
        return 0;
    return MsiHandleTable::add(std::make_shared<MsiRecordObject>(fieldCount));
}

UINT MsiRecordGetFieldCount(MSIHANDLE record)
{
    const auto object = MsiHandleTable::findAs<MsiRecordObject>(record);
    // An unknown handle gives UINT(-1), the largest UINT, rather than an error code.
    return object ? object->fieldCount() : UINT(-1);
}

BOOL MsiRecordIsNull(MSIHANDLE record, UINT field)
{
    const auto object = MsiHandleTable::findAs<MsiRecordObject>(record);
    if (!object)
        return FALSE;
    // An unknown handle reads as not null.
    return object->kind(field) == MsiRecordObject::Kind::Null ? TRUE : FALSE;
}

UINT MsiRecordGetStringW(MSIHANDLE record, UINT field, LPWSTR buffer, DWORD *bufferChars)
{
    const auto object = MsiHandleTable::findAs<MsiRecordObject>(record);
    if (!object)
        return ERROR_INVALID_HANDLE;
    // A stream field has no text: the size is set to 0 when given, and ERROR_INVALID_DATATYPE is
    // returned.
    if (object->kind(field) == MsiRecordObject::Kind::Stream) {
        if (bufferChars)
            *bufferChars = 0;
        return ERROR_INVALID_DATATYPE;
    }
    return Platform::copyTextResult(object->text(field), buffer, bufferChars, Platform::TooSmallBuffer::StaysUntouched);
}

UINT MsiRecordSetStringW(MSIHANDLE record, UINT field, LPCWSTR value)
{
    const auto object = MsiHandleTable::findAs<MsiRecordObject>(record);
    if (!object)
        return ERROR_INVALID_HANDLE;
    return object->setText(field, toQString(value)) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

int MsiRecordGetInteger(MSIHANDLE record, UINT field)
{
    const auto object = MsiHandleTable::findAs<MsiRecordObject>(record);
    // An unknown handle gives MSI_NULL_INTEGER.
    return object ? object->integer(field) : MSI_NULL_INTEGER;
}

UINT MsiRecordSetInteger(MSIHANDLE record, UINT field, int value)
{
    const auto object = MsiHandleTable::findAs<MsiRecordObject>(record);
    if (!object)
        return ERROR_INVALID_HANDLE;
    return object->setInteger(field, value) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

UINT MsiRecordReadStream(MSIHANDLE record, UINT field, char *buffer, DWORD *bufferBytes)
{
    const auto object = MsiHandleTable::findAs<MsiRecordObject>(record);
    if (!object)
        return ERROR_INVALID_HANDLE;
    return object->readStream(field, buffer, bufferBytes);
}

UINT MsiFormatRecordW(MSIHANDLE install, MSIHANDLE record, LPWSTR buffer, DWORD *bufferChars)
{
    // Only the handle 0 is accepted for the install session; any other gives ERROR_INVALID_HANDLE.
    if (install != 0)
        return ERROR_INVALID_HANDLE;
    const auto object = MsiHandleTable::findAs<MsiRecordObject>(record);
    if (!object)
        return ERROR_INVALID_HANDLE;
    return Platform::copyTextResult(object->format(), buffer, bufferChars, Platform::TooSmallBuffer::StaysUntouched);
}

MSIHANDLE MsiGetLastErrorRecord()
{
    // take() empties the slot, so a second call gives 0 until another call fails.
    auto record = MsiLastError::take();
    return record ? MsiHandleTable::add(std::move(record)) : 0;
}

UINT MsiCloseHandle(MSIHANDLE handle)
{
    // Closing 0 always succeeds; an unknown or already closed handle gives ERROR_INVALID_HANDLE.
    if (handle == 0)
        return ERROR_SUCCESS;
    return MsiHandleTable::remove(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

bool Platform::readDatabaseStream(MSIHANDLE database, const QString &name, const std::function<bool(void *input)> &use,
                                  QString *error)
{
    // Errors here go to *error only, never to the thread's error record.
    const auto object = MsiHandleTable::findAs<DatabaseObject>(database);
    if (!object) {
        *error = QStringLiteral("the package is not open");
        return false;
    }
    // Held while the stream is read: libmsi is called through it.
    QMutexLocker locker(&libmsiLock());
    // The lock stays held while use() runs, since reading the stream calls libmsi; the query, row
    // and stream objects are declared after the locker and so are released before it.
    GErrorSlot queryError;
    GObjectPtr<LibmsiQuery> query(
        libmsi_query_new(object->get(), "SELECT `Data` FROM `_Streams` WHERE `Name` = ?", queryError.out()));
    GObjectPtr<LibmsiRecord> parameters(libmsi_record_new(1));
    // The stream name is passed as a parameter, so names with quotes need no escaping in the
    // statement.
    if (!query || !libmsi_record_set_string(parameters.get(), 1, name.toUtf8().constData())
        || !libmsi_query_execute(query.get(), parameters.get(), queryError.out())) {
        *error = QStringLiteral("the streams of the package cannot be read: %1").arg(queryError.message());
        return false;
    }
    // A fetch error is not told apart from an empty result: both end in the missing-stream message
    // below.
    GObjectPtr<LibmsiRecord> row(libmsi_query_fetch(query.get(), nullptr));
    GObjectPtr<GInputStream> input(row ? libmsi_record_get_stream(row.get(), 1) : nullptr);
    if (!input) {
        *error = QStringLiteral("the package has no stream \"%1\"").arg(name);
        return false;
    }
    return use(input.get());
}
