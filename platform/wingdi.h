// The screen's device context of the stand-in: its resolution is machine.json's
// "screenDpi" (96 unless set). There are no windows here: only the screen (no window) has
// a device context.
#pragma once

#include "platform/windefs.h"

struct HWND__;
using HWND = HWND__ *;
struct HDC__;
using HDC = HDC__ *;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

constexpr LONG ERROR_INVALID_WINDOW_HANDLE = 1400;

// Null window: the screen. Any other window fails with ERROR_INVALID_WINDOW_HANDLE.
HDC GetDC(HWND window);
// 1 when the context was released, 0 for an unknown one.
int ReleaseDC(HWND window, HDC deviceContext);
// LOGPIXELSX and LOGPIXELSY: the screen's dots per inch; 0 for other indexes and for an
// unknown context.
int GetDeviceCaps(HDC deviceContext, int index);
