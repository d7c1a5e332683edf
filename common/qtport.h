// Bridges to the Qt event loop: waiting without freezing it, functions as
// slots, and one-shot threads with a loop of their own.
#pragma once

#include "common/qtfier.h"
#include "common/qthreadwithloop.h"
#include "common/waitwithqtevents.h"
