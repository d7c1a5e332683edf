// The Windows Installer properties of one installer call: name to value, each name once.
#pragma once

#include <map>
#include <string>

// Orders names the way Windows Installer does, by UTF-16 code units. wchar_t holds whole
// code points here, and characters above U+FFFF would otherwise sort after U+E000..U+FFFF.
struct Utf16Less
{
    bool operator()(const std::wstring &left, const std::wstring &right) const;
};

using MsiPropertyMap = std::map<std::wstring, std::wstring, Utf16Less>;
