// One row of a statement's result: its values in column order. Rows sort column by column
// from the first; the first column where one value is less decides.
#pragma once

#include "install/columndata.h"

#include <cstddef>
#include <vector>

class MSIRecord
{
public:
    MSIRecord();
    MSIRecord(const MSIRecord &) = default;
    MSIRecord &operator=(const MSIRecord &) = default;
    MSIRecord(MSIRecord &&) = default;
    MSIRecord &operator=(MSIRecord &&) = default;
    virtual ~MSIRecord();

    void appendColumn(const ColumnData &value);
    std::size_t columnCount() const { return m_columns.size(); }
    // The value at a zero-based index; an empty value of unknown type beyond the count
    // (a row whose field count did not match its view's columns holds no values).
    ColumnData getColumn(std::size_t index) const;

    bool operator<(const MSIRecord &other) const;

private:
    std::vector<ColumnData> m_columns;
};
