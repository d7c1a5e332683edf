// A line of a sorted QListWidget that sorts as the user reads: by a collator of the UI's
// language ("Dänisch" before "Deutsch" in German), not by the code points of its text.
#pragma once

#include <QListWidgetItem>

#include <memory>

class QCollator;

class CollatedListItem : public QListWidgetItem
{
public:
    // The lines of one list share one collator.
    CollatedListItem(const QString &text, QListWidget *list, int type, std::shared_ptr<const QCollator> collator);

    bool operator<(const QListWidgetItem &other) const override;

private:
    std::shared_ptr<const QCollator> m_collator;
};
