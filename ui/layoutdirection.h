// The reading direction of the translation in use, for windows that are not children of the
// wizard (dialogs and message boxes) and for the wizard itself.
#pragma once

class QWidget;

namespace LayoutDirection {
// Right-to-left when the translation of "QT_LAYOUT_DIRECTION" says "RTL", else left-to-right.
// Does nothing for a null widget.
void apply(QWidget *widget);
} // namespace LayoutDirection
