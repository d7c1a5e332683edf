/*
 * Turns an executed view into column definitions and a sorted set of rows. fetchAll reads the
 * names and types first, because readRow converts each field by its column's type and leaves a row
 * empty when its field count differs. m_records is not cleared, so a second fetchAll adds to the
 * rows it already holds.
 */
#include "install/msiview.h"

#include "install/msitext.h"
#include "platform/msihandle.h"

using Platform::MsiHandle;

MSIView::MSIView(const std::wstring &statement)
    : m_statement(statement)
{
}

MSIView::~MSIView() = default;

unsigned MSIView::fetchAll(MSIHANDLE view)
{
    m_columns.clear();
    MsiHandle names;
    MsiHandle types;
    UINT result = MsiViewGetColumnInfo(view, MSICOLINFO_NAMES, names.put());
    if (result != UINT(ERROR_SUCCESS))
        return result;
    result = MsiViewGetColumnInfo(view, MSICOLINFO_TYPES, types.put());
    if (result != UINT(ERROR_SUCCESS))
        return result;

    const UINT fieldCount = MsiRecordGetFieldCount(names.get());
    for (UINT field = 1; field <= fieldCount; ++field) {
        std::wstring name;
        std::wstring type;
        MsiText::readRecordString(names.get(), field, name);
        MsiText::readRecordString(types.get(), field, type);
        // A column whose name or type cannot be read is skipped, which then makes every row's
        // field count differ.
        if (!name.empty() && !type.empty())
            m_columns.emplace_back(name, type);
    }

    // The end of the rows and a failing fetch both end the loop.
    for (;;) {
        MsiHandle row;
        if (MsiViewFetch(view, row.put()) != UINT(ERROR_SUCCESS))
            break;
        // Inserting into a set merges equal rows, including all the rows that readRow left empty.
        m_records.insert(readRow(row.get()));
    }
    return ERROR_SUCCESS;
}

MSIRecord MSIView::readRow(MSIHANDLE row) const
{
    MSIRecord record;
    if (MsiRecordGetFieldCount(row) != m_columns.size())
        return record;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const ColumnDef &definition = m_columns[i];
        // Record fields are numbered from 1.
        const UINT field = UINT(i + 1);
        ColumnData value(definition);
        switch (definition.type()) {
        case ColumnDef::String: {
            std::wstring text;
            MsiText::readRecordString(row, field, text);
            value.setStringValue(text);
            break;
        }
        case ColumnDef::Integer: {
            std::wstring text;
            MsiText::readRecordString(row, field, text);
            // Integers are read as text, and an empty text gives 0.
            value.setIntValue(MsiText::toInt(text));
            break;
        }
        case ColumnDef::Binary:
        case ColumnDef::Object: {
            DWORD size = 0;
            // The first read, with no buffer, only asks for the size. A size of 0 skips the second
            // read and stores an empty value. On failure the value keeps only its definition.
            if (MsiRecordReadStream(row, field, nullptr, &size) == UINT(ERROR_SUCCESS)) {
                std::vector<unsigned char> bytes(size);
                if (size == 0 || MsiRecordReadStream(row, field, reinterpret_cast<char *>(bytes.data()), &size) == UINT(ERROR_SUCCESS)) {
                    bytes.resize(size);
                    value.setBinaryValue(bytes);
                }
            }
            break;
        }
        case ColumnDef::Unknown:
            break;
        }
        record.appendColumn(value);
    }
    return record;
}
