/*
 * Qt Test cases for WrappedButton, a button made of an indicator widget and a separate
 * word-wrapping caption label, and for the CMessageBox dialog. Each button test builds the widget,
 * drives it with mouse and key events on the caption or the indicator, and checks the indicator's
 * state, focus, margins and geometry. CMessageBox::exec blocks, so each dialog test first
 * registers a ModalResponder that acts when a dialog named CMessageBox appears: it inspects the
 * labels, saves a screenshot and presses OK. ScopedTranslator supplies a translation that asks for
 * right-to-left layout, and init gives every test a fresh TestMachine.
 */
#include "tests/support/openedurls.h"
#include "tests/support/modalresponder.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmachine.h"
#include "tests/support/linkpoint.h"
#include "ui/buddylabel.h"
#include "ui/buttonlabel.h"
#include "ui/messagebox.h"
#include "ui/wrappedbutton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Long enough to wrap over several lines at the 300 and 400 pixel widths used below;
// captionWrapsLikeAParagraph checks for more than two line heights.
const QString LongCaption = QStringLiteral(
    "Install the interactive display drivers so that the board, its pens and its buttons work with this "
    "computer. The drivers start with Windows and stay in the notification area.");

// The wizard's translation turning its widgets right-to-left.
class RightToLeftTranslator : public QTranslator
{
public:
    // Only QT_LAYOUT_DIRECTION in context CCorrimand gets "RTL"; every other lookup gets an empty
    // string, which leaves that text untranslated. Tests that install this translator expect
    // right-to-left layout from WrappedButton and CMessageBox.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "CCorrimand") == 0 && qstrcmp(sourceText, "QT_LAYOUT_DIRECTION") == 0)
            return QStringLiteral("RTL");
        return QString();
    }
    // Overridden because a QTranslator with no loaded file reports itself empty, and this one
    // holds its single answer in code.
    bool isEmpty() const override { return false; }
};

// Installs the translator for one scope.
class ScopedTranslator
{
public:
    // Widgets built while this object lives see the right-to-left translation; removing it in the
    // destructor keeps that direction out of later tests.
    ScopedTranslator() { QCoreApplication::installTranslator(&m_translator); }
    ~ScopedTranslator() { QCoreApplication::removeTranslator(&m_translator); }

private:
    RightToLeftTranslator m_translator;
};

// Builds the event by hand and delivers it with sendEvent, so press, move and release arrive
// exactly as given. The event's own button is Left except for a move, which carries none; buttons
// is the state after the event, so callers pass NoButton on release.
void mouseEventTo(QWidget *widget, QEvent::Type type, const QPoint &position, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Shows the button alone in the window, at that size (the layout's own where none is given).
bool showAlone(QWidget &window, WrappedButton *button, const QSize &size = QSize())
{
    // The layout belongs to the window and holds the button as its only item; with an invalid size
    // the window keeps the size the layout gives it. The result is false when the window is not
    // exposed in time, and callers wrap it in QVERIFY.
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(button);
    if (size.isValid())
        window.resize(size);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

// Each private slot is a test case run by QTEST_MAIN; a slot ending in _data supplies the rows for
// the test of the same name.
class WidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void captionWrapsLikeAParagraph();
    void clickOnCaptionActsOnIndicator_data();
    void clickOnCaptionActsOnIndicator();
    void doubleClickOnCaptionTogglesOnce();
    void keyboardTogglesThroughCaption();
    void tabShowsFocusFrameAndMouseDoesNot();
    void richCaptionLinkActivatesWithoutToggling();
    void richCaptionPlainPartClicksIndicator();
    void hidingHidesCaptionAndIndicator();
    void indicatorGetsAccessibleName_data();
    void indicatorGetsAccessibleName();
    void indentation();
    void rightToLeftCaptionAlignment_data();
    void rightToLeftCaptionAlignment();

    void messageBoxShowsTextAndOk();
    void messageBoxIcons_data();
    void messageBoxIcons();
    void messageBoxClosedWithoutOkIsRejected();
    void messageBoxLayoutBuiltOnce();
    void messageBoxLinkOpensInBrowser();
    void messageBoxRightToLeft();

private:
    QString screenshotPath(const QString &name) const;

    // Recreated by init before every test and destroyed on the next init or with the test object.
    std::unique_ptr<TestMachine> m_machine;
};

void WidgetsTest::init()
{
    // The old machine goes first: it puts back the folder it found when it was made.
    m_machine.reset();
    // The reset above cannot be folded into this assignment: make_unique would build the new
    // machine while the old one still existed.
    m_machine = std::make_unique<TestMachine>();
}

QString WidgetsTest::screenshotPath(const QString &name) const
{
    // A name such as focus-frame becomes widgets-focus-frame.png, passed to the free
    // screenshotPath to resolve.
    return ::screenshotPath(QStringLiteral("widgets-") + name + QStringLiteral(".png"));
}

// The indicator is a bare QCheckBox with no text, and the words live in a word-wrapping
// ButtonLabel. Both the caption's buddy and the button's focus proxy are the indicator, so focus
// sent to the caption or the button reaches the box.
void WidgetsTest::captionWrapsLikeAParagraph()
{
    QWidget window;
    auto *button = new WrappedButton(WrappedButton::CheckBox, LongCaption, &window);
    QVERIFY(showAlone(window, button, QSize(300, 280)));

    QVERIFY(button->indicator());
    QVERIFY(qobject_cast<QCheckBox *>(button->indicator()));
    QVERIFY(button->indicator()->text().isEmpty());
    QVERIFY(qobject_cast<ButtonLabel *>(button->caption()));
    QVERIFY(button->caption()->wordWrap());
    QCOMPARE(button->caption()->buddy(), static_cast<QWidget *>(button->indicator()));
    QCOMPARE(button->focusProxy(), static_cast<QWidget *>(button->indicator()));
    // Several lines, all inside the window's width.
    const int lineHeight = button->caption()->fontMetrics().height();
    // The measured height is printed on failure to help judge the wrap.
    QVERIFY2(button->caption()->height() > 2 * lineHeight, qPrintable(QString::number(button->caption()->height())));
    QVERIFY(button->geometry().right() <= window.width());
    // Height-for-width lets the layout give the wrapped caption the height it needs at a given
    // width; the Minimum vertical policy lets it grow beyond its hint but not shrink below it.
    QVERIFY(button->sizePolicy().hasHeightForWidth());
    QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    // The caption lies beside the indicator, not over it.
    QVERIFY(button->caption()->geometry().left() >= button->indicator()->geometry().right());
    // The grab saves what the window shows; a failed save fails the test.
    QVERIFY(window.grab().save(screenshotPath(QStringLiteral("wrapped-check-box"))));
}

// Each kind is tried twice: released on the caption's centre, which completes a click, and
// released outside, which cancels it.
void WidgetsTest::clickOnCaptionActsOnIndicator_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<bool>("checkedAfter");

    QTest::newRow("check box, released on caption") << int(WrappedButton::CheckBox) << true << true;
    QTest::newRow("check box, released outside") << int(WrappedButton::CheckBox) << false << false;
    QTest::newRow("radio button, released on caption") << int(WrappedButton::RadioButton) << true << true;
    QTest::newRow("radio button, released outside") << int(WrappedButton::RadioButton) << false << false;
}

void WidgetsTest::clickOnCaptionActsOnIndicator()
{
    QFETCH(int, kind);
    QFETCH(bool, releaseInside);
    QFETCH(bool, checkedAfter);

    QWidget window;
    auto *button = new WrappedButton(kind, LongCaption, &window);
    QVERIFY(showAlone(window, button, QSize(400, 200)));
    QSignalSpy clicked(button->indicator(), &QAbstractButton::clicked);

    QLabel *caption = button->caption();
    const QPoint inside = caption->rect().center();
    // Twenty pixels past the caption's bottom-right corner, so the point lies outside in both
    // directions.
    const QPoint outside(caption->width() + 20, caption->height() + 20);
    QTest::mousePress(caption, Qt::LeftButton, Qt::NoModifier, inside);
    // A press on the caption presses the indicator, just as a press on the box itself would.
    QVERIFY(button->indicator()->isDown());
    // The move comes before the release so the pointer is seen leaving before the button is let
    // go.
    QTest::mouseMove(caption, releaseInside ? inside : outside);
    QTest::mouseRelease(caption, Qt::LeftButton, Qt::NoModifier, releaseInside ? inside : outside);

    QCOMPARE(button->indicator()->isChecked(), checkedAfter);
    // A cancelled press emits no clicked signal at all, rather than a click that leaves the state
    // unchanged.
    QCOMPARE(clicked.count(), checkedAfter ? 1 : 0);
    QVERIFY(!button->indicator()->isDown());
}

void WidgetsTest::doubleClickOnCaptionTogglesOnce()
{
    // A top-level button with no parent window, shown by itself.
    WrappedButton button(WrappedButton::CheckBox, QStringLiteral("Start the system menu"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    // What a double click delivers: a click, then a double-click press and its release.
    const QPoint centre = button.caption()->rect().center();
    QTest::mouseClick(button.caption(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(button.caption(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(button.caption(), Qt::LeftButton, Qt::NoModifier, centre);
    // Only the first click may toggle; if the double-click press counted as a second click, the
    // box would end unchecked.
    QVERIFY(button.indicator()->isChecked());
}

void WidgetsTest::keyboardTogglesThroughCaption()
{
    WrappedButton button(WrappedButton::CheckBox, QStringLiteral("Start the system menu"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    // Space on the indicator, as on any check box.
    QTest::keyClick(button.indicator(), Qt::Key_Space);
    QVERIFY(button.indicator()->isChecked());
    // Space on the caption acts on the indicator.
    QTest::keyClick(button.caption(), Qt::Key_Space);
    // Two presses on the caption give two toggles, so every Space is forwarded, not only the
    // first.
    QVERIFY(!button.indicator()->isChecked());
    QTest::keyClick(button.caption(), Qt::Key_Space);
    QVERIFY(button.indicator()->isChecked());
}

void WidgetsTest::tabShowsFocusFrameAndMouseDoesNot()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *button = new WrappedButton(WrappedButton::CheckBox, QStringLiteral("Launch the notification program"), &window);
    auto *after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(button);
    layout->addWidget(after);
    window.show();
    // The window must be active for Tab to move focus among its children.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *caption = qobject_cast<ButtonLabel *>(button->caption());
    QVERIFY(caption);

    before->setFocus(Qt::OtherFocusReason);
    // Tab from the first line edit lands on the indicator; the caption shows no frame while the
    // indicator holds focus.
    QTest::keyClick(&window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button->indicator()));
    QVERIFY(caption->styleSheet().isEmpty());

    // A second Tab reaches the caption, which is in the tab chain on its own; while it shows the
    // dotted frame its margin drops to 0.
    QTest::keyClick(&window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(caption));
    QCOMPARE(caption->styleSheet(), QStringLiteral("QLabel { border: 1px dotted black }"));
    QCOMPARE(caption->margin(), 0);
    QVERIFY(window.grab().save(screenshotPath(QStringLiteral("focus-frame"))));
    // Space on the focused caption toggles the box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(button->indicator()->isChecked());

    // Leaving the caption by Tab removes the frame and gives the margin back.
    QTest::keyClick(&window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(after));
    QVERIFY(caption->styleSheet().isEmpty());
    QCOMPARE(caption->margin(), WrappedButton::CaptionMargin);

    // Back with Shift+Tab: the frame returns.
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(caption));
    QVERIFY(!caption->styleSheet().isEmpty());

    // A mouse click on the caption gives it the focus without a frame.
    after->setFocus(Qt::MouseFocusReason);
    QVERIFY(caption->styleSheet().isEmpty());
    QTest::mouseClick(caption, Qt::LeftButton, Qt::NoModifier, caption->rect().center());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(caption));
    // The caption holds focus yet reports no keyboard focus, so it keeps its margin and shows no
    // frame.
    QVERIFY(!caption->hasKeyboardFocus());
    QVERIFY(caption->styleSheet().isEmpty());
    QCOMPARE(caption->margin(), WrappedButton::CaptionMargin);
}

void WidgetsTest::richCaptionLinkActivatesWithoutToggling()
{
    QWidget window;
    // The trailing true selects a rich-text caption, which the cast below expects to be a
    // BuddyLabel.
    auto *button = new WrappedButton(
        WrappedButton::CheckBox,
        QStringLiteral("<a href='showLicenseAgreement()'>&terms of use and all the other conditions</a>"),
        &window, Qt::WindowFlags(), true);
    QVERIFY(showAlone(window, button, QSize(420, 120)));
    auto *caption = qobject_cast<BuddyLabel *>(button->caption());
    QVERIFY(caption);
    QVERIFY(caption->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
    QSignalSpy activated(caption, &QLabel::linkActivated);

    // findLinkPoint with true gives a point over the link; the next lines check that it lies in
    // the caption and that hoveredLink names the link's target.
    const QPoint onLink = findLinkPoint(caption, true);
    QVERIFY(caption->rect().contains(onLink));
    QCOMPARE(caption->hoveredLink(), QStringLiteral("showLicenseAgreement()"));
    mouseEventTo(caption, QEvent::MouseButtonPress, onLink, Qt::LeftButton);
    mouseEventTo(caption, QEvent::MouseButtonRelease, onLink, Qt::NoButton);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("showLicenseAgreement()"));
    // The wait gives any delayed click, like the animated one in the next test, time to toggle the
    // box; activating the link must leave it unchecked.
    QTest::qWait(200);
    QVERIFY(!button->indicator()->isChecked());

    // Pressed on the link, released outside the caption: nothing.
    mouseEventTo(caption, QEvent::MouseButtonPress, onLink, Qt::LeftButton);
    // Five pixels below the caption's bottom edge.
    mouseEventTo(caption, QEvent::MouseButtonRelease, QPoint(onLink.x(), caption->height() + 5), Qt::NoButton);
    QCOMPARE(activated.count(), 1);
}

void WidgetsTest::richCaptionPlainPartClicksIndicator()
{
    QWidget window;
    auto *button = new WrappedButton(
        WrappedButton::CheckBox,
        QStringLiteral("I have read and accept the <a href='showLicenseAgreement()'>&terms of use</a>."), &window,
        Qt::WindowFlags(), true);
    QVERIFY(showAlone(window, button, QSize(420, 120)));
    auto *caption = qobject_cast<BuddyLabel *>(button->caption());
    QVERIFY(caption);
    QSignalSpy activated(caption, &QLabel::linkActivated);

    // With false, findLinkPoint gives a point on the caption's plain words, away from the link.
    const QPoint offLink = findLinkPoint(caption, false);
    QVERIFY(caption->rect().contains(offLink));
    mouseEventTo(caption, QEvent::MouseButtonPress, offLink, Qt::LeftButton);
    mouseEventTo(caption, QEvent::MouseButtonRelease, offLink, Qt::NoButton);
    // The click is animated: the box shows pressed first.
    QVERIFY(button->indicator()->isDown());
    // Retries until the animated click ends and the box is checked, up to QTest's default timeout.
    QTRY_VERIFY(button->indicator()->isChecked());
    QCOMPARE(activated.count(), 0);

    // Pressed on the caption, released on the link: the two disagree, nothing happens.
    const QPoint onLink = findLinkPoint(caption, true);
    mouseEventTo(caption, QEvent::MouseButtonPress, onLink, Qt::LeftButton);
    // Moving off the link while the button is held clears the hovered link, so the release cannot
    // activate it.
    mouseEventTo(caption, QEvent::MouseMove, offLink, Qt::LeftButton);
    QVERIFY(caption->hoveredLink().isEmpty());
    mouseEventTo(caption, QEvent::MouseButtonRelease, offLink, Qt::NoButton);
    // After the wait the box is still checked, so the disagreeing press and release toggled
    // nothing.
    QTest::qWait(200);
    QVERIFY(button->indicator()->isChecked());
    QCOMPARE(activated.count(), 0);
}

void WidgetsTest::hidingHidesCaptionAndIndicator()
{
    QWidget window;
    auto *button = new WrappedButton(WrappedButton::RadioButton, QStringLiteral("Do not close applications"), &window);
    QVERIFY(showAlone(window, button));
    QVERIFY(button->caption()->isVisible());
    QVERIFY(button->indicator()->isVisible());

    // isHidden is true only for a widget hidden itself, not one merely inside a hidden parent, so
    // hiding the wrapper must explicitly hide both children.
    button->setVisible(false);
    QVERIFY(button->caption()->isHidden());
    QVERIFY(button->indicator()->isHidden());
    QVERIFY(button->isHidden());

    // Showing again must bring both children back, which the explicit hide above would not undo by
    // itself.
    button->show();
    QVERIFY(button->caption()->isVisible());
    QVERIFY(button->indicator()->isVisible());
}

// Mnemonic ampersands are dropped, a doubled && becomes one &, and in rich text the tags go as
// well.
void WidgetsTest::indicatorGetsAccessibleName_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("rich");
    QTest::addColumn<QString>("accessibleName");

    QTest::newRow("plain with mnemonic") << int(WrappedButton::RadioButton)
                                         << QStringLiteral("Do &not close applications. (A Reboot may be required.)")
                                         << false << QStringLiteral("Do not close applications. (A Reboot may be required.)");
    QTest::newRow("escaped ampersand") << int(WrappedButton::CheckBox) << QStringLiteral("Pens && erasers") << false
                                       << QStringLiteral("Pens & erasers");
    QTest::newRow("rich with link") << int(WrappedButton::CheckBox)
                                    << QStringLiteral("I have read and accept the <a href='showLicenseAgreement()'>&terms of use</a>.")
                                    << true << QStringLiteral("I have read and accept the terms of use.");
}

void WidgetsTest::indicatorGetsAccessibleName()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(bool, rich);
    QFETCH(QString, accessibleName);

    // Built with no parent and never shown, so the name is set during construction.
    WrappedButton button(kind, caption, nullptr, Qt::WindowFlags(), rich);
    QVERIFY(button.indicator());
    QCOMPARE(button.indicator()->accessibleName(), accessibleName);
}

void WidgetsTest::indentation()
{
    // A new button starts indented: IndentMargin on the layout's left and CaptionMargin on the
    // caption.
    WrappedButton button(WrappedButton::CheckBox, LongCaption);
    QVERIFY(button.isIndented());
    QCOMPARE(button.layout()->contentsMargins().left(), WrappedButton::IndentMargin);
    QCOMPARE(button.caption()->margin(), WrappedButton::CaptionMargin);

    button.setIndented(false);
    QVERIFY(!button.isIndented());
    QCOMPARE(button.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(button.caption()->margin(), 0);
    auto *layout = static_cast<QHBoxLayout *>(button.layout());
    // Not indented, the first layout item is top-aligned; indenting again returns it to vertical
    // centring.
    QCOMPARE(layout->itemAt(0)->alignment(), Qt::Alignment(Qt::AlignTop));
    // Not indented, the frame and the margin do not swap.
    button.showFocusFrame();
    QCOMPARE(button.caption()->margin(), 0);
    button.hideFocusFrame();
    QCOMPARE(button.caption()->margin(), 0);

    button.setIndented(true);
    QCOMPARE(button.layout()->contentsMargins().left(), WrappedButton::IndentMargin);
    QCOMPARE(button.caption()->margin(), WrappedButton::CaptionMargin);
    QCOMPARE(layout->itemAt(0)->alignment(), Qt::Alignment(Qt::AlignVCenter));

    // Without an indicator there is only the caption.
    WrappedButton captionOnly(2, QStringLiteral("Just a caption"));
    QVERIFY(!captionOnly.indicator());
    QCOMPARE(captionOnly.layout()->count(), 1);
    captionOnly.setIndented(false);
    // Turning indentation off still zeroes the caption's margin when there is no indicator.
    QCOMPARE(captionOnly.caption()->margin(), 0);
}

// Only a left-to-right caption under a right-to-left translation is aligned right; the caption in
// a right-to-left script is not, and neither is any caption without the translation.
void WidgetsTest::rightToLeftCaptionAlignment_data()
{
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("alignedRight");

    QTest::newRow("English caption, right-to-left translation") << true << QStringLiteral("Launch the system menu")
                                                                 << true;
    QTest::newRow("Arabic caption, right-to-left translation")
        << true << QStringLiteral("\u062a\u0634\u063a\u064a\u0644 \u0627\u0644\u0642\u0627\u0626\u0645\u0629") << false;
    QTest::newRow("English caption, left-to-right translation") << false << QStringLiteral("Launch the system menu")
                                                                 << false;
}

void WidgetsTest::rightToLeftCaptionAlignment()
{
    QFETCH(bool, rightToLeft);
    QFETCH(QString, caption);
    QFETCH(bool, alignedRight);

    // Held for the whole test so the button is built while the translation is installed; without
    // it the pointer stays empty.
    std::unique_ptr<ScopedTranslator> translator;
    if (rightToLeft)
        translator = std::make_unique<ScopedTranslator>();

    WrappedButton button(WrappedButton::CheckBox, caption);
    QCOMPARE(button.layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    QCOMPARE(bool(button.caption()->alignment() & Qt::AlignRight), alignedRight);
    // A right-aligned caption is also centred vertically.
    if (alignedRight)
        QVERIFY(button.caption()->alignment() & Qt::AlignVCenter);

    // A fixed 400 by 40 size, so comparing the indicator's centre with half the width tells left
    // from right.
    button.resize(400, 40);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // The indicator leads: on the right in a right-to-left layout.
    QCOMPARE(button.indicator()->geometry().center().x() > button.width() / 2, rightToLeft);
    // The data tag becomes the file name, each run of other characters turned into one dash:
    // "English caption, right-to-left translation" gives
    // caption-English-caption-right-to-left-translation.
    QVERIFY(button.grab().save(screenshotPath(QStringLiteral("caption-%1").arg(QTest::currentDataTag())
                                                  .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                                           QStringLiteral("-")))));
}

void WidgetsTest::messageBoxShowsTextAndOk()
{
    QWidget parent;
    // The parent is never shown.
    CMessageBox box(&parent);
    box.setWindowTitle(QStringLiteral("Zelto Mellary"));
    box.setText(QStringLiteral("Help Zelto improve the software by allowing collection of anonymous usage statistics."),
                Qt::AutoText);
    // The title bar keeps a close button and has no context help button.
    QCOMPARE(box.windowFlags() & Qt::WindowCloseButtonHint, Qt::WindowCloseButtonHint);
    QVERIFY(!(box.windowFlags() & Qt::WindowContextHelpButtonHint));

    QString shownText;
    // Starts true so that, if the inspection never runs, the check that the icon is hidden fails.
    bool iconShown = true;
    QStringList buttons;
    ModalResponder responder;
    // exec blocks, so the checks run inside the responder's steps: read the labels, save a
    // screenshot, then press OK, which ends exec with Accepted.
    responder.expect(QStringLiteral("CMessageBox"),
                     {ModalResponder::inspect([&](QWidget *dialog) {
                          // Labels and buttons are found by object name, so these tests depend on
                          // the names CMessageBox gives them.
                          shownText = dialog->findChild<QLabel *>(QStringLiteral("CMessageBox::Label::Text"))->text();
                          iconShown = dialog->findChild<QLabel *>(QStringLiteral("CMessageBox::Label::Icon"))->isVisible();
                          for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
                              buttons << button->objectName();
                      }),
                      ModalResponder::grabTo(screenshotPath(QStringLiteral("message-box-plain"))),
                      ModalResponder::click(QStringLiteral("CMessageBox::Button::OK"))});
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(responder.answeredCount(), 1);
    QVERIFY(responder.unexpected().isEmpty());
    QCOMPARE(shownText, box.text());
    // With no icon set, the icon label is hidden.
    QVERIFY(!iconShown);
    // OK is the only button in the dialog.
    QCOMPARE(buttons, QStringList{QStringLiteral("CMessageBox::Button::OK")});
}

void WidgetsTest::messageBoxIcons_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("shown");

    QTest::newRow("none") << int(QMessageBox::NoIcon) << false;
    QTest::newRow("information") << int(QMessageBox::Information) << true;
    QTest::newRow("warning") << int(QMessageBox::Warning) << true;
    QTest::newRow("critical") << int(QMessageBox::Critical) << true;
    QTest::newRow("question") << int(QMessageBox::Question) << true;
    // Unnamed, yet inside the type's range: a value beyond it (42) cannot be held by the
    // enumeration at all.
    QTest::newRow("unknown value") << 7 << true;
}

void WidgetsTest::messageBoxIcons()
{
    QFETCH(int, icon);
    QFETCH(bool, shown);

    CMessageBox box;
    box.setWindowTitle(QStringLiteral("Zelto Error Reports"));
    box.setIcon(QMessageBox::Icon(icon));
    box.setText(QStringLiteral("<p>Error reports contain information about the state of Zelto software.</p>"),
                Qt::RichText);

    // Starts opposite to the expected value, so a skipped inspection fails the comparison.
    bool iconShown = !shown;
    QSize pixmapSize;
    int textLeft = -1;
    int iconRight = -1;
    ModalResponder responder;
    responder.expect(QStringLiteral("CMessageBox"),
                     {ModalResponder::inspect([&](QWidget *dialog) {
                          auto *iconLabel = dialog->findChild<QLabel *>(QStringLiteral("CMessageBox::Label::Icon"));
                          iconShown = iconLabel->isVisible();
                          pixmapSize = iconLabel->pixmap(Qt::ReturnByValue).size();
                          iconRight = iconLabel->geometry().right();
                          textLeft = dialog->findChild<QLabel *>(QStringLiteral("CMessageBox::Label::Text"))->x();
                      }),
                      ModalResponder::grabTo(screenshotPath(QStringLiteral("message-box-icon-%1").arg(icon))),
                      ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(iconShown, shown);
    if (shown) {
        // Icons are drawn at 32 by 32 pixels.
        QCOMPARE(pixmapSize, QSize(32, 32));
        // The grid's spacing of 20 lies between the icon and the text.
        QVERIFY2(textLeft - iconRight > 20, qPrintable(QStringLiteral("%1 %2").arg(iconRight).arg(textLeft)));
    }
}

void WidgetsTest::messageBoxClosedWithoutOkIsRejected()
{
    CMessageBox box;
    box.setText(QStringLiteral("Text"), Qt::PlainText);
    ModalResponder responder;
    responder.expect(QStringLiteral("CMessageBox"),
                     {ModalResponder::inspect([](QWidget *dialog) { dialog->close(); })});
    QCOMPARE(box.exec(), int(QDialog::Rejected));
    QCOMPARE(responder.answeredCount(), 1);
}

void WidgetsTest::messageBoxLayoutBuiltOnce()
{
    CMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setText(QStringLiteral("First text"), Qt::PlainText);

    QList<QLayout *> layouts;
    QList<int> labelCounts;
    QStringList texts;
    QList<bool> iconsShown;
    // One capture step shared by both responders, adding one entry to each list per showing.
    const auto capture = ModalResponder::inspect([&](QWidget *dialog) {
        layouts << dialog->layout();
        labelCounts << dialog->findChildren<QLabel *>().size();
        texts << dialog->findChild<QLabel *>(QStringLiteral("CMessageBox::Label::Text"))->text();
        iconsShown << dialog->findChild<QLabel *>(QStringLiteral("CMessageBox::Label::Icon"))->isVisible();
    });
    // A responder answers a given dialog once: one per showing.
    ModalResponder first;
    first.expect(QStringLiteral("CMessageBox"), {capture, ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(first.answeredCount(), 1);

    // Between showings the icon is dropped and the text replaced, so the second showing must
    // update the same widgets.
    box.setIcon(QMessageBox::NoIcon);
    box.setText(QStringLiteral("Second text"), Qt::PlainText);
    ModalResponder second;
    second.expect(QStringLiteral("CMessageBox"), {capture, ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(second.answeredCount(), 1);

    QCOMPARE(layouts.size(), 2);
    QVERIFY(layouts.at(0));
    // The same layout both times, and a label count of two each time, show that the second exec
    // rebuilt nothing.
    QCOMPARE(layouts.at(1), layouts.at(0));
    QCOMPARE(labelCounts, (QList<int>{2, 2}));
    QCOMPARE(texts, (QStringList{QStringLiteral("First text"), QStringLiteral("Second text")}));
    QCOMPARE(iconsShown, (QList<bool>{true, false}));
    // A single button box, so no second one was added either.
    QCOMPARE(box.findChildren<QDialogButtonBox *>().size(), 1);
}

void WidgetsTest::messageBoxLinkOpensInBrowser()
{
    // Collects the URLs the program asks to open, which the last line compares.
    OpenedUrls opened;
    CMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setText(QStringLiteral("<p>Read our <a href=\"https://privacy.quorvane.example/policy\">privacy policy</a>.</p>"),
                Qt::RichText);

    ModalResponder responder;
    responder.expect(QStringLiteral("CMessageBox"),
                     {ModalResponder::inspect([](QWidget *dialog) {
                          auto *text = dialog->findChild<QLabel *>(QStringLiteral("CMessageBox::Label::Text"));
                          // openExternalLinks makes the label open activated links through
                          // QDesktopServices::openUrl rather than only emitting linkActivated.
                          QVERIFY(text->openExternalLinks());
                          text->setFocus();
                          // Tab moves to the link inside the label and Return activates it.
                          QTest::keyClick(text, Qt::Key_Tab);
                          QTest::keyClick(text, Qt::Key_Return);
                      }),
                      ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://privacy.quorvane.example/policy"))});
}

void WidgetsTest::messageBoxRightToLeft()
{
    // Installed before the box is built, so the box takes the right-to-left direction.
    ScopedTranslator translator;
    CMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("\u062a\u0634\u063a\u064a\u0644"), Qt::PlainText);
    int iconX = -1;
    int textX = -1;
    ModalResponder responder;
    responder.expect(QStringLiteral("CMessageBox"),
                     {ModalResponder::inspect([&](QWidget *dialog) {
                          iconX = dialog->findChild<QLabel *>(QStringLiteral("CMessageBox::Label::Icon"))->x();
                          textX = dialog->findChild<QLabel *>(QStringLiteral("CMessageBox::Label::Text"))->x();
                      }),
                      ModalResponder::grabTo(screenshotPath(QStringLiteral("message-box-rtl"))),
                      ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(box.layoutDirection(), Qt::RightToLeft);
    // In a right-to-left layout the icon lies to the right of the text, so its x is larger.
    QVERIFY2(iconX > textX, qPrintable(QStringLiteral("%1 %2").arg(iconX).arg(textX)));
}

// QTEST_MAIN creates the QApplication the widgets need and runs every test slot; the moc include
// supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(WidgetsTest)
#include "tst_widgets.moc"
