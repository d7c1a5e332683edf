/*
 * Reads the reading direction from the current translation and turns it into layout directions,
 * absolute alignments and direction marks.
 */
#include "ui/layoutdirection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

void LayoutDirection::apply(QWidget *widget)
{
    if (!widget)
        return;
    // The translations carry the direction in the wizard's context.
    const bool rightToLeft =
        QCoreApplication::translate("CCorrimand", "QT_LAYOUT_DIRECTION") == QLatin1String("RTL");
    widget->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

Qt::Alignment LayoutDirection::readingStart(Qt::LayoutDirection direction)
{
    // AlignAbsolute keeps AlignLeft meaning the left side in a right-to-left layout, where Qt
    // would otherwise mirror it.
    return Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

QString LayoutDirection::markedLeftToRight(const QString &text)
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? text + QChar(LeftToRightMark) : text;
}
