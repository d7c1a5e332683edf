// The files-in-use dialog: what it lists and offers, and the answer each way through it
// gives, with the dialog run modally and answered by the modal responder.
#include "tests/support/modalresponder.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmachine.h"
#include "ui/buttonlabel.h"
#include "ui/wrappedbutton.h"
#include "wizard/filesinusedialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Object names by which the tests find the two choices and the two buttons with findChild; a
// renamed widget makes each lookup below fail.
const QString YesCloseApps = QStringLiteral("FilesInUseDialog::RadioButton::YesCloseApps");
const QString NoCloseApps = QStringLiteral("FilesInUseDialog::RadioButton::NoCloseApps");
const QString OkButton = QStringLiteral("FilesInUseDialog::Button::OK");
const QString CancelButton = QStringLiteral("FilesInUseDialog::Button::Cancel");

// Three names in a fixed order, so that the list check can compare item i with entry i.
const QStringList Applications{QStringLiteral("Lesson Viewer"), QStringLiteral("Zelto Ink"),
                               QStringLiteral("Board Driver Service")};

// Marks every text of the dialog's translation context, so that a test sees which texts
// are translated there.
class MarkingTranslator : public QTranslator
{
public:
    // Answers only for the dialog's context, wrapping the source text in brackets, e.g. "OK"
    // becomes "[OK]"; the disambiguation and plural arguments are ignored.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "FilesInUseDialog") == 0)
            return QStringLiteral("[%1]").arg(QString::fromUtf8(sourceText));
        // A null string is QTranslator's way of giving no translation, so texts of every other
        // context, Qt's own included, keep their source form.
        return QString();
    }
    // Reports that the translator holds translations, as it has no loaded catalogue to be
    // non-empty from.
    bool isEmpty() const override { return false; }
};

// Clicks a button of the dialog, failing the test when there is none of that name.
ModalResponder::Action clickButton(const QString &objectName)
{
    // Builds a step for the modal responder; the lambda keeps its own copy of the name, since it
    // runs later, while the dialog is up.
    return ModalResponder::inspect([objectName](QWidget *dialog) {
        auto *button = dialog->findChild<QAbstractButton *>(objectName);
        // On a missing button the check records the failure and returns from the lambda before the
        // click.
        QVERIFY2(button, qPrintable(objectName));
        button->click();
    });
}

// Clicks the caption beside an indicator, as a user clicks the text of an option.
ModalResponder::Action clickCaptionOf(const QString &indicatorName)
{
    return ModalResponder::inspect([indicatorName](QWidget *dialog) {
        auto *indicator = dialog->findChild<QAbstractButton *>(indicatorName);
        QVERIFY2(indicator, qPrintable(indicatorName));
        // An option is a WrappedButton holding the indicator, so its caption is reached through
        // the indicator's parent; the cast gives null for any other parent.
        auto *option = qobject_cast<WrappedButton *>(indicator->parentWidget());
        QVERIFY(option);
        // A mouse click at the caption's centre, not click() on the indicator, so that the row
        // using it shows the caption selecting its option.
        QTest::mouseClick(option->caption(), Qt::LeftButton, Qt::NoModifier, option->caption()->rect().center());
    });
}

ModalResponder::Action askForRetry()
{
    // Calls the dialog's retry slot by name through the meta-object; invokeMethod returns false
    // when the dialog has no such invokable member, which fails the check.
    return ModalResponder::inspect([](QWidget *dialog) { QVERIFY(QMetaObject::invokeMethod(dialog, "retry")); });
}

ModalResponder::Action closeWindow()
{
    // Closing the window as the title bar does; the answers rows expect QDialog::Rejected and
    // Cancel from it.
    return ModalResponder::inspect([](QWidget *dialog) { dialog->close(); });
}

ModalResponder::Action clickOk()
{
    return clickButton(OkButton);
}

} // namespace

// Lets QList<ModalResponder::Action> travel through a QTest data column; addColumn and QFETCH need
// the type known to the meta-type system.
Q_DECLARE_METATYPE(QList<ModalResponder::Action>)

class FilesInUseTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void listsApplicationsAndOffersTwoChoices();
    void choicesExcludeEachOther();
    void textsTranslatedInItsContext();
    void answers_data();
    void answers();

private:
    QString screenshotPath(const QString &name) const;

    std::unique_ptr<TestMachine> m_machine;
};

void FilesInUseTest::init()
{
    // Resetting first ends the old machine before the new one is built; assigning make_unique
    // directly would build the new one while the old still exists.
    m_machine.reset();
    m_machine = std::make_unique<TestMachine>();
}

QString FilesInUseTest::screenshotPath(const QString &name) const
{
    // The qualified call reaches the free function that this member hides; e.g. "dialog" gives the
    // path for "filesinuse-dialog.png".
    return ::screenshotPath(QStringLiteral("filesinuse-") + name + QStringLiteral(".png"));
}

void FilesInUseTest::listsApplicationsAndOffersTwoChoices()
{
    QWidget page;
    page.resize(600, 420);
    FilesInUseDialog dialog(Applications, &page);
    QCOMPARE(dialog.parentWidget(), &page);
    // Sized as the handler sizes it, 0.85 and 0.95 of the page: here 510 by 399.
    dialog.resize(int(page.width() * 0.85), int(page.height() * 0.95));
    dialog.show();
    // Widget positions are settled only once the window is shown and exposed, so the position
    // checks below wait for it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *message = dialog.findChild<QLabel *>(QStringLiteral("FilesInUseDialog::Label::Message"));
    QVERIFY(message);
    QCOMPARE(message->text(),
             QStringLiteral("The following applications should be closed before continuing the install:"));
    QVERIFY(message->wordWrap());

    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("FilesInUseDialog::ListWidget::Applications"));
    QVERIFY(list);
    QCOMPARE(list->count(), Applications.size());
    for (int i = 0; i < Applications.size(); ++i)
        QCOMPARE(list->item(i)->text(), Applications.at(i));
    QCOMPARE(list->minimumWidth(), 325);

    auto *yes = dialog.findChild<QRadioButton *>(YesCloseApps);
    auto *no = dialog.findChild<QRadioButton *>(NoCloseApps);
    QVERIFY(yes);
    QVERIFY(no);
    // The first choice, closing applications, is checked before any click; the "ok without
    // touching the choice" row relies on it.
    QVERIFY(yes->isChecked());
    QVERIFY(!no->isChecked());
    auto *yesOption = qobject_cast<WrappedButton *>(yes->parentWidget());
    auto *noOption = qobject_cast<WrappedButton *>(no->parentWidget());
    QVERIFY(yesOption);
    QVERIFY(noOption);
    QCOMPARE(yesOption->caption()->text(),
             QStringLiteral("Automatically &close applications and attempt to restart them after setup is complete."));
    QCOMPARE(noOption->caption()->text(), QStringLiteral("Do &not close applications. (A Reboot may be required.)"));
    // Plain captions: no links to follow.
    QVERIFY(qobject_cast<ButtonLabel *>(yesOption->caption()));
    QVERIFY(qobject_cast<ButtonLabel *>(noOption->caption()));

    auto *ok = dialog.findChild<QPushButton *>(OkButton);
    auto *cancel = dialog.findChild<QPushButton *>(CancelButton);
    QVERIFY(ok);
    QVERIFY(cancel);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));

    // Top to bottom: text, list, the two choices, then OK left of Cancel on the right.
    const auto top = [&dialog](QWidget *widget) { return widget->mapTo(&dialog, QPoint(0, 0)).y(); };
    // Maps each widget's origin into dialog coordinates, since the widgets sit in different
    // layouts and their own y values cannot be compared.
    QVERIFY(top(message) < top(list));
    QVERIFY(top(list) < top(yesOption));
    QVERIFY(top(yesOption) < top(noOption));
    QVERIFY(top(noOption) < top(ok));
    QCOMPARE(top(ok), top(cancel));
    QVERIFY(ok->mapTo(&dialog, QPoint(0, 0)).x() < cancel->mapTo(&dialog, QPoint(0, 0)).x());
    // Cancel's right edge past three quarters of the width keeps the buttons on the right: with a
    // width of 510 it must lie beyond x 382.
    QVERIFY(cancel->mapTo(&dialog, QPoint(cancel->width(), 0)).x() > dialog.width() * 3 / 4);

    QVERIFY(dialog.grab().save(screenshotPath(QStringLiteral("dialog"))));
}

void FilesInUseTest::choicesExcludeEachOther()
{
    // Built without a parent and never shown: the group and the clicks work on hidden widgets.
    FilesInUseDialog dialog(Applications);
    auto *yes = dialog.findChild<QRadioButton *>(YesCloseApps);
    auto *no = dialog.findChild<QRadioButton *>(NoCloseApps);
    QVERIFY(yes && no);
    // Both choices must share one QButtonGroup and it must be exclusive, so that checking one
    // unchecks the other.
    QVERIFY(yes->group());
    QCOMPARE(yes->group(), no->group());
    QVERIFY(yes->group()->exclusive());

    no->click();
    QVERIFY(no->isChecked());
    QVERIFY(!yes->isChecked());
    yes->click();
    QVERIFY(yes->isChecked());
    QVERIFY(!no->isChecked());
}

void FilesInUseTest::textsTranslatedInItsContext()
{
    MarkingTranslator translator;
    // Installed only while the dialog is built: bracketed texts show they were translated at
    // construction, as the translator is gone before any check.
    QCoreApplication::installTranslator(&translator);
    FilesInUseDialog dialog({QStringLiteral("Lesson Viewer")});
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("FilesInUseDialog::Label::Message"))->text(),
             QStringLiteral("[The following applications should be closed before continuing the install:]"));
    const auto *no = dialog.findChild<QAbstractButton *>(NoCloseApps);
    QCOMPARE(qobject_cast<WrappedButton *>(no->parentWidget())->caption()->text(),
             QStringLiteral("[Do &not close applications. (A Reboot may be required.)]"));
    QCOMPARE(dialog.findChild<QPushButton *>(OkButton)->text(), QStringLiteral("[OK]"));
    QCOMPARE(dialog.findChild<QPushButton *>(CancelButton)->text(), QStringLiteral("[Cancel]"));
    // Application names are shown as they come.
    QCOMPARE(dialog.findChild<QListWidget *>()->item(0)->text(), QStringLiteral("Lesson Viewer"));
}

void FilesInUseTest::answers_data()
{
    QTest::addColumn<QList<ModalResponder::Action>>("actions");
    QTest::addColumn<int>("dialogResult");
    QTest::addColumn<int>("expected"); // a QMessageBox::StandardButton

    // Each row: the responder's actions in order, the exec result and the dialog's answer; with
    // the first choice left checked, OK gives Ok.
    QTest::newRow("ok without touching the choice")
        << QList<ModalResponder::Action>{clickOk()} << int(QDialog::Accepted) << int(QMessageBox::Ok);
    // Choosing not to close and then OK gives Ignore.
    QTest::newRow("do not close, ok") << QList<ModalResponder::Action>{clickButton(NoCloseApps), clickOk()}
                                      << int(QDialog::Accepted) << int(QMessageBox::Ignore);
    // The same answer reached through the caption, which must select its option as the indicator
    // does.
    QTest::newRow("do not close by its caption, ok")
        << QList<ModalResponder::Action>{clickCaptionOf(NoCloseApps), clickOk()} << int(QDialog::Accepted)
        << int(QMessageBox::Ignore);
    // Going back to the first choice restores Ok: the answer follows the final state, not the
    // first click.
    QTest::newRow("do not close, close again, ok")
        << QList<ModalResponder::Action>{clickButton(NoCloseApps), clickButton(YesCloseApps), clickOk()}
        << int(QDialog::Accepted) << int(QMessageBox::Ok);
    // Cancel gives Cancel whichever choice is checked, and closing the window counts the same.
    QTest::newRow("cancel") << QList<ModalResponder::Action>{clickButton(CancelButton)} << int(QDialog::Rejected)
                            << int(QMessageBox::Cancel);
    QTest::newRow("do not close, cancel")
        << QList<ModalResponder::Action>{clickButton(NoCloseApps), clickButton(CancelButton)}
        << int(QDialog::Rejected) << int(QMessageBox::Cancel);
    QTest::newRow("window closed") << QList<ModalResponder::Action>{closeWindow()} << int(QDialog::Rejected)
                                   << int(QMessageBox::Cancel);
    QTest::newRow("do not close, window closed")
        << QList<ModalResponder::Action>{clickButton(NoCloseApps), closeWindow()} << int(QDialog::Rejected)
        << int(QMessageBox::Cancel);
    // Once retry is asked, OK answers Retry whichever choice is checked; Cancel still gives
    // Cancel.
    QTest::newRow("retry asked, ok") << QList<ModalResponder::Action>{askForRetry(), clickOk()}
                                     << int(QDialog::Accepted) << int(QMessageBox::Retry);
    QTest::newRow("retry asked, do not close, ok")
        << QList<ModalResponder::Action>{clickButton(NoCloseApps), askForRetry(), clickOk()}
        << int(QDialog::Accepted) << int(QMessageBox::Retry);
    QTest::newRow("retry asked, cancel")
        << QList<ModalResponder::Action>{askForRetry(), clickButton(CancelButton)} << int(QDialog::Rejected)
        << int(QMessageBox::Cancel);
}

void FilesInUseTest::answers()
{
    QFETCH(QList<ModalResponder::Action>, actions);
    QFETCH(int, dialogResult);
    QFETCH(int, expected);

    QWidget page;
    page.resize(600, 420);
    page.show();
    // The parent is shown and exposed first, so the modal dialog opens over a visible window.
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // The data tag names the screenshot, each run of characters other than a to z turned into one
    // dash: "do not close, ok" gives "do-not-close-ok".
    const QString name = QString::fromLatin1(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("-"));
    ModalResponder responder;
    // A screenshot step comes before the row's own actions, so each row records the dialog as it
    // first appears.
    QList<ModalResponder::Action> all{ModalResponder::grabTo(screenshotPath(QStringLiteral("answer-") + name))};
    all += actions;
    responder.expect(QStringLiteral("FilesInUseDialog"), all);

    FilesInUseDialog dialog(Applications, &page);
    dialog.resize(int(page.width() * 0.85), int(page.height() * 0.95));
    // exec runs the dialog's own event loop until one of the responder's actions ends it.
    QCOMPARE(dialog.exec(), dialogResult);
    // Exactly one dialog is answered, and no other modal window appeared on the way.
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(responder.unexpected(), QStringList());
    // answer() holds the dialog's decision as a QMessageBox::StandardButton, compared as an int
    // like the data column.
    QCOMPARE(int(dialog.answer()), expected);
}

QTEST_MAIN(FilesInUseTest)
#include "tst_filesinuse.moc"
