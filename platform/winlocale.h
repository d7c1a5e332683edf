// The user's locale as Windows reports it: the "lcid" fact of machine.json.
#pragma once

#include "platform/windefs.h"

using LCID = DWORD;

// The user's default locale id (1033 when machine.json gives none).
LCID GetUserDefaultLCID();
