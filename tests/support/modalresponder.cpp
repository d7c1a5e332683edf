/*
 * A timer started in the constructor calls poll every 20 ms. poll takes the active modal widget
 * and, if it is a new one, hands it the first queued answer when the class matches, or rejects it
 * as unexpected. Answers are queued by expect. Each answer is a list of actions from the static
 * factories, and each action is a function run on the dialog in order.
 */
#include "tests/support/modalresponder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPixmap>
#include <QWidget>

namespace {

const int PollIntervalMs = 20;

} // namespace

ModalResponder::ModalResponder(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(PollIntervalMs);
    // The timer fires from whichever event loop is running, including a dialog's own exec loop, so
    // poll still runs while the code under test is blocked inside it.
    connect(&m_timer, &QTimer::timeout, this, &ModalResponder::poll);
    m_timer.start();
}

ModalResponder::~ModalResponder() = default;

void ModalResponder::expect(const QString &className, const QList<Action> &actions)
{
    m_pending.append(Answer{className, actions});
}

ModalResponder::Action ModalResponder::click(const QString &buttonObjectName)
{
    return [buttonObjectName](QWidget *dialog) {
        if (auto *button = dialog->findChild<QAbstractButton *>(buttonObjectName))
            button->click();
        else
            qWarning("ModalResponder: no button named %s", qPrintable(buttonObjectName));
    };
}

ModalResponder::Action ModalResponder::clickStandard(QDialogButtonBox::StandardButton which)
{
    return [which](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            // A message box is tried first through its own standard buttons, whose values are cast
            // from QDialogButtonBox's. Otherwise every button box inside the dialog is searched.
            if (QAbstractButton *button =
                    box->button(static_cast<QMessageBox::StandardButton>(which))) {
                button->click();
                return;
            }
        }
        const QList<QDialogButtonBox *> boxes = dialog->findChildren<QDialogButtonBox *>();
        for (QDialogButtonBox *box : boxes) {
            if (QAbstractButton *button = box->button(which)) {
                button->click();
                return;
            }
        }
        qWarning("ModalResponder: no standard button 0x%x", unsigned(which));
    };
}

ModalResponder::Action ModalResponder::setText(const QString &lineEditObjectName,
                                               const QString &text)
{
    return [lineEditObjectName, text](QWidget *dialog) {
        if (auto *edit = dialog->findChild<QLineEdit *>(lineEditObjectName)) {
            edit->clear();
            edit->insert(text);
        } else {
            qWarning("ModalResponder: no line edit named %s", qPrintable(lineEditObjectName));
        }
    };
}

ModalResponder::Action ModalResponder::grabTo(const QString &path)
{
    return [path](QWidget *dialog) { dialog->grab().save(path); };
}

ModalResponder::Action ModalResponder::inspect(std::function<void(QWidget *dialog)> check)
{
    return check;
}

void ModalResponder::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // m_lastAnswered keeps a widget that is still shown after its actions from being answered
    // twice. Being a QPointer, it clears when that widget is deleted.
    if (!modal || !modal->isVisible() || modal == m_lastAnswered)
        return;
    m_lastAnswered = modal;

    const QString className = QString::fromLatin1(modal->metaObject()->className());
    // An empty class name matches any modal widget. On a mismatch the answer stays queued for a
    // later widget.
    if (m_pending.isEmpty()
        || (!m_pending.first().className.isEmpty() && m_pending.first().className != className)) {
        m_unexpected.append(className);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }

    const Answer answer = m_pending.takeFirst();
    ++m_answered;
    for (const Action &action : answer.actions)
        action(modal);
}
