// The error report's dialogs: the question, the contents table and the file viewer, as a
// user meets them (offscreen, answered by a modal responder).
#include "app/errorcontents.h"
#include "app/errorcontroller.h"
#include "app/errorhandler.h"
#include "app/uilanguage.h"
#include "common/uilevel.h"
#include "app/viewbutton.h"
#include "app/viewfiledialog.h"
#include "common/preferences.h"
#include "tests/app/reportfixture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/pagechecks.h"
#include "tests/support/screenshots.h"
#include "tests/support/testfiles.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

namespace {

// Clicks from the event loop, not from inside the responder's poll, so that a dialog the
// click opens is answered too.
void clickLater(QAbstractButton *button)
{
    // QVERIFY returns only from this helper; the failure is still recorded, and a null button here
    // means the dialog has no button under the searched name.
    QVERIFY(button);
    // The button is the timer's context object, so the queued click is dropped if the button is
    // destroyed first. The zero delay defers the click until the current responder action has
    // returned.
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

// The button is looked up by object name when the dialog is shown, not when the expectation is
// queued, so only that dialog instance needs to have it.
ModalResponder::Action clickNamedLater(const QString &name)
{
    return [name](QWidget *dialog) { clickLater(dialog->findChild<QAbstractButton *>(name)); };
}

ModalResponder::Action closeLater()
{
    return [](QWidget *dialog) {
        // The first button box found is taken. If it has no Close button, button() yields null and
        // clickLater's check fails.
        auto *box = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(box);
        clickLater(box->button(QDialogButtonBox::Close));
    };
}

// The view button of the file whose name ends so.
ModalResponder::Action viewFileLater(const QString &nameEnd)
{
    // Matching the end of the path lets callers name a file without knowing the folder part.
    return [nameEnd](QWidget *dialog) {
        const QList<ViewButton *> buttons = dialog->findChildren<ViewButton *>();
        // Only the first button whose path matches is clicked.
        for (ViewButton *button : buttons) {
            if (button->path().endsWith(nameEnd)) {
                clickLater(button);
                return;
            }
        }
        // QFAIL leaves the lambda and marks the test failed, so a missing file row shows up by
        // name instead of as a hang.
        QFAIL(qPrintable(QStringLiteral("no view button for ") + nameEnd));
    };
}

// The rows of the contents table: vertical header text and cell 0.
QStringList rowsOf(QWidget *dialog)
{
    // If the table is absent, an empty list is returned, so callers fail on their row counts
    // instead of crashing.
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("ErrorContents::Table::Contents"));
    QStringList rows;
    if (!table)
        return rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *header = table->verticalHeaderItem(row);
        const QTableWidgetItem *value = table->item(row, 0);
        // Row "Product" with cell "ZWQ" becomes "Product=ZWQ". A row with a widget in column 1
        // gets " [View]" appended. A missing header or cell contributes empty text on its side of
        // "=".
        rows << (header ? header->text() : QString()) + QLatin1Char('=')
                    + (value ? value->text() : QString())
                    + (table->cellWidget(row, 1) ? QStringLiteral(" [View]") : QString());
    }
    return rows;
}

// The user opens the report's contents from the question, reads the rows into *rows, closes
// them and answers "Don't Send".
void expectRowsReadThenDontSend(ModalResponder &responder, QStringList *rows)
{
    // Expectations are queued in the order the dialogs should appear. The question comes twice:
    // first to open the contents, then again after they close.
    responder.expect(QStringLiteral("ErrorHandler"), {clickNamedLater(QStringLiteral("ErrorHandler::Button::ViewReport"))});
    // The inspect action is listed before closeLater, so the rows are read while the table is
    // still up.
    responder.expect(QStringLiteral("ErrorContents"),
                     {ModalResponder::inspect([rows](QWidget *dialog) { *rows = rowsOf(dialog); }), closeLater()});
    responder.expect(QStringLiteral("ErrorHandler"), {clickNamedLater(QStringLiteral("ErrorHandler::Button::DontSend"))});
}

} // namespace

class TestReportDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void contentsRowsViewersAndSecondReport();
    void viewerShowsTruncation();
    void enterDoesNotSend();
    void sendReportUploads();
    void noDialogAtUiLevelNone();
    void dialogsInEachLanguage_data();
    void dialogsInEachLanguage();
};

void TestReportDialogs::initTestCase()
{
    // Runs once before the first test function, so every test starts from the same installed
    // defaults.
    Preference::InstallDefaultPreferences();
}

void TestReportDialogs::contentsRowsViewersAndSecondReport()
{
    ReportFixture fixture;
    // If the fixture cannot write its logs, the test ends here without the dialog checks.
    if (!fixture.writeLogs())
        return;
    auto controller = fixture.makeController();
    // The markup in the message is later expected to appear literally in the table's Message row.
    controller->setMessage(QStringLiteral("<b>Plumet</b> failed"));
    controller->gatherReport();

    QStringList firstRows;
    QStringList reopenedRows;
    QString vstoText;
    QString markupText;
    QString markupHtml;
    QString pathLabel;
    // Both start as the opposite of the expected values. If the viewer never opens, they stay that
    // way and the checks below fail.
    Qt::TextFormat pathFormat = Qt::RichText;
    bool browserOpensLinks = true;

    ModalResponder responder;
    // The screenshot is taken before the click, so it shows the question as first presented.
    responder.expect(QStringLiteral("ErrorHandler"),
                     {ModalResponder::grabTo(screenshotPath(QStringLiteral("errorhandler.png"))),
                      clickNamedLater(QStringLiteral("ErrorHandler::Button::ViewReport"))});
    responder.expect(QStringLiteral("ErrorContents"),
                     {ModalResponder::inspect([&](QWidget *dialog) { firstRows = rowsOf(dialog); }),
                      ModalResponder::grabTo(screenshotPath(QStringLiteral("errorcontents.png"))),
                      viewFileLater(QStringLiteral("_VSTO.log"))});
    responder.expect(QStringLiteral("ViewFileDialog"),
                     {ModalResponder::inspect([&](QWidget *dialog) {
                          vstoText = dialog->findChild<QTextBrowser *>()->toPlainText();
                      }),
                      closeLater()});
    // Closing the viewer returns to the same contents dialog, so it is expected again before the
    // second file is viewed.
    responder.expect(QStringLiteral("ErrorContents"), {viewFileLater(QStringLiteral("dd_vstor_20261213.txt"))});
    responder.expect(QStringLiteral("ViewFileDialog"),
                     {ModalResponder::inspect([&](QWidget *dialog) {
                          auto *browser = dialog->findChild<QTextBrowser *>();
                          markupText = browser->toPlainText();
                          markupHtml = browser->document()->toHtml();
                          // Either flag would let a link click navigate, so both must be off for
                          // the check below to pass.
                          browserOpensLinks = browser->openLinks() || browser->openExternalLinks();
                          auto *label = dialog->findChild<QLabel *>(QStringLiteral("ViewFileDialog::Label::Path"));
                          pathLabel = label->text();
                          pathFormat = label->textFormat();
                      }),
                      ModalResponder::grabTo(screenshotPath(QStringLiteral("viewfiledialog.png"))),
                      closeLater()});
    // Closing the contents returns to the question. The helper then reopens the contents to show
    // that reopening gives the same rows.
    responder.expect(QStringLiteral("ErrorContents"), {closeLater()});
    expectRowsReadThenDontSend(responder, &reopenedRows);
    // Runs the whole modal chain; the checks below rely on it returning only after the last
    // expected dialog closes.
    controller->showReportDialog();

    // unexpected() lists dialogs that appeared with no expectation; a pending count of zero means
    // every expected dialog appeared.
    QCOMPARE(responder.unexpected(), QStringList());
    QCOMPARE(responder.pendingCount(), 0);
    // Nine rows: six labelled values at indexes 0 to 5, then three file rows at 6 to 8.
    QCOMPARE(firstRows.size(), 9);
    const QStringList labels = {QStringLiteral("Product"), QStringLiteral("Product Version"),
                                QStringLiteral("File Version"), QStringLiteral("Windows Version"),
                                QStringLiteral("CPU"), QStringLiteral("Message")};
    for (int row = 0; row < 6; ++row)
        QVERIFY2(firstRows.at(row).startsWith(labels.at(row) + QLatin1Char('=')), qPrintable(firstRows.at(row)));
    QCOMPARE(firstRows.at(0), QStringLiteral("Product=ZWQ"));
    // Markup in a value is shown as it is.
    QCOMPARE(firstRows.at(5), QStringLiteral("Message=<b>Plumet</b> failed"));
    for (int row = 6; row < 9; ++row) {
        QVERIFY2(firstRows.at(row).startsWith(QStringLiteral("File=")), qPrintable(firstRows.at(row)));
        QVERIFY(firstRows.at(row).endsWith(QStringLiteral(" [View]")));
    }
    QCOMPARE(reopenedRows, firstRows);

    // The viewer shows what the report sends: the secret masked.
    QVERIFY(vstoText.contains(QStringLiteral("runtime log ******** end")));
    QVERIFY(!vstoText.contains(QString::fromLatin1(ReportFixture::secret())));
    // Plain text: markup shown literally, nothing followed.
    QVERIFY(markupText.contains(QStringLiteral("<b>vstor</b> & setup")));
    // The tags appear escaped in the document's HTML, which shows the file was set as plain text
    // and not parsed as markup.
    QVERIFY(markupHtml.contains(QStringLiteral("&lt;b&gt;vstor&lt;/b&gt;")));
    QVERIFY(!browserOpensLinks);
    // A plain-text label keeps a path that contains markup characters from being interpreted.
    QCOMPARE(pathFormat, Qt::PlainText);
    QVERIFY(pathLabel.endsWith(QStringLiteral("dd_vstor_20261213.txt:")));

    // A second report: the table shows its rows only.
    QVERIFY(QFile::remove(fixture.tempPath(QStringLiteral("dd_vstor_20261213.txt"))));
    controller->setMessage(QStringLiteral("Second failure"));
    controller->gatherReport();
    QStringList secondRows;
    expectRowsReadThenDontSend(responder, &secondRows);
    controller->showReportDialog();
    QCOMPARE(responder.pendingCount(), 0);
    QCOMPARE(secondRows.size(), 8);
    QCOMPARE(secondRows.at(5), QStringLiteral("Message=Second failure"));
    QCOMPARE(secondRows.filter(QStringLiteral("dd_vstor")).size(), 0);
    // "Don't Send" sends nothing and writes no archive.
    QVERIFY(!QFile::exists(QDir(fixture.reportFolder).filePath(QStringLiteral("errorReport.zip"))));
}

void TestReportDialogs::viewerShowsTruncation()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cbs.log"));
    // 100 'H' bytes come first, so truncating exactly the first 100 bytes removes every 'H'. The
    // tail has no capital H, so any 'H' left would mean a wrong cut.
    QByteArray data(100, 'H');
    data += "kept <a href=\"http://x.example/\">link</a> tail";
    QVERIFY(writeTestFile(path, data));

    QWidget parent;
    parent.setWindowTitle(QStringLiteral("Zelto Setup"));
    ViewFileDialog dialog(&parent);
    // 100 is the number of leading bytes cut off and replaced by the marker line.
    dialog.load(path, 100);
    // The dialog takes its title from the parent window.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Zelto Setup"));
    auto *browser = dialog.findChild<QTextBrowser *>();
    QVERIFY(browser);
    const QString text = browser->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("** first 100 bytes truncated **")), qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("kept <a href=\"http://x.example/\">link</a> tail")));
    QVERIFY(!text.contains(QLatin1Char('H')));

    ViewFileDialog whole;
    // A limit of 0 shows the whole file unchanged, byte for byte as Latin-1.
    whole.load(path, 0);
    QCOMPARE(whole.findChild<QTextBrowser *>()->toPlainText(), QString::fromLatin1(data));

    ViewFileDialog missing;
    missing.load(dir.filePath(QStringLiteral("none.log")), 0);
    // A file that does not exist loads as empty text.
    QVERIFY(missing.findChild<QTextBrowser *>()->toPlainText().isEmpty());
}

void TestReportDialogs::enterDoesNotSend()
{
    ErrorHandler handler;
    // The handler is shown without exec() and made active, so the key clicks below reach it; the
    // exposure wait keeps them from arriving early.
    handler.show();
    QApplication::setActiveWindow(&handler);
    QVERIFY(QTest::qWaitForWindowExposed(&handler));
    auto *send = handler.findChild<QPushButton *>(QStringLiteral("ErrorHandler::Button::SendReport"));
    QVERIFY(send);
    // A push button that is autoDefault becomes the default while focused in a dialog. With both
    // flags off, Return on the focused send button cannot press it.
    QVERIFY(!send->isDefault());
    QVERIFY(!send->autoDefault());
    send->setFocus();
    QTest::keyClick(send, Qt::Key_Return);
    QTest::keyClick(&handler, Qt::Key_Enter);
    QTest::keyClick(&handler, Qt::Key_Return);
    // Still visible and not accepted after Return to the button and Enter and Return to the
    // dialog, so none of the keys ended the question.
    QVERIFY(handler.isVisible());
    QVERIFY(handler.result() != QDialog::Accepted);
    const QList<QPushButton *> buttons = handler.findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        QVERIFY2(!(button->isDefault() && button == send), qPrintable(button->objectName()));

    // The support link is the maker's support page, shown with its address.
    auto *support = handler.findChild<QLabel *>(QStringLiteral("ErrorHandler::Label::Support"));
    // The link text repeats its target, so the user can see the address.
    QVERIFY(support->text().contains(QStringLiteral("<a href=\"https://support.quorvane.example/\">"
                                                    "https://support.quorvane.example/</a>")));
    handler.grab().save(screenshotPath(QStringLiteral("errorhandler-enter.png")));
}

void TestReportDialogs::sendReportUploads()
{
    // The server's certificate authority is trusted by default so that the upload's TLS handshake
    // succeeds.
    QVERIFY(TestCertificates::instance().isValid());
    TestCertificates::instance().trustCaByDefault();
    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY(server.isListening());
    // Registers the fixture's handler for uploads, so the server answers the request counted
    // below.
    ReportFixture::acceptUploads(server);

    auto controller = fixture.makeController(server);
    controller->setMessage(QStringLiteral("failed"));
    controller->gatherReport();

    ModalResponder responder;
    responder.expect(QStringLiteral("ErrorHandler"), {clickNamedLater(QStringLiteral("ErrorHandler::Button::SendReport"))});
    // The progress dialog gets only a screenshot action and no closing action; it must close when
    // the upload ends for showReportDialog to return.
    responder.expect(QStringLiteral("QProgressDialog"),
                     {ModalResponder::grabTo(screenshotPath(QStringLiteral("errorreport-progress.png")))});
    controller->showReportDialog();
    QCOMPARE(responder.unexpected(), QStringList());
    // Exactly one upload request. Unlike "Don't Send", sending leaves the archive in the report
    // folder.
    QCOMPARE(server.requestCount(QStringLiteral("/upload")), 1);
    QVERIFY(QFile::exists(QDir(fixture.reportFolder).filePath(QStringLiteral("errorReport.zip"))));
}

void TestReportDialogs::dialogsInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    // Each row is named after its language code, so failures and screenshots name the language.
    for (const char *code : {"en", "de", "he"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

// The question, the contents and the file viewer in each language: translated, every
// shortcut once, and from right to left laid out so.
void TestReportDialogs::dialogsInEachLanguage()
{
    QFETCH(QString, language);
    std::unique_ptr<UiLanguage> translation;
    if (language != QLatin1String("en")) {
        // No translation is installed for English. Keeping the object in the unique_ptr keeps its
        // translation installed until the test function ends.
        translation = std::make_unique<UiLanguage>(language);
        QVERIFY(translation->isTranslationInstalled());
    }
    // Delivers the language change events posted by installing the translation before any dialog
    // is built.
    QCoreApplication::processEvents();
    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    auto controller = fixture.makeController();
    controller->setMessage(QStringLiteral("Plumet failed"));
    controller->gatherReport();

    QStringList faults;
    // Faults are collected rather than failed on inside the modal chain, so all three dialogs are
    // checked and reported together. The collecting list outlives the chain.
    auto check = [&](const QString &name) {
        return ModalResponder::inspect([&faults, name, language](QWidget *dialog) {
            for (const QString &fault : PageChecks::languageFaults(dialog, language))
                faults << name + QStringLiteral(": ") + fault;
            // Screenshots are named by dialog and language, e.g. "errorcontents-de.png".
            dialog->grab().save(screenshotPath(QStringLiteral("%1-%2.png").arg(name, language)));
        });
    };
    ModalResponder responder;
    responder.expect(QStringLiteral("ErrorHandler"),
                     {check(QStringLiteral("errorhandler")), clickNamedLater(QStringLiteral("ErrorHandler::Button::ViewReport"))});
    responder.expect(QStringLiteral("ErrorContents"),
                     {check(QStringLiteral("errorcontents")), viewFileLater(QStringLiteral("_VSTO.log"))});
    responder.expect(QStringLiteral("ViewFileDialog"), {check(QStringLiteral("viewfiledialog")), closeLater()});
    responder.expect(QStringLiteral("ErrorContents"), {closeLater()});
    responder.expect(QStringLiteral("ErrorHandler"), {clickNamedLater(QStringLiteral("ErrorHandler::Button::DontSend"))});
    controller->showReportDialog();

    QCOMPARE(responder.unexpected(), QStringList());
    QCOMPARE(responder.pendingCount(), 0);
    // Every fault is listed, one per line, as "dialog: fault".
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestReportDialogs::noDialogAtUiLevelNone()
{
    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    // Declared before the controller, so it is destroyed after the controller that holds its
    // pointer.
    auto quiet = std::make_unique<CCorrimand>(QString(), QDir(fixture.reportFolder), QStringLiteral("en_US"),
                                              UiLevel::None, false, true, false);
    ErrorController controller(QStringLiteral("ZWQ"), QStringLiteral("Zelto Setup"), fixture.reportFolder,
                               quiet.get());
    ModalResponder responder;
    controller.showDebugReport();
    // Gives a dialog time to appear. With no expectations queued, any dialog would show up in
    // unexpected() or in the answered count.
    QTest::qWait(100);
    QCOMPARE(responder.unexpected(), QStringList());
    QCOMPARE(responder.answeredCount(), 0);

    // At full UI the debug report asks, with its fixed message.
    auto full = fixture.makeController();
    QStringList rows;
    expectRowsReadThenDontSend(responder, &rows);
    full->showDebugReport();
    QCOMPARE(responder.unexpected(), QStringList());
    // The debug report's message row holds its fixed text, not one set by the test.
    QVERIFY(rows.contains(QStringLiteral("Message=hallo!")));
}

// QTEST_MAIN creates the application object the widgets need, then runs initTestCase and each test
// slot in turn.
QTEST_MAIN(TestReportDialogs)
#include "tst_reportdialogs.moc"
