// Power requests of a thread: whether Windows may let the computer sleep while the thread
// works. The stand-in keeps each thread's continuous state and journals every change of it;
// it never changes this computer's power settings.
#pragma once

#include "platform/windefs.h"

using EXECUTION_STATE = DWORD;

constexpr EXECUTION_STATE ES_SYSTEM_REQUIRED = 0x00000001;
constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x00000002;
constexpr EXECUTION_STATE ES_USER_PRESENT = 0x00000004;
constexpr EXECUTION_STATE ES_AWAYMODE_REQUIRED = 0x00000040;
constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000u;

// With ES_CONTINUOUS the flags become the thread's lasting state; without it they only
// reset the idle timers once. Returns the thread's previous state, or 0 for unknown flags
// (the state is then unchanged). A thread starts with ES_CONTINUOUS alone.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags);
