#include "wizard/installerquestions.h"

#include "common/uilevel.h"
#include "platform/winpower.h"

#include <QWidget>

InstallerQuestions::InstallerQuestions(QWidget *titleSource, int uiLevel)
    : m_titleSource(titleSource)
    , m_uiLevel(uiLevel)
{
}

bool InstallerQuestions::answersItself(int uiLevel)
{
    const int level = UiLevel::base(uiLevel);
    return level == UiLevel::None || level == UiLevel::Basic;
}

QMessageBox::StandardButtons InstallerQuestions::automaticAnswer(QMessageBox::StandardButtons buttons)
{
    static const QMessageBox::StandardButton preferred[] = {
        QMessageBox::Ignore, QMessageBox::YesToAll, QMessageBox::Yes,   QMessageBox::Ok,    QMessageBox::Abort,
        QMessageBox::Cancel, QMessageBox::NoToAll,  QMessageBox::No,    QMessageBox::Retry, QMessageBox::Close,
    };
    for (QMessageBox::StandardButton button : preferred) {
        if (buttons.testFlag(button))
            return button;
    }
    return buttons & QMessageBox::Discard;
}

QMessageBox::StandardButtons InstallerQuestions::answer(const QString &text, QMessageBox::StandardButtons buttons,
                                                        QMessageBox::Icon icon) const
{
    if (answersItself(m_uiLevel))
        return automaticAnswer(buttons);
    return askUser(text, buttons, icon);
}

QMessageBox::StandardButtons InstallerQuestions::askUser(const QString &text, QMessageBox::StandardButtons buttons,
                                                         QMessageBox::Icon icon) const
{
    const QString title = m_titleSource ? m_titleSource->window()->windowTitle() : QString();
    QMessageBox box(icon, title, text, buttons);
    box.setObjectName(QStringLiteral("CInstallerPage::MessageBox::InstallerQuestion"));
    // The computer may sleep while the question waits for the user.
    const EXECUTION_STATE previous = SetThreadExecutionState(ES_CONTINUOUS);
    const int pressed = box.exec();
    SetThreadExecutionState(previous);
    return QMessageBox::StandardButtons(pressed);
}
