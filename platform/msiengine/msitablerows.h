// Reads whole tables of an open package database as text rows, through the database calls.
#pragma once

#include "platform/msiquery.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

class MsiTableRows
{
public:
    // The rows of a SELECT, each field as text (an integer as its decimal text, a null
    // field as empty); nothing when the table does not exist.
    static std::optional<QList<QStringList>> select(MSIHANDLE database, const char16_t *query, int columns);
};

} // namespace Platform
