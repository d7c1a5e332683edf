/*
 * Keeps the process-wide UI level, window and record handler in one static built on first use, and
 * reads or writes each of them under its mutex. The setters store a new value and return the old
 * one. recordHandler returns a copy, so a caller keeps that snapshot while others change it.
 */
#include "platform/msiengine/msiexternalui.h"

#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace Platform {

namespace {

struct UiState
{
    QMutex mutex;
    INSTALLUILEVEL level = INSTALLUILEVEL_DEFAULT;
    HWND window = nullptr;
    MsiUiHandler handler;
};

UiState &state()
{
    static UiState instance;
    return instance;
}

} // namespace

bool MsiUiHandler::wants(UINT messageKind) const
{
    // The top byte of an INSTALLMESSAGE value picks the filter bit: INSTALLMESSAGE_ERROR
    // (0x01000000) gives bit 1. With no handler set, nothing is wanted.
    const UINT bit = (messageKind >> 24) & 0x1F;
    return handler && (filter & (1u << bit));
}

INSTALLUILEVEL MsiExternalUi::setInternalLevel(INSTALLUILEVEL level, HWND *window)
{
    UiState &ui = state();
    QMutexLocker locker(&ui.mutex);
    const INSTALLUILEVEL previous = ui.level;
    if (level != INSTALLUILEVEL_NOCHANGE)
        ui.level = level;
    if (window)
        std::swap(ui.window, *window);
    return previous;
}

INSTALLUI_HANDLER_RECORD MsiExternalUi::setRecordHandler(const MsiUiHandler &handler)
{
    UiState &ui = state();
    QMutexLocker locker(&ui.mutex);
    const INSTALLUI_HANDLER_RECORD previous = ui.handler.handler;
    ui.handler = handler;
    return previous;
}

MsiUiHandler MsiExternalUi::recordHandler()
{
    UiState &ui = state();
    QMutexLocker locker(&ui.mutex);
    return ui.handler;
}

} // namespace Platform
