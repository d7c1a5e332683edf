// The account this program runs under on this computer. It is not the Windows user of
// machine.json: it keeps apart what two local accounts put into a shared folder (the
// temporary folder), such as the single-instance server of each.
#pragma once

#include <QString>

namespace Platform {

// A stable text that differs between the accounts of this computer.
QString localAccountId();

} // namespace Platform
