#include "common/qthreadwithloop.h"

namespace QtPort {

// The program's one use: built once here for every caller.
template class QThreadWithLoop<int>;

} // namespace QtPort
