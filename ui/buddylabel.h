// The rich caption of a WrappedButton. A click on one of its links activates the link; a
// click anywhere else clicks its buddy, the indicator, as if the caption were part of it.
#pragma once

#include <QLabel>

class BuddyLabel : public QLabel
{
    Q_OBJECT

public:
    explicit BuddyLabel(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QString hoveredLink() const { return m_hoveredLink; }

    // How long the buddy shows as pressed when the caption clicks it.
    static const int ClickAnimationMs = 100;

public slots:
    // The link under the mouse; empty when the mouse leaves the link.
    void OnLinkHovered(const QString &link);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The 5 pixels left of the caption reach towards the indicator.
    bool isWithinCaption(const QPoint &position) const;

    QString m_hoveredLink;
    bool m_pressedOnLink = false;
};
