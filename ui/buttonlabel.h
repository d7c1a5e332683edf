// The plain caption of a WrappedButton. Mouse and key events on it go to its buddy, the
// indicator, so that the caption and the indicator act as one button; keyboard focus on
// the caption is shown by the owner's focus frame.
#pragma once

#include <QLabel>

class WrappedButton;

class ButtonLabel : public QLabel
{
    Q_OBJECT

public:
    ButtonLabel(const QString &text, WrappedButton *owner, QWidget *parent = nullptr,
                Qt::WindowFlags flags = Qt::WindowFlags());

    // Whether the caption got its focus from the keyboard.
    bool hasKeyboardFocus() const { return m_keyboardFocus; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Sends a copy of event to the buddy: at its top-left corner while the pointer is on
    // the caption, outside it otherwise (so that releasing off the caption cancels).
    void forwardToBuddy(QMouseEvent *event);

    WrappedButton *m_owner;
    bool m_keyboardFocus = false;
};
