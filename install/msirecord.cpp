/*
 * Holds one row's values and orders rows column by column, which is what MSIView's set of rows
 * relies on.
 */
#include "install/msirecord.h"

#include <algorithm>

MSIRecord::MSIRecord() = default;

MSIRecord::~MSIRecord() = default;

void MSIRecord::appendColumn(const ColumnData &value)
{
    m_columns.push_back(value);
}

ColumnData MSIRecord::getColumn(std::size_t index) const
{
    return index < m_columns.size() ? m_columns[index] : ColumnData();
}

bool MSIRecord::operator<(const MSIRecord &other) const
{
    const std::size_t common = std::min(m_columns.size(), other.m_columns.size());
    for (std::size_t i = 0; i < common; ++i) {
        // The first column that compares nonzero settles the order, so (a, c) sorts after (a, b,
        // z) whatever their lengths.
        const int order = m_columns[i].compare(other.m_columns[i]);
        if (order != 0)
            return order < 0;
    }
    // A row that is a leading part of another sorts first.
    return m_columns.size() < other.m_columns.size();
}
