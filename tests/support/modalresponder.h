// Answers modal dialogs and message boxes for widget tests on the offscreen platform.
//
// Answers are queued before the code under test opens its dialog; each one is given to
// the next modal widget that appears (QApplication::activeModalWidget, polled from a
// timer that also runs inside the dialog's own event loop), in queue order.
//
//     ModalResponder responder;
//     responder.expect("QtDownloader::ProxyDialog",
//                      {ModalResponder::setText("ProxyDialog::LineEdit::UserName", "ann"),
//                       ModalResponder::click("ProxyDialog::Button::OK")});
//     ... code that runs the dialog ...
//     QCOMPARE(responder.answeredCount(), 1);
#pragma once

#include <QDialogButtonBox>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

class ModalResponder : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(QWidget *dialog)>;

    explicit ModalResponder(QObject *parent = nullptr);
    ~ModalResponder() override;

    // The next modal widget gets the actions, in order. className (the meta-object's
    // class name, "QMessageBox", "QtDownloader::ProxyDialog", ...) must match unless it
    // is empty; a widget of another class is recorded as unexpected and rejected.
    void expect(const QString &className, const QList<Action> &actions);

    // Actions.
    // Clicks the button with this object name.
    static Action click(const QString &buttonObjectName);
    // Clicks the standard button of the dialog's button box (or message box).
    static Action clickStandard(QDialogButtonBox::StandardButton button);
    // Types the text into the line edit with this object name.
    static Action setText(const QString &lineEditObjectName, const QString &text);
    // Saves a picture of the dialog (QWidget::grab) to the path.
    static Action grabTo(const QString &path);
    // Any check on the dialog, e.g. capturing what it shows.
    static Action inspect(std::function<void(QWidget *dialog)> check);

    int answeredCount() const { return m_answered; }
    int pendingCount() const { return m_pending.size(); }
    // Class names of modal widgets that appeared with no matching answer queued.
    QStringList unexpected() const { return m_unexpected; }

private slots:
    void poll();

private:
    struct Answer
    {
        QString className;
        QList<Action> actions;
    };

    QTimer m_timer;
    QList<Answer> m_pending;
    QPointer<QWidget> m_lastAnswered;
    QStringList m_unexpected;
    int m_answered = 0;
};
