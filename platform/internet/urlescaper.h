// The character rule of InternetCanonicalizeUrlW: characters that are unsafe in a URL
// become "%XX" escapes; everything else, non-ASCII characters included, is kept.
#pragma once

#include <QString>

namespace Platform {

class UrlEscaper
{
public:
    // Control characters, the space, '"', '<', '>', '\', '^', '`', '{', '|', '}' and DEL
    // are escaped; '%' too when escapePercent is set (otherwise it is kept, so that
    // escapes already in the text stay as they are).
    static QString escapeUnsafe(const QString &text, bool escapePercent);
};

} // namespace Platform
