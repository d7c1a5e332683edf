#include "platform/msiengine/msitablerows.h"

#include "platform/msihandle.h"

namespace Platform {

namespace {

QString fieldText(MSIHANDLE record, UINT field)
{
    DWORD size = 0;
    if (MsiRecordGetStringW(record, field, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return QString();
    std::u16string buffer(size + 1, u'\0');
    DWORD chars = size + 1;
    if (MsiRecordGetStringW(record, field, &buffer[0], &chars) != ERROR_SUCCESS)
        return QString();
    return QString::fromUtf16(buffer.data(), int(chars));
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
    for (;;) {
        MsiHandle record;
        if (MsiViewFetch(view.get(), record.put()) != ERROR_SUCCESS)
            break;
        QStringList row;
        for (int column = 1; column <= columns; ++column)
            row.append(fieldText(record.get(), UINT(column)));
        rows.append(row);
    }
    MsiViewClose(view.get());
    return rows;
}

} // namespace Platform
