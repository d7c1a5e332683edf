// Turns a function into a Qt slot.
#pragma once

#include <QObject>

#include <functional>

namespace QtPort {

// Wraps a function in the slot Slot(), so that any signal can trigger it.
// Through an automatic connection the function runs in the thread that owns
// this object, whichever thread emits the signal.
class Qtfier : public QObject
{
    Q_OBJECT

public:
    explicit Qtfier(std::function<void()> function);
    ~Qtfier() override;

public Q_SLOTS:
    // Calls the function; with none set this throws std::bad_function_call.
    virtual void Slot();

private:
    std::function<void()> m_function;
};

} // namespace QtPort
