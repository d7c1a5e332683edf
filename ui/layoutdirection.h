// The reading direction of the translation in use, for windows that are not children of the
// wizard (dialogs and message boxes) and for the wizard itself.
#pragma once

#include <Qt>

class QString;
class QWidget;

namespace LayoutDirection {
// Right-to-left when the translation of "QT_LAYOUT_DIRECTION" says "RTL", else left-to-right.
// Does nothing for a null widget.
void apply(QWidget *widget);

// The side where reading starts in a layout of that direction, as an absolute alignment: a
// label's text keeps to it whatever the direction of the text itself (a left-to-right name
// in a right-to-left window would otherwise go to the far side of a stretched label).
Qt::Alignment readingStart(Qt::LayoutDirection direction);

// The left-to-right mark (U+200E) that keeps a name written left to right as it is among
// right-to-left text.
constexpr char16_t LeftToRightMark = 0x200E;
// The right-to-left mark (U+200F): right-to-left installer logs write it into their action
// lines, and it sets a left-to-right name into right-to-left text.
constexpr char16_t RightToLeftMark = 0x200F;
// text with a left-to-right mark appended when the application lays out right to left, so
// that a name in a list keeps its own direction there; text as it is otherwise.
QString markedLeftToRight(const QString &text);
} // namespace LayoutDirection
