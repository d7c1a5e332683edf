// A check box or radio button whose caption wraps like a paragraph: a caption-less
// indicator beside a separate caption label, made to act as one button. Clicking the
// caption acts on the indicator, links in a rich caption stay clickable, and keyboard
// focus on the caption shows as a dotted frame around it.
//
// Users reach the parts directly: they name the indicator, connect its toggled and clicked
// signals and the caption's linkActivated.
#pragma once

#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

class WrappedButton : public QWidget
{
    Q_OBJECT

public:
    enum Kind { RadioButton = 0, CheckBox = 1 };

    // kind RadioButton or CheckBox gives an indicator, any other kind none. rich gives a
    // caption whose links can be clicked (BuddyLabel), else a plain one (ButtonLabel).
    WrappedButton(int kind, const QString &text, QWidget *parent = nullptr,
                  Qt::WindowFlags flags = Qt::WindowFlags(), bool rich = false);

    // The indicator, or null when the kind has none.
    QAbstractButton *indicator() const { return m_indicator; }
    QLabel *caption() const { return m_caption; }

    // Indented: the indicator centred beside the caption, with room on the left and around
    // the caption. Not indented: the indicator at the top and no margins at all.
    void setIndented(bool indented);
    bool isIndented() const { return m_indented; }

    // Called by the caption when it gains and loses keyboard focus.
    void showFocusFrame();
    void hideFocusFrame();

    // The caption and the indicator follow the widget.
    void setVisible(bool visible) override;

    static const int IndentMargin = 10;
    static const int CaptionMargin = 4;

private:
    QAbstractButton *m_indicator = nullptr;
    QLabel *m_caption = nullptr;
    bool m_indented = true;
    QHBoxLayout *m_layout = nullptr;
};
