/*
 * Picks the answer to a question raised while a package runs, and logs it. answer() checks the UI
 * level with answersItself: at the quiet levels automaticAnswer chooses a button at once,
 * otherwise askUser shows a modal message box titled after the title source's window. Either way,
 * buttonNames turns the offered and the chosen buttons into text for the debug log. An instance
 * holds only the title widget and the level given at construction.
 */
#include "wizard/installerquestions.h"

#include "common/logtext.h"
#include "common/uilevel.h"
#include "platform/winpower.h"

#include <QDebug>
#include <QStringList>
#include <QWidget>

// Names follow this table's order, not the order of the flags: Retry|Cancel gives "Retry, Cancel".
// Buttons missing from the table, such as Save or Help, are left out, and a set of only those
// gives "none".
QString InstallerQuestions::buttonNames(QMessageBox::StandardButtons buttons)
{
    static const QPair<QMessageBox::StandardButton, const char *> names[] = {
        {QMessageBox::Ok, "Ok"},         {QMessageBox::Yes, "Yes"},       {QMessageBox::YesToAll, "YesToAll"},
        {QMessageBox::No, "No"},         {QMessageBox::NoToAll, "NoToAll"}, {QMessageBox::Abort, "Abort"},
        {QMessageBox::Retry, "Retry"},   {QMessageBox::Ignore, "Ignore"}, {QMessageBox::Cancel, "Cancel"},
        {QMessageBox::Close, "Close"},   {QMessageBox::Discard, "Discard"},
    };
    QStringList found;
    for (const auto &name : names) {
        if (buttons.testFlag(name.first))
            found << QLatin1String(name.second);
    }
    return found.isEmpty() ? QStringLiteral("none") : found.join(QStringLiteral(", "));
}

InstallerQuestions::InstallerQuestions(QWidget *titleSource, int uiLevel)
    : m_titleSource(titleSource)
    , m_uiLevel(uiLevel)
{
}

bool InstallerQuestions::answersItself(int uiLevel)
{
    // The level's base decides, not the whole value with its flag bits.
    const int level = UiLevel::base(uiLevel);
    return level == UiLevel::None || level == UiLevel::Basic;
}

QMessageBox::StandardButtons InstallerQuestions::automaticAnswer(QMessageBox::StandardButtons buttons)
{
    // The first button of this list found in the set wins: Retry|Cancel gives Cancel, and
    // Abort|Retry|Ignore gives Ignore.
    static const QMessageBox::StandardButton preferred[] = {
        QMessageBox::Ignore, QMessageBox::YesToAll, QMessageBox::Yes,   QMessageBox::Ok,    QMessageBox::Abort,
        QMessageBox::Cancel, QMessageBox::NoToAll,  QMessageBox::No,    QMessageBox::Retry, QMessageBox::Close,
    };
    for (QMessageBox::StandardButton button : preferred) {
        if (buttons.testFlag(button))
            return button;
    }
    // A set holding none of the preferred buttons and no Discard, such as Save alone, yields an
    // empty answer.
    return buttons & QMessageBox::Discard;
}

QMessageBox::StandardButtons InstallerQuestions::answer(const QString &text, QMessageBox::StandardButtons buttons,
                                                        QMessageBox::Icon icon) const
{
    // The question and its answer stay in the log, whoever answered: at the quiet levels
    // nobody sees the question, and a failure that follows is explained by it.
    const bool automatic = answersItself(m_uiLevel);
    // At the quiet levels no message box is built at all.
    const QMessageBox::StandardButtons given = automatic ? automaticAnswer(buttons) : askUser(text, buttons, icon);
    qDebug().noquote() << QStringLiteral("Installer question: \"%1\" - buttons: %2 - answered %3: %4")
                              .arg(LogText::escaped(text), buttonNames(buttons),
                                   automatic ? QStringLiteral("automatically") : QStringLiteral("by the user"),
                                   buttonNames(given));
    return given;
}

QMessageBox::StandardButtons InstallerQuestions::askUser(const QString &text, QMessageBox::StandardButtons buttons,
                                                         QMessageBox::Icon icon) const
{
    const QString title = m_titleSource ? m_titleSource->window()->windowTitle() : QString();
    QMessageBox box(icon, title, text, buttons);
    box.setObjectName(QStringLiteral("CInstallerPage::MessageBox::InstallerQuestion"));
    // The computer may sleep while the question waits for the user.
    const EXECUTION_STATE previous = SetThreadExecutionState(ES_CONTINUOUS);
    // The value exec returns is taken as the pressed button's flag.
    const int pressed = box.exec();
    SetThreadExecutionState(previous);
    return QMessageBox::StandardButtons(pressed);
}
