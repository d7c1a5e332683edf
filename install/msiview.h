// The result of one statement: its column definitions in column order and its rows,
// ordered and without duplicates.
#pragma once

#include "install/columndef.h"
#include "install/msirecord.h"
#include "platform/msiquery.h"

#include <set>
#include <string>
#include <vector>

class MSIView
{
public:
    explicit MSIView(const std::wstring &statement = std::wstring());
    MSIView(const MSIView &) = delete;
    MSIView &operator=(const MSIView &) = delete;
    virtual ~MSIView();

    const std::wstring &statement() const { return m_statement; }

    // Reads the column definitions and every row of an executed view. Only a failure to
    // read the column definitions is an error; the rows end at the first failing fetch.
    unsigned fetchAll(MSIHANDLE view);

    const std::vector<ColumnDef> &columns() const { return m_columns; }
    const std::set<MSIRecord> &records() const { return m_records; }

private:
    MSIRecord readRow(MSIHANDLE row) const;

    std::wstring m_statement;
    std::set<MSIRecord> m_records;
    std::vector<ColumnDef> m_columns;
};
