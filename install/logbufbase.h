// The stream buffer behind a trace stream: text collects until the stream is flushed, then
// goes out in one piece with the buffer's prefix in front. The output operation of this
// class writes nowhere; a buffer that should show its text derives and overrides it.
#pragma once

#include <sstream>
#include <string>

template <typename CharT>
class LogBufBase : public std::basic_stringbuf<CharT>
{
public:
    using String = std::basic_string<CharT>;

    explicit LogBufBase(const String &prefix = String())
        : m_prefix(prefix)
    {
    }

    const String &prefix() const { return m_prefix; }

protected:
    int sync() override
    {
        const String text = this->str();
        if (!text.empty()) {
            output(m_prefix + text);
            this->str(String());
        }
        return 0;
    }

    virtual void output(const String &text) { static_cast<void>(text); }

private:
    String m_prefix;
};
