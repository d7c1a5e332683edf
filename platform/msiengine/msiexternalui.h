// The process-wide user interface settings of the installer: the internal UI level (the
// engine never shows a window, but keeps and reports the level) and the record-based
// external UI handler with its message filter and context.
#pragma once

#include "platform/msi.h"

namespace Platform {

struct MsiUiHandler
{
    INSTALLUI_HANDLER_RECORD handler = nullptr;
    DWORD filter = 0;
    LPVOID context = nullptr;

    // Whether the handler wants messages of this kind (an INSTALLMESSAGE value).
    bool wants(UINT messageKind) const;
};

class MsiExternalUi
{
public:
    // Sets the level unless it is INSTALLUILEVEL_NOCHANGE; returns the level before.
    static INSTALLUILEVEL setInternalLevel(INSTALLUILEVEL level, HWND *window);

    // Registers the handler; returns the handler registered before.
    static INSTALLUI_HANDLER_RECORD setRecordHandler(const MsiUiHandler &handler);
    // The handler at the time of the call; an engine call keeps the one it began with.
    static MsiUiHandler recordHandler();
};

} // namespace Platform
