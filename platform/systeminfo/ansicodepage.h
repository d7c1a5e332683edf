// The machine's ANSI code page and the text codec that stands for a code page number.
#pragma once

#include "platform/windefs.h"

class QTextCodec;

namespace Platform {

class AnsiCodePage
{
public:
    // The ANSI code page of the locale, by its primary language (and, for Chinese, the
    // region); 1252 for every language without a code page of its own.
    static UINT forLcid(DWORD lcid);
    // The ANSI code page of the machine's user locale ("lcid" of machine.json).
    static UINT current();
    // CP_ACP and CP_THREAD_ACP resolve to current(). Null for a code page that is not known.
    static QTextCodec *codec(UINT codePage);
};

} // namespace Platform
