// Text out of Windows Installer records, read the way the installer's code reads it: the
// size first with an empty buffer, then a buffer of size + 1 characters.
#pragma once

#include "platform/msiquery.h"

#include <string>

namespace MsiText {

// Field field of record as text; text is only assigned when the read succeeds.
UINT readRecordString(MSIHANDLE record, UINT field, std::wstring &text);
// The record formatted without an installer session; text is only assigned on success.
UINT formatRecord(MSIHANDLE record, std::wstring &text);
// The leading decimal number of a text, as _wtoi: 0 when there is none.
int toInt(const std::wstring &text);

} // namespace MsiText
