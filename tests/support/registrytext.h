// Text values in the test machine's registry, written as a user or an administrator would.
#pragma once

#include "platform/winreg.h"

#include <QString>

// Writes `value` as a REG_SZ named `name` under root\keyPath, making the key when missing;
// an empty text deletes the value. False when the key or the value cannot be written.
bool setRegistryText(HKEY root, const QString &keyPath, const QString &name, const QString &value);

// The text of the value `name` under root\keyPath, and its type in `type`; an empty text
// when there is none. `type` is left alone when the key cannot be opened.
QString registryText(HKEY root, const QString &keyPath, const QString &name, DWORD *type = nullptr);
// The value `name` under root\keyPath as a test compares it: a DWORD as its decimal text,
// "<missing>" when the key or the value is absent. `view` picks a registry view.
QString registryValueText(HKEY root, const QString &keyPath, const QString &name, REGSAM view = 0);
