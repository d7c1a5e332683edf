/*
 * Stores an icon and a text through its setters and turns them into widgets only when exec runs.
 * The first exec builds a grid: the icon at the top left, the word-wrapped text beside it and an
 * OK row below. Every exec refreshes the labels from the stored values and applies the
 * translation's direction before showing the box modally. Setters called while the box is open
 * change nothing on screen until the next exec.
 */
#include "ui/messagebox.h"

#include "ui/layoutdirection.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

const int Spacing = 20;
const int IconSize = 32;

QStyle::StandardPixmap standardPixmapFor(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning:
        return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question:
        return QStyle::SP_MessageBoxQuestion;
    default:
        // Information and any other value fall back to the information picture; NoIcon never gets
        // here, because showStoredContents handles it first.
        return QStyle::SP_MessageBoxInformation;
    }
}

} // namespace

CMessageBox::CMessageBox(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("CMessageBox::Window"));
}

void CMessageBox::setIcon(QMessageBox::Icon icon)
{
    m_icon = icon;
}

void CMessageBox::setText(const QString &text, Qt::TextFormat format)
{
    m_text = text;
    m_textFormat = format;
}

// The widgets are made on the first exec only; a box shown again gets its current icon
// and text put into them.
void CMessageBox::buildLayout()
{
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(Spacing);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("CMessageBox::Label::Icon"));
    m_layout->addWidget(m_iconLabel, 0, 0, Qt::AlignTop);

    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("CMessageBox::Label::Text"));
    m_textLabel->setWordWrap(true);
    m_textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                         | Qt::LinksAccessibleByKeyboard);
    m_textLabel->setOpenExternalLinks(true);
    m_layout->addWidget(m_textLabel, 0, 1, Qt::AlignTop);
    m_layout->setColumnStretch(1, 1);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_buttons->setObjectName(QStringLiteral("CMessageBox::ButtonBox::Buttons"));
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("CMessageBox::Button::OK"));
    // Any button in the box, here only OK, accepts the dialog, so exec returns Accepted.
    connect(m_buttons, &QDialogButtonBox::clicked, this, &QDialog::accept);
    m_layout->addWidget(m_buttons, 1, 0, 1, 2, Qt::AlignBottom);
}

void CMessageBox::showStoredContents()
{
    // The label is emptied and hidden, so no stale picture from an earlier exec stays; a later
    // exec with an icon shows it again.
    if (m_icon == QMessageBox::NoIcon) {
        m_iconLabel->clear();
        m_iconLabel->hide();
    } else {
        const QIcon icon = style()->standardIcon(standardPixmapFor(m_icon), nullptr, this);
        m_iconLabel->setPixmap(icon.pixmap(IconSize, QIcon::Normal, QIcon::Off));
        m_iconLabel->show();
    }
    m_textLabel->setTextFormat(m_textFormat);
    m_textLabel->setText(m_text);
}

int CMessageBox::exec()
{
    if (!m_layout)
        buildLayout();
    showStoredContents();
    // Applied on every exec, so a box kept across a change of translation shows the current
    // direction.
    LayoutDirection::apply(this);
    return QDialog::exec();
}
