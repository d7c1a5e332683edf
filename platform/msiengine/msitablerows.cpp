/*
 * Runs a query through the MSI database calls and turns each fetched record into a list of field
 * texts. select() collects every row, while forEach() passes each row on as it is read.
 */
#include "platform/msiengine/msitablerows.h"

#include "platform/msihandle.h"

#include <string>

namespace Platform {

namespace {

// One call for the usual short field; a longer one is asked for again with room for it.
QString fieldText(MSIHANDLE record, UINT field, std::u16string *buffer)
{
    DWORD chars = DWORD(buffer->size());
    UINT result = MsiRecordGetStringW(record, field, &(*buffer)[0], &chars);
    if (result == ERROR_MORE_DATA) {
        // The reported length leaves out the terminator, so one is added. A 300-character field
        // overflows the 256-character buffer, which grows to 301 and stays that size for later
        // fields.
        buffer->resize(chars + 1);
        chars = DWORD(buffer->size());
        result = MsiRecordGetStringW(record, field, &(*buffer)[0], &chars);
    }
    // An empty field and a failed read both give a null string.
    if (result != ERROR_SUCCESS || chars == 0)
        return QString();
    return QString::fromUtf16(buffer->data(), int(chars));
}

} // namespace

std::optional<QList<QStringList>> MsiTableRows::select(MSIHANDLE database, const char16_t *query, int columns)
{
    QList<QStringList> rows;
    if (!forEach(database, query, columns, [&rows](const QStringList &row) { rows.append(row); }))
        return std::nullopt;
    return rows;
}

bool MsiTableRows::forEach(MSIHANDLE database, const char16_t *query, int columns,
                           const std::function<void(const QStringList &row)> &row)
{
    MsiHandle view;
    if (MsiDatabaseOpenViewW(database, query, view.put()) != ERROR_SUCCESS)
        return false;
    if (MsiViewExecute(view.get(), 0) != ERROR_SUCCESS)
        return false;
    std::u16string buffer(256, u'\0');
    QStringList fields;
    for (;;) {
        MsiHandle record;
        // Any fetch result other than success ends the rows, the normal end included, and the call
        // still returns true.
        if (MsiViewFetch(view.get(), record.put()) != ERROR_SUCCESS)
            break;
        fields.clear();
        for (int column = 1; column <= columns; ++column)
            fields.append(fieldText(record.get(), UINT(column), &buffer));
        // The same list is refilled for every row; select() keeps each row by appending a copy.
        row(fields);
    }
    MsiViewClose(view.get());
    return true;
}

} // namespace Platform
