/*
 * Builds the dialog that lists an error report's contents. Callers collect label and value facts
 * with addPair and existing files with addFile, and execErrorContents turns them into table rows.
 * Facts come first, under their own labels; files follow under "File", each with a ViewButton that
 * carries the path, the skip count and the current mask. clear resets m_filled, so a report
 * gathered again is rebuilt on its next show.
 */
#include "app/errorcontents.h"

#include "app/viewbutton.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const int DialogWidth = 800;
const int DialogHeight = 400;
// Room left beside the value column for the row labels and the "View" column.
const int OtherColumnsWidth = 250;

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

ErrorContents::ErrorContents(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint)
    , m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("ErrorContents"));
    resize(DialogWidth, DialogHeight);

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(tr("Report contents:"), this);
    heading->setObjectName(QStringLiteral("ErrorContents::Label::Heading"));
    heading->setWordWrap(true);
    layout->addWidget(heading);

    m_table->setObjectName(QStringLiteral("ErrorContents::Table::Contents"));
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({tr("Value"), tr("View")});
    // 800 - 250 = 550 pixels for the value column; the row labels and the View column share what
    // is left.
    m_table->setColumnWidth(0, DialogWidth - OtherColumnsWidth);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("ErrorContents::ButtonBox::Close"));
    // The Close button has the reject role, so its rejected signal is routed to accept: closing
    // the viewer is a normal close.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void ErrorContents::clear()
{
    m_pairs.clear();
    m_files.clear();
    m_filled = false;
}

void ErrorContents::addPair(const QString &label, const QString &value)
{
    m_pairs.append(qMakePair(label, value));
}

void ErrorContents::addFile(const QString &path, qint64 skip)
{
    const QFileInfo info(path);
    // A missing file is dropped without a word, so every listed path existed when it was added.
    if (!info.exists())
        return;
    m_files.append(qMakePair(QDir::toNativeSeparators(info.absoluteFilePath()), skip));
}

void ErrorContents::execErrorContents()
{
    // Rows are built once per report; showing the dialog again reuses the table and its view
    // buttons.
    if (!m_filled) {
        fillTable();
        m_filled = true;
    }
    exec();
}

void ErrorContents::fillTable()
{
    // Rows of an earlier report go, with their buttons.
    m_table->setRowCount(0);
    m_table->setRowCount(m_pairs.size() + m_files.size());

    int row = 0;
    for (const Pair &pair : qAsConst(m_pairs)) {
        m_table->setVerticalHeaderItem(row, new QTableWidgetItem(pair.first));
        m_table->setItem(row, 0, readOnlyItem(pair.second));
        ++row;
    }
    for (const File &file : qAsConst(m_files)) {
        m_table->setVerticalHeaderItem(row, new QTableWidgetItem(tr("File")));
        m_table->setItem(row, 0, readOnlyItem(file.first));
        auto *button = new ViewButton(file.first, file.second);
        button->setObjectName(QStringLiteral("ErrorContents::Button::View"));
        // The mask is read when the table is filled, so setSecretMask must come before the first
        // execErrorContents after clear.
        button->setSecretMask(m_mask);
        m_table->setCellWidget(row, 1, button);
        ++row;
    }
}
