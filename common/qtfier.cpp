/*
 * Keeps the function by move and calls it each time Slot fires.
 */
#include "common/qtfier.h"

#include <utility>

namespace QtPort {

Qtfier::Qtfier(std::function<void()> function)
    : QObject(nullptr)
    , m_function(std::move(function))
{
}

Qtfier::~Qtfier() = default;

void Qtfier::Slot()
{
    m_function();
}

} // namespace QtPort
