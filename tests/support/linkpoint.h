// Finding where a rich caption's link lies, for tests that click on or beside it.
#pragma once

#include "ui/buddylabel.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPoint>

// A point of the caption on (or off) its link, found by moving the mouse over the caption;
// (-100, -100) when there is none.
inline QPoint findLinkPoint(BuddyLabel *label, bool onLink)
{
    for (int y = 1; y < label->height() - 1; y += 2) {
        for (int x = 1; x < label->width() - 1; x += 3) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), label->mapToGlobal(QPoint(x, y)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(label, &move);
            if (label->hoveredLink().isEmpty() != onLink)
                return QPoint(x, y);
        }
    }
    return QPoint(-100, -100);
}
