/*
 * Builds the two-part button: an indicator without text for the radio and check kinds, and a
 * caption label after it in one row, where the caption takes the spare width. The indicator is the
 * caption's buddy and the widget's focus proxy, so clicks and focus on the whole widget reach it.
 * A plain caption gets this widget as owner so that it can switch the dotted focus frame.
 * Indentation and the focus frame both work through the caption's margin.
 */
#include "ui/wrappedbutton.h"

#include "ui/buddylabel.h"
#include "ui/buttonlabel.h"
#include "ui/layoutdirection.h"
#include "ui/wrappedcheckbox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

bool isAsciiOnly(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    for (const char byte : utf8) {
        // In UTF-8, any byte with the top bit set belongs to a non-ASCII character, so the first
        // such byte ends the test.
        if (static_cast<unsigned char>(byte) & 0x80)
            return false;
    }
    return true;
}

// What a screen reader is to say for the indicator: the caption without markup and
// without the mnemonic marks ("&&" stays one "&").
QString accessibleCaption(const QString &text)
{
    const QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    QString spoken;
    spoken.reserve(plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        // A single "&" is dropped and a doubled one is kept once: "Save && &Quit" becomes "Save &
        // Quit".
        if (plain.at(i) == QLatin1Char('&')) {
            if (i + 1 < plain.size() && plain.at(i + 1) == QLatin1Char('&'))
                spoken += plain.at(++i);
            continue;
        }
        spoken += plain.at(i);
    }
    // simplified folds the line breaks and runs of spaces that the HTML conversion may leave into
    // single spaces.
    return spoken.simplified();
}

} // namespace

WrappedButton::WrappedButton(int kind, const QString &text, QWidget *parent, Qt::WindowFlags flags, bool rich)
    : QWidget(parent, flags)
{
    if (kind == RadioButton)
        m_indicator = new WrappedCheckBox<QRadioButton>(this);
    else if (kind == CheckBox)
        m_indicator = new WrappedCheckBox<QCheckBox>(this);

    m_layout = new QHBoxLayout(this);
    LayoutDirection::apply(this);
    // Only the left margin is widened, matching the indented default of m_indented; the other
    // margins keep the style's values.
    QMargins margins = m_layout->contentsMargins();
    margins.setLeft(IndentMargin);
    m_layout->setContentsMargins(margins);

    if (rich) {
        auto *label = new BuddyLabel(text, this);
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::LinksAccessibleByKeyboard);
        m_caption = label;
    } else {
        m_caption = new ButtonLabel(text, this, this);
    }
    // A left-to-right caption in a right-to-left window would otherwise hug the far side
    // from the indicator.
    if (layoutDirection() == Qt::RightToLeft && isAsciiOnly(text))
        m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_caption->setMargin(CaptionMargin);

    if (m_indicator) {
        m_indicator->setAccessibleName(accessibleCaption(text));
        m_layout->addWidget(m_indicator);
        // With the indicator as buddy, the caption's forwarded mouse and key events reach it.
        m_caption->setBuddy(m_indicator);
        setFocusProxy(m_indicator);
    }
    m_layout->addWidget(m_caption, 1);

    // Height for width lets the wrapped caption grow taller as the row gets narrower.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Tab moves from the indicator to the caption, whose keyboard focus then shows the frame.
    if (m_indicator)
        setTabOrder(m_indicator, m_caption);
}

void WrappedButton::setIndented(bool indented)
{
    m_indented = indented;
    if (indented) {
        if (m_indicator)
            m_layout->setAlignment(m_indicator, Qt::AlignVCenter);
        QMargins margins = m_layout->contentsMargins();
        margins.setLeft(IndentMargin);
        m_layout->setContentsMargins(margins);
        m_caption->setMargin(CaptionMargin);
    } else {
        if (m_indicator)
            m_layout->setAlignment(m_indicator, Qt::AlignTop);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_caption->setMargin(0);
    }
}

// The frame takes the place of the margin, so that the text does not move.
void WrappedButton::showFocusFrame()
{
    m_caption->setStyleSheet(QStringLiteral("QLabel { border: 1px dotted black }"));
    if (m_indented)
        m_caption->setMargin(0);
}

void WrappedButton::hideFocusFrame()
{
    m_caption->setStyleSheet(QString());
    if (m_indented)
        m_caption->setMargin(CaptionMargin);
}

void WrappedButton::setVisible(bool visible)
{
    m_caption->setVisible(visible);
    if (m_indicator)
        m_indicator->setVisible(visible);
    QWidget::setVisible(visible);
}
