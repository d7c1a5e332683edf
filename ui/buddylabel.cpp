/*
 * A label that clicks its buddy button, or activates the link under the pointer, through its own
 * press and release tracking in place of QLabel's.
 */
#include "ui/buddylabel.h"

#include <QAbstractButton>
#include <QMouseEvent>

namespace {

// Pixels left of the label that still count as on it: x = -5 counts, x = -6 does not.
const int ReachTowardsIndicator = 5;

} // namespace

BuddyLabel::BuddyLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
    connect(this, &QLabel::linkHovered, this, &BuddyLabel::OnLinkHovered);
}

void BuddyLabel::OnLinkHovered(const QString &link)
{
    m_hoveredLink = link;
}

// QLabel's own press and release handling would select text and activate links by itself.
void BuddyLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressedOnLink = !m_hoveredLink.isEmpty();
    event->accept();
}

void BuddyLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool onLink = !m_hoveredLink.isEmpty();
    // Press and release must both be on a link or both off one, and the release must fall within
    // the caption.
    if (onLink != m_pressedOnLink || !isWithinCaption(event->pos()))
        return;
    if (onLink) {
        emit linkActivated(m_hoveredLink);
        return;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(buddy()))
        button->animateClick(ClickAnimationMs);
}

bool BuddyLabel::isWithinCaption(const QPoint &position) const
{
    return position.x() >= -ReachTowardsIndicator && position.x() <= width() - 1 && position.y() >= 0
        && position.y() <= height() - 1;
}
