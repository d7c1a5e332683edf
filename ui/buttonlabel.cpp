/*
 * Makes a plain caption stand in for its indicator. Mouse presses, moves and releases are sent to
 * the buddy as new events, placed at its corner or outside it, and key events are passed on as
 * they are. The indicator's own press, toggle and cancel handling then decides what happens.
 * Without a buddy, each handler falls back to the label's own behaviour. Focus events record
 * whether focus came from Tab or Backtab, and ask the owning WrappedButton to show or hide its
 * frame.
 */
#include "ui/buttonlabel.h"

#include "ui/wrappedbutton.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

ButtonLabel::ButtonLabel(const QString &text, WrappedButton *owner, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
    , m_owner(owner)
{
    // Word wrap lets a long caption grow taller instead of widening the button.
    setWordWrap(true);
    // Tab reaches the caption too, so that keyboard focus shows as the caption's frame.
    setFocusPolicy(Qt::StrongFocus);
}

void ButtonLabel::forwardToBuddy(QMouseEvent *event)
{
    QWidget *target = buddy();
    // Point (0,0) lies on any non-empty buddy and (-1,-1) on none. For example, a release at (300,
    // 5) beyond a 200-pixel-wide caption reaches the indicator at (-1,-1), off itself.
    const QPointF position = rect().contains(event->pos()) ? QPointF(0, 0) : QPointF(-1, -1);
    QMouseEvent forwarded(event->type(), position, target->mapTo(target->window(), position.toPoint()),
                          target->mapToGlobal(position.toPoint()), event->button(), event->buttons(),
                          event->modifiers());
    QCoreApplication::sendEvent(target, &forwarded);
}

void ButtonLabel::mousePressEvent(QMouseEvent *event)
{
    // A double click arrives here as a press too; the indicator only takes single clicks.
    if (buddy() && event->type() == QEvent::MouseButtonPress)
        forwardToBuddy(event);
    else
        QLabel::mousePressEvent(event);
}

void ButtonLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (buddy())
        forwardToBuddy(event);
    else
        QLabel::mouseReleaseEvent(event);
}

void ButtonLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (buddy())
        forwardToBuddy(event);
    else
        QLabel::mouseMoveEvent(event);
}

void ButtonLabel::keyPressEvent(QKeyEvent *event)
{
    if (buddy())
        QCoreApplication::sendEvent(buddy(), event);
    else
        QLabel::keyPressEvent(event);
}

void ButtonLabel::keyReleaseEvent(QKeyEvent *event)
{
    if (buddy())
        QCoreApplication::sendEvent(buddy(), event);
    else
        QWidget::keyReleaseEvent(event);
}

void ButtonLabel::focusInEvent(QFocusEvent *event)
{
    // Only the Tab and Backtab reasons set the flag, and only the mouse reason clears it. Any
    // other reason, such as the window becoming active again, leaves the flag as it was.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        m_keyboardFocus = true;
        break;
    case Qt::MouseFocusReason:
        m_keyboardFocus = false;
        break;
    default:
        break;
    }
    if (m_keyboardFocus)
        m_owner->showFocusFrame();
    QLabel::focusInEvent(event);
}

void ButtonLabel::focusOutEvent(QFocusEvent *event)
{
    if (m_keyboardFocus) {
        m_owner->hideFocusFrame();
        // Losing the focus to another window keeps the flag, so that the frame comes back
        // with the focus.
        if (event->reason() == Qt::MouseFocusReason)
            m_keyboardFocus = false;
    }
    QLabel::focusOutEvent(event);
}
