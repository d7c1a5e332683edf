/*
 * Shows the question dialog of an error report: three wrapped labels (the failure, the request to
 * send, and a link to the support site) above View Report, Send Report and Don't Send. View Report
 * opens the contents dialog given by setContents without closing this one. Send Report accepts and
 * Don't Send rejects, and the caller tells them apart by exec's result. Send Report is kept from
 * being the default both when built and at every show.
 */
#include "app/errorhandler.h"

#include "app/errorcontents.h"
#include "common/makerhosts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {

QLabel *textLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // Rich text lets the support address show as a link that opens in the browser.
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                   | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(true);
    return label;
}

} // namespace

ErrorHandler::ErrorHandler(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ErrorHandler"));
    auto *layout = new QGridLayout(this);

    const QString supportUrl = MakerHosts::supportSiteRoot();
    // The address is HTML-escaped before it goes into both the href and the shown text, so an "&"
    // in it stays a literal character.
    const QString supportLink = QStringLiteral("<a href=\"%1\">%1</a>").arg(supportUrl.toHtmlEscaped());
    layout->addWidget(textLabel(tr("An error occurred during installation."),
                                QStringLiteral("ErrorHandler::Label::Error"), this),
                      0, 0);
    layout->addWidget(textLabel(tr("Help Zelto to improve future releases by sending us an error report. The report "
                                   "is anonymous and confidential."),
                                QStringLiteral("ErrorHandler::Label::Improve"), this),
                      1, 0);
    layout->addWidget(textLabel(tr("For further assistance, please contact Zelto Support (%1).").arg(supportLink),
                                QStringLiteral("ErrorHandler::Label::Support"), this),
                      2, 0);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("ErrorHandler::ButtonBox::Answer"));
    // HelpRole makes this button emit helpRequested instead of closing the dialog.
    QPushButton *view = buttons->addButton(tr("View Report"), QDialogButtonBox::HelpRole);
    view->setObjectName(QStringLiteral("ErrorHandler::Button::ViewReport"));
    m_sendButton = buttons->addButton(tr("Send Report"), QDialogButtonBox::AcceptRole);
    m_sendButton->setObjectName(QStringLiteral("ErrorHandler::Button::SendReport"));
    // Sending takes a deliberate click: Enter never sends the report.
    m_sendButton->setDefault(false);
    m_sendButton->setAutoDefault(false);
    QPushButton *dontSend = buttons->addButton(tr("Don't Send"), QDialogButtonBox::RejectRole);
    dontSend->setObjectName(QStringLiteral("ErrorHandler::Button::DontSend"));
    layout->addWidget(buttons, 4, 0);

    // 400 x 200, grown in height where the wrapped texts need more (long translations).
    resize(400, qMax(200, layout->hasHeightForWidth() ? layout->totalHeightForWidth(400) : 0));

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &ErrorHandler::onViewReport);
}

void ErrorHandler::onViewReport()
{
    // Without contents the button does nothing.
    if (m_contents)
        m_contents->execErrorContents();
}

void ErrorHandler::showEvent(QShowEvent *event)
{
    // The button box makes its first accept button the default when it is shown; the report
    // is sent by a click only.
    m_sendButton->setDefault(false);
    QDialog::showEvent(event);
}
