// Reads whole tables of an open package database as text rows, through the database calls.
#pragma once

#include "platform/msiquery.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Platform {

class MsiTableRows
{
public:
    // The rows of a SELECT, each field as text (an integer as its decimal text, a null
    // field as empty); nothing when the table does not exist.
    static std::optional<QList<QStringList>> select(MSIHANDLE database, const char16_t *query, int columns);
    // The same rows handed to `row` one at a time, none kept: a table of many thousand rows
    // is not held twice, as text and as what the caller makes of it. False when the table
    // does not exist.
    static bool forEach(MSIHANDLE database, const char16_t *query, int columns,
                        const std::function<void(const QStringList &row)> &row);
};

} // namespace Platform
