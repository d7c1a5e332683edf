// Texts for the engine's calls, which take UTF-16 strings.
#pragma once

#include <QString>

#include <string>

// The text as UTF-16 code units, for the LPCWSTR parameters of the installer calls.
std::u16string wide(const QString &text);
