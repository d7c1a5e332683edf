/*
 * Maps a locale identifier to its Windows ANSI code page, and a code page number to a Qt text
 * codec. forLcid looks at the primary language (the LCID's low ten bits): it settles Chinese by
 * the whole language-and-region word and every other language through a fixed table. current()
 * passes forLcid the machine's "lcid" fact. codec() turns CP_ACP and CP_THREAD_ACP into current(),
 * then asks Qt for the codec named "windows-" plus the number.
 */
#include "platform/systeminfo/ansicodepage.h"

#include "platform/machinefacts.h"
#include "platform/winnls.h"

#include <QTextCodec>

namespace Platform {

namespace {

struct LanguageCodePage
{
    DWORD primaryLanguage;
    UINT codePage;
};

// The table is scanned in order and the first matching language wins, so a duplicated language
// would only count once; any language missing here gets 1252 from forLcid.
const LanguageCodePage languageCodePages[] = {
    {0x01, 1256}, // Arabic
    {0x02, 1251}, // Bulgarian
    {0x05, 1250}, // Czech
    {0x08, 1253}, // Greek
    {0x0D, 1255}, // Hebrew
    {0x0E, 1250}, // Hungarian
    {0x11, 932},  // Japanese
    {0x12, 949},  // Korean
    {0x15, 1250}, // Polish
    {0x18, 1250}, // Romanian
    {0x19, 1251}, // Russian
    {0x1A, 1250}, // Croatian
    {0x1B, 1250}, // Slovak
    {0x1C, 1250}, // Albanian
    {0x1E, 874},  // Thai
    {0x1F, 1254}, // Turkish
    {0x20, 1256}, // Urdu
    {0x22, 1251}, // Ukrainian
    {0x23, 1251}, // Belarusian
    {0x24, 1250}, // Slovenian
    {0x25, 1257}, // Estonian
    {0x26, 1257}, // Latvian
    {0x27, 1257}, // Lithuanian
    {0x29, 1256}, // Persian
    {0x2A, 1258}, // Vietnamese
    {0x2F, 1251}, // Macedonian
};

constexpr DWORD LanguageChinese = 0x04;
constexpr DWORD ChineseSimplifiedPrc = 0x0804;
constexpr DWORD ChineseSimplifiedSingapore = 0x1004;

} // namespace

UINT AnsiCodePage::forLcid(DWORD lcid)
{
    // Example: 0x0419 & 0x3FF gives 0x19, which the table maps to 1251.
    const DWORD language = lcid & 0x3FF;
    if (language == LanguageChinese) {
        // Chinese is split by the full 16-bit locale: 0x0804 and 0x1004 give 936, and any other
        // Chinese locale, such as 0x0404, gives 950.
        const DWORD locale = lcid & 0xFFFF;
        return locale == ChineseSimplifiedPrc || locale == ChineseSimplifiedSingapore ? 936 : 950;
    }
    for (const LanguageCodePage &entry : languageCodePages) {
        if (entry.primaryLanguage == language)
            return entry.codePage;
    }
    return 1252;
}

UINT AnsiCodePage::current()
{
    // Without a numeric "lcid" fact, 1033 is used; its language 0x09 is not in the table, so it
    // ends at 1252.
    return forLcid(DWORD(MachineFacts::value(QStringLiteral("lcid")).toInt(1033)));
}

QTextCodec *AnsiCodePage::codec(UINT codePage)
{
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP)
        codePage = current();
    // CP_UTF8 has no "windows-" name, so it is handed Qt's UTF-8 codec directly; for any name Qt
    // does not know, codecForName gives null, which is what the caller gets back.
    if (codePage == CP_UTF8)
        return QTextCodec::codecForName("UTF-8");
    return QTextCodec::codecForName("windows-" + QByteArray::number(codePage));
}

} // namespace Platform
