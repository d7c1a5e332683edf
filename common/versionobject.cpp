#include "common/versionobject.h"

namespace zeltolib {
namespace utils {

// Out of line so that the class has one home for its virtual table.
CVersionObject::~CVersionObject() = default;

} // namespace utils
} // namespace zeltolib
