// The UI level of a run in the Windows Installer form: a base level in the low four
// bits and flags above it.
#pragma once

#include <QString>

namespace UiLevel {
constexpr int None = 2;          // no window at all
constexpr int Basic = 3;         // simple progress and error handling
constexpr int Reduced = 4;       // reduced user interface
constexpr int Full = 5;          // the interactive wizard; the default
constexpr int HideCancel = 0x20; // no Cancel button
constexpr int ProgressOnly = 0x40;
constexpr int EndDialog = 0x80;
constexpr int BaseMask = 0xf;

constexpr int base(int uiLevel)
{
    return uiLevel & BaseMask;
}
} // namespace UiLevel

// The UI level of a switch that begins with "/q": "/qn", "/qb!-", "/qr+", "/qf", ...
// Letters count in lower case only; anything unknown means no UI.
int uiLevelFromSwitch(const QString &uiSwitch);
