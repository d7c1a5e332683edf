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
        buffer->resize(chars + 1);
        chars = DWORD(buffer->size());
        result = MsiRecordGetStringW(record, field, &(*buffer)[0], &chars);
    }
    if (result != ERROR_SUCCESS || chars == 0)
        return QString();
    return QString::fromUtf16(buffer->data(), int(chars));
}

} // namespace

std::optional<QList<QStringList>> MsiTableRows::select(MSIHANDLE database, const char16_t *query, int columns)
{
    MsiHandle view;
    if (MsiDatabaseOpenViewW(database, query, view.put()) != ERROR_SUCCESS)
        return std::nullopt;
    if (MsiViewExecute(view.get(), 0) != ERROR_SUCCESS)
        return std::nullopt;
    QList<QStringList> rows;
    std::u16string buffer(256, u'\0');
    for (;;) {
        MsiHandle record;
        if (MsiViewFetch(view.get(), record.put()) != ERROR_SUCCESS)
            break;
        QStringList row;
        for (int column = 1; column <= columns; ++column)
            row.append(fieldText(record.get(), UINT(column), &buffer));
        rows.append(row);
    }
    MsiViewClose(view.get());
    return rows;
}

} // namespace Platform
