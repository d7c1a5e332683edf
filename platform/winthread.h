// Thread identity calls of the stand-in.
#pragma once

#include "platform/windefs.h"

// The calling thread's system-wide id: small, stable for the thread's life and
// different for every live thread, as on Windows.
DWORD GetCurrentThreadId();
