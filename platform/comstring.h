// A BSTR owned by its holder: allocated from a text, freed when the holder goes.
#pragma once

#include "platform/wincom.h"

#include <QString>

#include <string>

namespace Platform {

// A new BSTR holding the text, which the receiver frees with SysFreeString; null when no
// memory is left.
BSTR allocString(const QString &text);
// The whole text of a BSTR, embedded nulls included; empty for null.
QString stringText(const BSTR text);

class ComString
{
public:
    ComString() = default;
    explicit ComString(const QString &text);
    explicit ComString(const std::wstring &text);
    explicit ComString(const std::u16string &text);
    ComString(ComString &&other) noexcept;
    ComString &operator=(ComString &&other) noexcept;
    ComString(const ComString &) = delete;
    ComString &operator=(const ComString &) = delete;
    ~ComString();

    // Null for a holder made empty; the text otherwise (an empty BSTR for an empty text).
    BSTR get() const { return m_text; }
    QString toQString() const;

private:
    BSTR m_text = nullptr;
};

} // namespace Platform
