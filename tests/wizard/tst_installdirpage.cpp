/*
 * Qt Test suite for the install-folder wizard page. It checks the page's rows and note, folder
 * validation, silent moves out of the 64-bit Program Files folder, the folder chooser and the
 * drive-bound folder dialog, language and layout checks, and restoring folders on the standard
 * road. Every test builds its page through makePage: a bundle product with an install-folder
 * property, a second product, placeholders, and the page at InstallDirPageId. The tests then drive
 * the page with clicks, typed text and wizard->next(). Modal dialogs are answered by a
 * ModalResponder whose expectations must be queued before the call that opens them. init and
 * cleanup give each test row a fresh TestMachine, whose facts and the registry value written by
 * setProgramFilesDir feed the move cases.
 */
#include "platform/regkeyguard.h"
#include "platform/windowspath.h"
#include "platform/winreg.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/pagechecks.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/customroadkit.h"
#include "ui/drivefolderdialog.h"
#include "ui/layoutdirection.h"
#include "wizard/installdirgroup.h"
#include "wizard/installdirpage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QTreeView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using Platform::WindowsPath;

namespace {

// Name of the bundle's install-folder property; it is also the wizard field name and the suffix of
// the row's line-edit object name looked up in folderEdit.
const QString Property = QStringLiteral("EDBUNDLE_INSTALLDIR");
const QString DefaultFolder = QStringLiteral("Quorvane");
// The folder the page is expected to fill in for DefaultFolder. The move cases also expect folders
// under the 64-bit Program Files folder to land here.
const QString DefaultPath = QStringLiteral("C:\\Program Files (x86)\\Quorvane");
// Appears in the invalid-path message; the message box title adds a version to it.
const QString BundleName = QStringLiteral("Zelto Mellary");

// ProgramFilesDir values of the move table; Missing deletes the value.
const QString Missing = QStringLiteral("<missing>");

// Writes the ProgramFilesDir value the move cases depend on, and returns false if the key cannot
// be opened or the write fails. Missing deletes the value, and a value that is already absent also
// counts as success, so repeated rows can delete it again. An empty QString writes an empty REG_SZ
// rather than deleting.
bool setProgramFilesDir(const QString &value)
{
    Platform::RegKeyGuard key;
    // KEY_WOW64_64KEY targets the 64-bit registry view whatever the bitness of the test process,
    // so 32-bit and 64-bit builds write the same value.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, key.receive(), nullptr)
        != ERROR_SUCCESS)
        return false;
    if (value == Missing) {
        const LONG result = RegDeleteValueW(key.get(), u"ProgramFilesDir");
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    // The byte count includes the terminating null. For example, "C:\\Program Files" has 16
    // characters, so (16 + 1) * 2 = 34 bytes are written.
    const std::u16string text = value.toStdU16String();
    return RegSetValueExW(key.get(), u"ProgramFilesDir", 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(char16_t)))
        == ERROR_SUCCESS;
}

// Resizes a shown window and waits until it has that size (within its limits) and its
// layouts have placed every child for it.
void resizeSettled(QWidget *window, const QSize &size)
{
    // The requested size is clamped to the window's limits so the following comparison can
    // succeed. For example, a minimum of 400x300 and a maximum of 800x600 turn a request of
    // 200x700 into 400x600.
    const QSize wanted = size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    window->resize(wanted);
    // QTRY_COMPARE polls while processing events, because the window system may apply the resize
    // later; the test fails if the size is not reached before the timeout.
    QTRY_COMPARE(window->size(), wanted);
    // Labels that wrap ask for another pass of their layout through posted requests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Activating the top layout places the children now, so callers measuring clipped texts see
    // the final geometry.
    if (window->layout())
        window->layout()->activate();
}

} // namespace

// Each private slot is a test function that QTEST_MAIN runs in declaration order. Every xxx_data
// slot supplies the rows its test reads with QFETCH.
class InstallDirPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Run around every test function, and around each data row, so that no test sees another's
    // machine state.
    void init();
    void cleanup();

    void rowsAndNote();
    void checkBoxRowTurnsTheProductOff();
    void validation_data();
    void validation();
    void move_data();
    void move();
    void chooser_data();
    void chooser();
    void realDialogAnswer();
    void folderDialogInTheLanguage_data();
    void folderDialogInTheLanguage();
    void standardRoadRestoresTheFirstFolders();
    void installedBundleGetsNoRow_data();
    void installedBundleGetsNoRow();
    void screenshots_data();
    void screenshots();

private:
    // The page with the bundle's row and the note, at its id between placeholders.
    CInstallDirPage *makePage(RoadWizard &road, const RoadProductTraits &bundleSpec = bundle());
    // makePage, with the wizard shown at the page.
    CInstallDirPage *showPage(RoadWizard &road);
    // Traits of the bundle product that makePage adds first; installedBundleGetsNoRow starts from
    // these and changes the installed flags.
    static RoadProductTraits bundle();
    // Both finders return null when the page has no child with the expected object name; callers
    // verify the result where that matters.
    QLineEdit *folderEdit(CInstallDirPage *page) const;
    QPushButton *changeButton(CInstallDirPage *page) const;

    // The simulated machine whose facts the page reads; it is replaced for every test row.
    std::unique_ptr<TestMachine> m_machine;
};

void InstallDirPageTest::init()
{
    // The old machine is destroyed before the new one is built, so the two never exist at the same
    // time.
    m_machine.reset();
    m_machine = std::make_unique<TestMachine>();
}

void InstallDirPageTest::cleanup()
{
    m_machine.reset();
}

RoadProductTraits InstallDirPageTest::bundle()
{
    // notListed is set on the bundle's traits; the tests then expect the page to show the bundle's
    // row with the generic caption.
    RoadProductTraits traits = roadProduct(QStringLiteral("Mellary"), BundleName);
    traits.notListed = true;
    return traits;
}

CInstallDirPage *InstallDirPageTest::makePage(RoadWizard &road, const RoadProductTraits &bundleSpec)
{
    // The bundle is added first and receives the install-folder property and default folder, which
    // its row turns into DefaultPath.
    RoadProduct *suite = road.add(bundleSpec);
    suite->setInstallDirProperty(Property);
    suite->setDefaultFolder(DefaultFolder);
    // A second product on the road, without an install folder, so the page holds only the bundle's
    // row.
    road.add(roadProduct(QStringLiteral("Plumet")));
    road.addPlaceholders();
    auto *page = new CInstallDirPage(road.wizard.get());
    page->addProduct(false, suite);
    // The note is passed through translate with the page's context, so the language tests see it
    // in the language under test.
    page->addNote(QCoreApplication::translate("CInstallDirPage", "Programs will be installed in subdirectories of this location."));
    // Registering the page at its id makes the wizard know Property as a field; rowsAndNote checks
    // this.
    road.wizard->setPage(CProductPage::InstallDirPageId, page);
    return page;
}

CInstallDirPage *InstallDirPageTest::showPage(RoadWizard &road)
{
    CInstallDirPage *page = makePage(road);
    road.showAt(CProductPage::InstallDirPageId);
    return page;
}

QLineEdit *InstallDirPageTest::folderEdit(CInstallDirPage *page) const
{
    // A check-box row uses the same name for its check box, so this finder returns null on such
    // rows (see checkBoxRowTurnsTheProductOff).
    return page->findChild<QLineEdit *>(QStringLiteral("CInstallDirGroup::LineEdit::") + Property);
}

QPushButton *InstallDirPageTest::changeButton(CInstallDirPage *page) const
{
    return page->findChild<QPushButton *>(QStringLiteral("CInstallDirGroup::Button::Change"));
}

// Checks the page without showing the wizard: one group, one shown product, the default folder in
// both the edit and the field, and the generic caption and note texts. It then adds a second,
// named product to the page and expects its caption to carry the product's name.
void InstallDirPageTest::rowsAndNote()
{
    RoadWizard road;
    CInstallDirPage *page = makePage(road);
    QCOMPARE(page->title(), QStringLiteral("Program Installation Location(s)"));
    // The page is expected to use a single space as its subtitle, not an empty string.
    QCOMPARE(page->subTitle(), QStringLiteral(" "));
    QCOMPARE(page->groups().size(), 1);
    QCOMPARE(page->shownProducts().size(), 1);

    QLineEdit *edit = folderEdit(page);
    QVERIFY(edit);
    QCOMPARE(edit->text(), DefaultPath);
    QCOMPARE(road.wizard->getField(Property).toString(), DefaultPath);
    QVERIFY(road.wizard->getRegisteredFields().contains(Property));
    QPushButton *change = changeButton(page);
    QVERIFY(change);
    QCOMPARE(change->text(), QStringLiteral("&Change..."));

    QStringList labels;
    // Labels are matched by their text, since the page gives them no object names that are looked
    // up here.
    for (QLabel *label : page->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains(QStringLiteral("Install the software to:")));
    QVERIFY(labels.contains(QStringLiteral("Programs will be installed in subdirectories of this location.")));

    // With the product's name in the caption.
    auto *named = new RoadProduct(roadProduct(QStringLiteral("Ink"), QStringLiteral("Drillo")), road.wizard.get(),
                                  road.sourceFolder());
    named->setInstallDirProperty(QStringLiteral("INK_INSTALLDIR"));
    named->setDefaultFolder(QStringLiteral("Drillo"));
    named->setAvailableProduct(true);
    page->addProduct(true, named);
    QCOMPARE(page->groups().size(), 2);
    QVERIFY(page->findChild<QLabel *>() != nullptr);
    bool found = false;
    for (QLabel *label : page->findChildren<QLabel *>())
        found = found || label->text() == QStringLiteral("Install Drillo to:");
    QVERIFY(found);
}

// A product with setInstallFolderCaption(false), added with true, gets a check box in place of the
// caption. The box's state drives whether the product is installed and whether its edit and Change
// button are enabled.
void InstallDirPageTest::checkBoxRowTurnsTheProductOff()
{
    RoadWizard road;
    CInstallDirPage *page = makePage(road);
    auto *ink = road.add(roadProduct(QStringLiteral("Ink"), QStringLiteral("Drillo")));
    ink->setInstallDirProperty(QStringLiteral("INK_INSTALLDIR"));
    ink->setDefaultFolder(QStringLiteral("Drillo"));
    ink->setInstallFolderCaption(false);
    page->addProduct(true, ink);

    // The check box carries the object name a line edit would have, so the lookup uses the
    // LineEdit pattern with the product's property.
    auto *box = page->findChild<QCheckBox *>(QStringLiteral("CInstallDirGroup::LineEdit::INK_INSTALLDIR"));
    QVERIFY(box);
    QVERIFY(box->isChecked());
    // The last group belongs to ink because ink was added to the page last.
    CInstallDirGroup *group = page->groups().last();
    box->setChecked(false);
    QVERIFY(!ink->isInstallProduct());
    QVERIFY(!group->folderEdit()->isEnabled());
    QVERIFY(!group->changeButton()->isEnabled());
    box->setChecked(true);
    QVERIFY(ink->isInstallProduct());
    // Only the edit is checked after re-enabling; the Change button is checked only when disabled.
    QVERIFY(group->folderEdit()->isEnabled());
}

// Rows give a typed folder and whether Next accepts it. An invalid folder keeps the page and shows
// an error box.
void InstallDirPageTest::validation_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("valid");

    // The rules every folder meets.
    QTest::newRow("default") << DefaultPath << true;
    QTest::newRow("other drive") << "D:\\Apps\\Quorvane" << true;
    // A trailing backslash is accepted, so a drive-rooted folder ending in a separator passes.
    QTest::newRow("trailing backslash") << "D:\\Apps\\" << true;
    QTest::newRow("vertical bar") << "C:\\Apps|x\\Quorvane" << false;
    QTest::newRow("begins with slash") << "/Apps/Quorvane" << false;
    QTest::newRow("slash inside") << "C:\\Apps/Quorvane" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading space") << " C:\\Apps" << false;
    QTest::newRow("trailing space") << "C:\\Apps " << false;
    QTest::newRow("star") << "C:\\Ap*ps" << false;
    QTest::newRow("less than") << "C:\\a<b" << false;
    QTest::newRow("greater than") << "C:\\a>b" << false;
    QTest::newRow("question mark") << "C:\\a?b" << false;

    // Folders Windows cannot create, or that name something else than a folder on a drive.
    QTest::newRow("relative") << "Apps\\Quorvane" << false;
    QTest::newRow("drive without backslash") << "C:Apps" << false;
    QTest::newRow("server share") << "\\\\server\\share\\Apps" << false;
    QTest::newRow("long path prefix") << "\\\\?\\C:\\Apps" << false;
    QTest::newRow("dot component") << "C:\\Apps\\.\\Quorvane" << false;
    QTest::newRow("dot-dot component") << "C:\\Apps\\..\\Windows" << false;
    QTest::newRow("device CON") << "C:\\CON\\Quorvane" << false;
    QTest::newRow("device nul with extension") << "C:\\Apps\\nul.txt" << false;
    QTest::newRow("device COM1") << "C:\\Apps\\COM1" << false;
    QTest::newRow("device lpt9 with extension") << "C:\\Apps\\lpt9.log\\x" << false;
    // Device names are matched as a whole component, with or without an extension. "nul.txt" and
    // "COM1" are refused, but "CONSOLE" and "COM0" are plain names.
    QTest::newRow("device prefix is a name") << "C:\\Apps\\CONSOLE" << true;
    QTest::newRow("COM0 is a name") << "C:\\Apps\\COM0" << true;
    QTest::newRow("component ends with dot") << "C:\\Apps.\\Quorvane" << false;
    QTest::newRow("component ends with space") << "C:\\Apps \\Quorvane" << false;
    QTest::newRow("double quote") << "C:\\Ap\"ps" << false;
    // Only the drive's own colon is allowed; any later colon is refused.
    QTest::newRow("colon after drive") << "C:\\Apps:stream" << false;
    QTest::newRow("control character") << "C:\\Ap\tps" << false;
    // "C:\\" is 3 characters, so 3 + 245 = 248 is the longest accepted path, and 249 is refused.
    QTest::newRow("248 characters") << "C:\\" + QString(245, QLatin1Char('a')) << true;
    QTest::newRow("249 characters") << "C:\\" + QString(246, QLatin1Char('a')) << false;
}

// Types each row's folder and presses Next. Invalid rows must show exactly one critical box
// parented to the wizard, and the test answers it with OK.
void InstallDirPageTest::validation()
{
    QFETCH(QString, folder);
    QFETCH(bool, valid);

    RoadWizard road;
    CInstallDirPage *page = showPage(road);
    folderEdit(page)->setText(folder);

    ModalResponder responder;
    QString shownText;
    QString shownTitle;
    // The expectation must be queued before next(), because the box is modal and opens inside that
    // call. Valid rows queue nothing, so any box would be recorded as unexpected.
    if (!valid) {
        responder.expect(QStringLiteral("QMessageBox"),
                         {ModalResponder::inspect([&](QWidget *dialog) {
                              auto *box = qobject_cast<QMessageBox *>(dialog);
                              shownText = box->text();
                              shownTitle = box->windowTitle();
                              QCOMPARE(box->icon(), QMessageBox::Critical);
                              QCOMPARE(box->parentWidget(), road.wizard.get());
                          }),
                          ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    }
    road.wizard->next();

    // Both checks together mean that exactly the expected dialogs opened and every queued answer
    // was used.
    QVERIFY(responder.unexpected().isEmpty());
    QCOMPARE(responder.pendingCount(), 0);
    if (valid) {
        // With the placeholders around it, the page after the install-folder page is the installer
        // page.
        QCOMPARE(road.wizard->currentId(), int(CProductPage::InstallerPageId));
    } else {
        QCOMPARE(road.wizard->currentId(), int(CProductPage::InstallDirPageId));
        QCOMPARE(shownText, QStringLiteral("The path \"%1\" is invalid. Type a valid path for %2.").arg(folder, BundleName));
        QCOMPARE(shownTitle, QStringLiteral("Zelto Mellary 17.1"));
        // The typed text stays for the user to correct.
        QCOMPARE(folderEdit(page)->text(), folder);
    }
}

// Builds 2 bitness values x 5 registry values x 7 folders = 70 rows. A folder is only rewritten on
// 64-bit Windows when ProgramFilesDir is readable as "normal" or "other case". In every other
// combination the expected field is the typed folder unchanged.
void InstallDirPageTest::move_data()
{
    QTest::addColumn<bool>("is64Bit");
    QTest::addColumn<QString>("programFilesDir");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");

    // The 300-character value is treated like a missing or empty one: it does not count as known,
    // so nothing moves.
    const QList<QPair<QString, QString>> values = {{QStringLiteral("normal"), QStringLiteral("C:\\Program Files")},
                                                   {QStringLiteral("other case"), QStringLiteral("c:\\PROGRAM FILES")},
                                                   {QStringLiteral("missing"), Missing},
                                                   {QStringLiteral("empty"), QString()},
                                                   {QStringLiteral("300 characters"),
                                                    QStringLiteral("C:\\") + QString(297, QLatin1Char('p'))}};
    // Folder, and where it goes when the 64-bit folder is known on 64-bit Windows.
    const QList<std::tuple<QString, QString, QString>> folders = {
        {QStringLiteral("inside 64-bit"), QStringLiteral("C:\\Program Files\\Quorvane"), DefaultPath},
        {QStringLiteral("inside 64-bit, other case"), QStringLiteral("c:\\program files\\Quorvane"), DefaultPath},
        // Windows upper-cases each character: the dotless i is an "I", so this is the 64-bit folder.
        {QStringLiteral("inside 64-bit, dotless i"), QStringLiteral("C:\\Program F\u0131les\\Quorvane"), DefaultPath},
        {QStringLiteral("is 64-bit"), QStringLiteral("C:\\PROGRAM FILES"), QStringLiteral("C:\\Program Files (x86)")},
        {QStringLiteral("inside x86"), DefaultPath, DefaultPath},
        {QStringLiteral("elsewhere"), QStringLiteral("D:\\Apps\\Quorvane"), QStringLiteral("D:\\Apps\\Quorvane")},
        {QStringLiteral("name begins alike"), QStringLiteral("C:\\Program Files Extra\\Quorvane"),
         QStringLiteral("C:\\Program Files Extra\\Quorvane")},
    };
    for (bool is64Bit : {true, false}) {
        for (const auto &value : values) {
            // Only these two registry values make the 64-bit folder known; missing, empty and
            // over-long values leave folders in place.
            const bool known = value.first == QLatin1String("normal") || value.first == QLatin1String("other case");
            for (const auto &folder : folders) {
                const QString expected = is64Bit && known ? std::get<2>(folder) : std::get<1>(folder);
                // Row names read like "64-bit, normal, inside x86".
                QTest::addRow("%s, %s, %s", is64Bit ? "64-bit" : "32-bit", qPrintable(value.first),
                              qPrintable(std::get<0>(folder)))
                    << is64Bit << value.second << std::get<1>(folder) << expected;
            }
        }
    }
}

// The facts and the registry value are set before the page is built, so the page sees them when
// Next checks the folder.
void InstallDirPageTest::move()
{
    QFETCH(bool, is64Bit);
    QFETCH(QString, programFilesDir);
    QFETCH(QString, folder);
    QFETCH(QString, expected);

    m_machine->setFacts({{QStringLiteral("is64Bit"), is64Bit}});
    // Fails the row when the registry write or delete is refused, instead of testing against a
    // stale value.
    QVERIFY(setProgramFilesDir(programFilesDir));

    RoadWizard road;
    CInstallDirPage *page = showPage(road);
    folderEdit(page)->setText(folder);

    ModalResponder responder;
    road.wizard->next();
    // A moved folder must also pass validation, because the wizard reaches the installer page.
    QCOMPARE(road.wizard->currentId(), int(CProductPage::InstallerPageId));
    QVERIFY(responder.unexpected().isEmpty()); // moved silently
    QCOMPARE(road.wizard->getField(Property).toString(), expected);
}

// Plain rows are what the injected chooser returns. The page appends DefaultFolder unless the
// chosen path already has it as a component, matched case-sensitively, and it turns slashes into
// backslashes. An empty answer means cancelled. Rows in angle brackets go through the real drive
// dialog instead, and all of them leave the default.
void InstallDirPageTest::chooser_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");

    QTest::newRow("appends the default name") << "D:\\Apps" << "D:\\Apps\\Quorvane";
    QTest::newRow("appends to a drive root") << "D:\\" << "D:\\Quorvane";
    QTest::newRow("keeps a folder naming it") << "D:\\Apps\\Quorvane\\Bar" << "D:\\Apps\\Quorvane\\Bar";
    QTest::newRow("name search is case-sensitive") << "D:\\quorvane" << "D:\\quorvane\\Quorvane";
    QTest::newRow("slashes become backslashes") << "D:/Apps" << "D:\\Apps\\Quorvane";
    QTest::newRow("cancelled") << "" << DefaultPath;
    QTest::newRow("outside the drive") << "<outside>" << DefaultPath;
    QTest::newRow("a link off the drive") << "<link>" << DefaultPath;
    // The brackets are stripped before typing, so this row types "D:\\Apps" into the real dialog.
    QTest::newRow("another drive") << "<D:\\Apps>" << DefaultPath;
}

// The injected chooser either returns the row's answer or opens the real drive dialog. For
// real-dialog rows the responder types the row's folder and accepts, reads the refusal box, and
// then cancels the dialog that stays open. So the field keeps the default.
void InstallDirPageTest::chooser()
{
    QFETCH(QString, chosen);
    QFETCH(QString, expected);

    RoadWizard road;
    CInstallDirPage *page = showPage(road);

    // "<...>": the real dialog, given a folder that is not on the drive: a folder of this
    // computer outside the drive, a link on the drive that leads there, another drive.
    const bool realDialog = chosen.startsWith(QLatin1Char('<'));
    QStringList asked;
    page->setFolderChooser([&](QWidget *parent, const QString &caption, const QString &start) {
        asked << caption << start;
        if (parent != page)
            asked << QStringLiteral("wrong parent");
        return realDialog ? CInstallDirPage::chooseFolderOnDrive(parent, caption, start) : chosen;
    });
    // A folder of the host computer outside the simulated drive; it is removed when the test ends.
    QTemporaryDir outside;
    // Strips the angle brackets, e.g. "<D:\\Apps>" becomes "D:\\Apps". Plain rows never use this
    // value.
    QString typed = chosen.mid(1, chosen.size() - 2);
    if (chosen == QLatin1String("<outside>")) {
        typed = outside.path();
    } else if (chosen == QLatin1String("<link>")) {
        typed = QStringLiteral("C:\\Escape");
        // WindowsPath::toLocal gives the host location of the drive's C:\\Escape, where the link
        // to the outside folder is made.
        QVERIFY(QFile::link(outside.path(), WindowsPath::toLocal(typed)));
    }
    ModalResponder responder;
    QString refusalText;
    QStringList treeTops;
    if (realDialog) {
        // Three answers are queued in order: the dialog's first showing (inspect, type, accept),
        // the refusal box (OK), then the same dialog again (Cancel).
        responder.expect(QStringLiteral("DriveFolderDialog"), {ModalResponder::inspect([&](QWidget *dialog) {
                             // The tree holds the drive alone; a link off it is not in it.
                             auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("DriveFolderDialog::Tree::Folders"));
                             for (int row = 0; row < tree->model()->rowCount(tree->rootIndex()); ++row)
                                 treeTops << tree->model()->index(row, 0, tree->rootIndex()).data().toString().remove(QChar(0x200E));
                             QVERIFY(!static_cast<DriveFolderDialog *>(dialog)->indexOf(QStringLiteral("C:\\Escape")).isValid());
                         }),
                                                                ModalResponder::setText(QStringLiteral("DriveFolderDialog::LineEdit::Folder"), typed),
                                                                // Queued: the refusal opens its own box from accept.
                                                                ModalResponder::inspect([](QWidget *dialog) {
                                                                    // With a direct call, accept would open its modal
                                                                    // box before this inspect step returned; queuing it
                                                                    // lets the responder take the box as its next
                                                                    // expectation.
                                                                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                                                                })});
        // The folder is refused with the reason; the dialog stays for another choice.
        const auto readRefusal = [&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QVERIFY(box);
            QCOMPARE(box->objectName(), QStringLiteral("DriveFolderDialog::MessageBox::OutsideDrive"));
            QCOMPARE(box->windowTitle(), road.wizard->windowTitle());
            QCOMPARE(box->icon(), QMessageBox::Warning);
            refusalText = box->text();
        };
        responder.expect(QStringLiteral("QMessageBox"), {ModalResponder::inspect(readRefusal),
                                                         ModalResponder::clickStandard(QDialogButtonBox::Ok)});
        responder.expect(QStringLiteral("DriveFolderDialog"), {ModalResponder::clickStandard(QDialogButtonBox::Cancel)});
    }
    LogCapture log;
    changeButton(page)->click();
    // Plain rows open no dialog, since the injected chooser returns at once; real-dialog rows use
    // all three answers.
    QCOMPARE(responder.answeredCount(), realDialog ? 3 : 0);
    QVERIFY(responder.unexpected().isEmpty());
    if (realDialog) {
        QCOMPARE(treeTops, QStringList{QStringLiteral("C:")});
        QCOMPARE(refusalText, QStringLiteral("The software can only be installed on drive C:. The folder \"%1\" is not "
                                             "on it; choose a folder on drive C:.")
                                  .arg(typed));
        QCOMPARE(LogCapture::lines(QtWarningMsg).filter(QStringLiteral("is not on drive C:")).size(), 1);
    }

    // The chooser is called once, with the current field value as its start folder, for
    // real-dialog rows too.
    QCOMPARE(asked, (QStringList{QStringLiteral("Change Current Destination Folder"), DefaultPath}));
    QCOMPARE(road.wizard->getField(Property).toString(), expected);
    QCOMPARE(folderEdit(page)->text(), expected);
    // The page remembers the previous field value only when a choice changed it. Cancelled and
    // refused choices leave nothing saved.
    if (expected == DefaultPath)
        QVERIFY(page->savedFolders().isEmpty());
    else
        QCOMPARE(page->savedFolders(), (QMap<QString, QVariant>{{Property, DefaultPath}}));
}

// Runs the real dialog end to end. It starts at the nearest existing folder, shows a folder picked
// in the tree in installer form, and appends DefaultFolder to the accepted folder.
void InstallDirPageTest::realDialogAnswer()
{
    RoadWizard road;
    CInstallDirPage *page = showPage(road);
    const QString apps = WindowsPath::toLocal(QStringLiteral("C:\\Apps"));
    // C:\\Apps must exist on the host side of the drive so the tree can hold and select it.
    QVERIFY(QDir().mkpath(apps));

    ModalResponder responder;
    QString startedIn;
    QString chosenShown;
    responder.expect(QStringLiteral("DriveFolderDialog"), {ModalResponder::inspect([&](QWidget *widget) {
                         auto *dialog = static_cast<DriveFolderDialog *>(widget);
                         auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("DriveFolderDialog::LineEdit::Folder"));
                         auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("DriveFolderDialog::Tree::Folders"));
                         startedIn = edit->text();
                         QCOMPARE(dialog->windowTitle(), QStringLiteral("Change Current Destination Folder"));
                         // The folder picked in the tree is shown as the installer names it.
                         tree->setCurrentIndex(dialog->indexOf(QStringLiteral("C:\\Apps")));
                         chosenShown = edit->text();
                         // A direct call works here because accepting a folder on the drive opens
                         // no further box.
                         QMetaObject::invokeMethod(dialog, "accept");
                     })});
    changeButton(page)->click();
    QCOMPARE(responder.answeredCount(), 1);
    // The default folder does not exist yet: the dialog opens at the nearest folder that does.
    QCOMPARE(startedIn, QStringLiteral("C:\\Program Files (x86)"));
    QCOMPARE(chosenShown, QStringLiteral("C:\\Apps"));
    // The accepted folder gets DefaultFolder appended, as chooser_data's plain rows do.
    QCOMPARE(road.wizard->getField(Property).toString(), QStringLiteral("C:\\Apps\\Quorvane"));
}

void InstallDirPageTest::folderDialogInTheLanguage_data()
{
    // Adds one row per language, read below through the "language" column.
    RoadLanguage::addRows();
}

// The folder dialog in each language: its texts translated, from right to left in Hebrew,
// every label whole, and no path of the computer the drive is kept on anywhere in it.
void InstallDirPageTest::folderDialogInTheLanguage()
{
    QFETCH(QString, language);
    // The translation is held for the whole test, so the page and the dialog are built in that
    // language.
    RoadLanguage translation(language);
    RoadWizard road;
    CInstallDirPage *page = makePage(road);
    // The layout direction is applied before the wizard is shown, so the page and its dialog open
    // in the language's direction.
    LayoutDirection::apply(road.wizard.get());
    road.showAt(CProductPage::InstallDirPageId);

    ModalResponder responder;
    QStringList faults;
    QStringList texts;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    responder.expect(QStringLiteral("DriveFolderDialog"), {ModalResponder::inspect([&](QWidget *dialog) {
                         // Whole at the size it opens with, and at the smallest it can be made.
                         const QSize opened = dialog->size();
                         // The dialog is checked at its smallest size first, then put back to its
                         // opening size so that the screenshot and the later checks see what the
                         // user sees.
                         resizeSettled(dialog, dialog->minimumSizeHint());
                         faults << PageChecks::clippedTexts(dialog);
                         resizeSettled(dialog, opened);
                         QVERIFY(saveScreenshot(dialog, QStringLiteral("folderdialog-") + language));
                         direction = dialog->layoutDirection();
                         faults << PageChecks::languageFaults(dialog, language) << PageChecks::clippedTexts(dialog);
                         for (const QLabel *label : dialog->findChildren<QLabel *>())
                             texts << label->text();
                         for (const QLineEdit *edit : dialog->findChildren<QLineEdit *>())
                             texts << edit->text();
                         texts << dialog->windowTitle();
                     }),
                                                            ModalResponder::clickStandard(QDialogButtonBox::Cancel)});
    changeButton(page)->click();
    QCOMPARE(responder.answeredCount(), 1);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // Among the language rows, only Hebrew is expected to lay out from right to left.
    QCOMPARE(direction, language == QLatin1String("he") ? Qt::RightToLeft : Qt::LeftToRight);
    // The host folder behind drive C:. It must appear in no label, edit text or title, which would
    // show a host path to the user.
    const QString host = QDir::cleanPath(WindowsPath::toLocal(QStringLiteral("C:\\")));
    QVERIFY2(!texts.join(QLatin1Char('\n')).contains(host), qPrintable(texts.join(QLatin1Char('\n'))));
    // The start folder must be shown as the installer names it, not as the host path.
    QVERIFY(texts.contains(QStringLiteral("C:\\Program Files (x86)")));
}

// Two choices in a row keep only the first, DefaultPath, as the saved folder. Going back and
// starting the standard road restores it. The saved folders stay afterwards, so a later change is
// undone again by the next standard-road start.
void InstallDirPageTest::standardRoadRestoresTheFirstFolders()
{
    RoadWizard road;
    CInstallDirPage *page = showPage(road);
    QStringList answers{QStringLiteral("D:\\First"), QStringLiteral("D:\\Second")};
    // Each click takes the next answer, so the second click overwrites the first choice.
    page->setFolderChooser([&](QWidget *, const QString &, const QString &) { return answers.takeFirst(); });
    QPushButton *change = changeButton(page);
    change->click();
    change->click();
    QCOMPARE(road.wizard->getField(Property).toString(), QStringLiteral("D:\\Second\\Quorvane"));

    // The wizard goes back before the signal, as a user would before choosing the standard road.
    road.wizard->back();
    emit road.wizard->startingStandardInstallPath();
    QCOMPARE(road.wizard->getField(Property).toString(), DefaultPath);
    QCOMPARE(folderEdit(page)->text(), DefaultPath);
    // The remembered folders stay for the next time.
    QCOMPARE(page->savedFolders(), (QMap<QString, QVariant>{{Property, DefaultPath}}));
    // The field is changed directly, without the chooser, and the restore still returns the
    // remembered folder.
    road.wizard->setField(Property, QStringLiteral("D:\\Third"));
    emit road.wizard->startingStandardInstallPath();
    QCOMPARE(road.wizard->getField(Property).toString(), DefaultPath);
}

// The bundle's row is hidden only when it is installed and cannot be upgraded; the page is then
// skipped.
void InstallDirPageTest::installedBundleGetsNoRow_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("upgradable");
    QTest::addColumn<bool>("rowShown");

    QTest::newRow("not installed") << false << false << true;
    QTest::newRow("installed, upgradable") << true << true << true;
    QTest::newRow("installed, not upgradable") << true << false << false;
}

void InstallDirPageTest::installedBundleGetsNoRow()
{
    QFETCH(bool, installed);
    QFETCH(bool, upgradable);
    QFETCH(bool, rowShown);

    RoadWizard road;
    RoadProductTraits traits = bundle();
    traits.installed = installed;
    traits.upgradable = upgradable;
    CInstallDirPage *page = makePage(road, traits);
    // Starting at the intro page lets Next show whether the wizard visits the install-folder page
    // or skips to the installer page.
    road.showAt(CProductPage::IntroPageId);

    // The group is built either way; only the shown products and whether the page is needed follow
    // rowShown.
    QCOMPARE(page->groups().size(), 1);
    QCOMPARE(page->shownProducts().size(), rowShown ? 1 : 0);
    // The field exists either way, with the default folder.
    QCOMPARE(road.wizard->getField(Property).toString(), DefaultPath);
    QCOMPARE(page->isPageNeeded(), rowShown);
    road.wizard->next();
    QCOMPARE(road.wizard->currentId(), rowShown ? int(CProductPage::InstallDirPageId) : int(CProductPage::InstallerPageId));
    if (rowShown)
        QVERIFY(folderEdit(page)->isVisible());
}

void InstallDirPageTest::screenshots_data()
{
    RoadLanguage::addRows();
}

// Saves a screenshot of the page for each language. For German it also checks the translated page
// title, confirming that the translation was loaded.
void InstallDirPageTest::screenshots()
{
    QFETCH(QString, language);
    RoadLanguage translation(language);
    RoadWizard road;
    makePage(road);
    LayoutDirection::apply(road.wizard.get());
    road.showAt(CProductPage::InstallDirPageId);
    QVERIFY(saveScreenshot(road.wizard.get(), QStringLiteral("installdirpage-") + language));
    if (language == QLatin1String("de"))
        QCOMPARE(road.wizard->currentPage()->title(), QStringLiteral("Installationsort der Programme"));
}

// QTEST_MAIN creates the application object and runs the test class. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(InstallDirPageTest)
#include "tst_installdirpage.moc"
