// Reading the rows of a WQL query on a WMI namespace, for the callers of CWmiConnection.
#pragma once

#include "platform/winwmi.h"

#include <QString>

#include <functional>
#include <string>

namespace WmiQuery {

// Runs the WQL `query` on `services` and calls `row` for each object it returns, until the
// enumeration ends or fails. False when the query could not be run.
bool forEachRow(IWbemServices *services, const QString &query, const std::function<void(IWbemClassObject *row)> &row);

// A property that cannot be read or is not a text reads as an empty text.
std::wstring textProperty(IWbemClassObject *object, LPCWSTR name);

} // namespace WmiQuery
