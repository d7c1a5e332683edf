/*
 * Orders list lines by the shared collator's comparison of their texts; the other item's collator
 * is never consulted.
 */
#include "ui/collatedlistitem.h"

#include <QCollator>

CollatedListItem::CollatedListItem(const QString &text, QListWidget *list, int type,
                                   std::shared_ptr<const QCollator> collator)
    : QListWidgetItem(text, list, type)
    , m_collator(std::move(collator))
{
}

bool CollatedListItem::operator<(const QListWidgetItem &other) const
{
    return m_collator->compare(text(), other.text()) < 0;
}
