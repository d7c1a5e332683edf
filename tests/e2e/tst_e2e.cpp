// The finished program as it is used: the real Corrimand process with the demo payload, in a
// real X window on a private display, driven by keys as a person without a mouse drives it,
// or unattended as an administrator pushes it; each case on a fresh simulated PC. Each case
// checks the full exit code of the session log, the log's sections and what the machine
// holds afterwards. The window's pictures are saved under the build folder.
#include "app/uilanguage.h"
#include "tests/e2e/programrun.h"
#include "tests/e2e/xsession.h"
#include "tests/support/installerfaults.h"
#include "tests/support/programprocess.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhttpserver.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPair>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using ProgramProcess::exitStatusOf;

namespace {

const QStringList Selection{"INSTALL_BOARD=1", "INSTALL_INK=1", "INSTALL_PLUMET=1", "ZHQ_CONTENT=1", "FULL_GALLERY=1",
                            "INSTALL_TSCC=1"};
// The names the products are registered under after the selection above.
const QStringList SelectionRegistered{"Drillo", "Screen Capture Codec", "Zelto Bruvo", "Zelto Fendolin",
                                      "Zelto Korrand", "Zelto Plumet"};
// The chain's steps for the selection, in order, after the proxy log and the restore point.
const QStringList SelectionSteps{"Microsoft Visual Studio 2010 Tools for Office",
                                 "Zelto Plumet software and supporting components",
                                 "Microsoft .NET Framework 4.5.1",
                                 "Zelto Korrand",
                                 "Drillo",
                                 "Zelto Plumet",
                                 "Zelto Fendolin",
                                 "Zelto Bruvo",
                                 "TechSmith Screen Capture Codec"};
const QString DotNetSetup = QStringLiteral("dotNetFx451_Full_setup.exe");
const QString PackPath = QStringLiteral("/software/education/15.1/languages/french_handwriting.msi");
const QString RunOnceKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
// The programs that Finish's work starts after a successful installation.
const QStringList FinishPrograms{"ZeltoSystemMenu.exe", "ZeltoNotification.exe", "Drillo.exe"};
// A content cabinet of the payload large enough to take a while on a slow disk, and how long
// that disk takes for each piece of it.
constexpr qint64 LargeCabinetBytes = 48ll * 1024 * 1024;
constexpr int SlowCopyMicroseconds = 300000;
// A layout's large package, all zero bytes, and the MD5 digest of that many zero bytes: it
// takes a while to check.
constexpr qint64 LargeSparsePackageBytes = 8ll * 1024 * 1024 * 1024;
const char LargeSparsePackageMd5[] = "b770351fadae5a96bbaf9702ed97d28d";
constexpr int RunTimeout = 120000;
// A loaded build machine may take long to map the first window; a missing window still fails.
constexpr int WindowTimeout = 90000;

QString screenshotFolder()
{
    return screenshotPath(QStringLiteral("e2e"));
}

QStringList expectedSections(const QStringList &steps, bool restorePoint)
{
    QStringList sections{"logInternetConfig"};
    if (restorePoint)
        sections << QStringLiteral("CreateSystemRestorePoint");
    for (const QString &step : steps)
        sections << QStringLiteral("install ") + step;
    return sections;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The size of a PNG file's picture, from its header.
QSize pngSize(const QString &path)
{
    const QByteArray header = fileBytes(path).left(24);
    if (header.size() < 24 || !header.startsWith("\x89PNG"))
        return QSize();
    auto number = [&header](int at) {
        return int((uchar(header[at]) << 24) | (uchar(header[at + 1]) << 16) | (uchar(header[at + 2]) << 8)
                   | uchar(header[at + 3]));
    };
    return QSize(number(16), number(20));
}

// Machine facts that make the simulated installer end the installation of package with
// result, after delayMs.
QJsonObject installerResult(const QString &package, int result, int delayMs = 0)
{
    return InstallerFaults::fact(package, InstallerFaults::ending(result, {}, delayMs));
}

// Machine facts of a Windows whose own texts are in the wizard's language ("de" or "he").
QJsonObject windowsInLanguage(const QString &language)
{
    return QJsonObject{{QStringLiteral("uiLanguage"), language == QLatin1String("he") ? 1037 : 1031}};
}

// How such a Windows Installer announces that it copies files.
QString copyingNewFiles(const QString &language)
{
    return language == QLatin1String("he")
               ? QStringLiteral("\u05de\u05e2\u05ea\u05d9\u05e7 \u05e7\u05d1\u05e6\u05d9\u05dd \u05d7\u05d3\u05e9\u05d9\u05dd")
               : QStringLiteral("Neue Dateien werden kopiert");
}

// The driver package takes its time, so that the installation page can be seen at work.
QJsonObject slowDriverPackage()
{
    return installerResult(QStringLiteral("Zelto Korrand.msi"), 0, 2500);
}

// A file of size zero bytes, creating its folders; sparse, it takes no room on the disk.
bool writeZeros(const QString &path, qint64 size, bool sparse = false)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (sparse)
        return file.resize(size);
    const QByteArray block(1024 * 1024, '\0');
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block.constData(), qMin<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

// Copies the files below from into to, keeping their relative paths.
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// The size of the largest file below folder.
qint64 largestFileBelow(const QString &folder)
{
    qint64 largest = 0;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        largest = qMax(largest, files.fileInfo().size());
    }
    return largest;
}

// UTF-16LE bytes of text as the registry export writes binary data ("47,00,65,00").
QString hexUtf16(const QString &text)
{
    QStringList bytes;
    for (const QChar c : text) {
        bytes << QStringLiteral("%1").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0'))
              << QStringLiteral("%1").arg(c.unicode() >> 8, 2, 16, QLatin1Char('0'));
    }
    return bytes.join(QLatin1Char(','));
}

// A hive's text with the continuation lines of long binary values joined.
QString joinedHive(const QString &hive)
{
    QString text = hive;
    text.remove(QRegularExpression(QStringLiteral("\\\\\\r?\\n\\s*")));
    return text;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // A teacher in the window, by keys only.
    void standardRoad();
    void customRoad();
    void languageRoad_data();
    void languageRoad();
    void languageFailure_data();
    void languageFailure();

    // An administrator, unattended.
    void uiLevels_data();
    void uiLevels();
    void restartRequest_data();
    void restartRequest();
    void continueAfterRestart();

    // Broken downloads and writes.
    void downloadResumes();
    void failedDownload_data();
    void failedDownload();

    // A program of the suite left open.
    void runningProgramAsksFilesInUse();

    // Two runs on one PC.
    void secondStartWhileInstalling();
    void killedRunLeavesNoLock();

    // A Desktop and a lesson folder redirected outside the machine folder stay as they are.
    void linkedFoldersStayAsTheyAre();

    // How the run ends: the close button, and the quiet levels that show a window.
    void closeButtonStopsTheWork_data();
    void closeButtonStopsTheWork();
    void failureReportWaitsForTheUser_data();
    void failureReportWaitsForTheUser();
    void basicLevelEndsWithoutFinish();

private:
    // Saves a picture of the window as <screenshots>/<name>.png and returns the file.
    QString shoot(const QByteArray &picture, const QString &name);
    // Presses keys, then waits until the window shows something new and returns that picture.
    QByteArray pressAndSettle(const QString &window, const QStringList &keys, const QByteArray &before);
    bool waitForLog(ProgramRun &run, const QString &text, int timeoutMs = RunTimeout);
    // Waits for a log line that holds both texts.
    bool waitForLogLine(ProgramRun &run, const QString &first, const QString &second, int timeoutMs);
    // The demo program with a large content cabinet in its payload; empty when it cannot be made.
    QString largePackageProgram();
    // A copy of the demo program beside a layout that holds a large package; empty on failure.
    QString layoutWithLargePackage();

    // Saves the picture as <language>-<name> and reads it in the language: each text (context,
    // source) in its translation, without its shortcut mark, is shown.
    // buttonRow: a page of the wizard, with its header and its button row, whose texts are
    // read too and which must lie at the reading side's end; else a dialog.
    // texts: (context, source) of the program's texts, read in their translation; shown:
    // texts read as they stand (sent by Windows in its own language).
    bool checkPage(const QByteArray &picture, const QString &language, const QString &name,
                   const QList<QPair<const char *, const char *>> &texts, bool buttonRow = true,
                   const QStringList &shown = QStringList());
    // The run after a restart makes no restore point of its own.
    void verifySections(const QString &log, const QStringList &steps, bool restorePoint = true);
    void serveFrenchPack(TestHttpServer &server, const QByteArray &data, const QByteArray &sum);
    bool pointDownloadsAt(ProgramRun &run, const TestHttpServer &server);
    // The demo machine's earlier driver and ink installation, made through the installer.
    bool layEarlierInstallation();

    XSession m_x;
    std::unique_ptr<ProgramRun> m_run;
};

bool TestEndToEnd::layEarlierInstallation()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORRIMAND_MACHINE"), m_run->path(QString()));
    QProcess earlier;
    earlier.setProcessEnvironment(environment);
    earlier.start(QStringLiteral(CORRIMAND_DEMO_DIR "/corrimand-demo-machine"), QStringList());
    return earlier.waitForFinished(60000) && earlier.exitStatus() == QProcess::NormalExit && earlier.exitCode() == 0;
}

void TestEndToEnd::initTestCase()
{
    QVERIFY2(m_x.start(), qPrintable(m_x.errorString()));
    QVERIFY2(QFileInfo(ProgramRun::demoProgram()).isExecutable(), "the demo target makes the program");
    QDir().mkpath(screenshotFolder());
}

void TestEndToEnd::init()
{
    m_run = std::make_unique<ProgramRun>(m_x.display());
    QVERIFY(m_run->isValid());
}

void TestEndToEnd::cleanup()
{
    if (QTest::currentTestFailed() && m_run) {
        // The warnings of every run, and how the last one ended.
        for (int i = 0; i < m_run->logs().size(); ++i) {
            const QString log = m_run->logText(i);
            qWarning().noquote() << m_run->logs().at(i) << ":\n"
                                 << ProgramRun::linesWith(log, QStringLiteral("[W]")).join(QLatin1Char('\n'))
                                 << "\n" << log.right(1500);
        }
    }
    m_run.reset();
}

QString TestEndToEnd::shoot(const QByteArray &picture, const QString &name)
{
    const QString file = screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    return m_x.savePng(picture, file) ? file : QString();
}

QByteArray TestEndToEnd::pressAndSettle(const QString &window, const QStringList &keys, const QByteArray &before)
{
    if (!m_x.keys(window, keys))
        return QByteArray();
    return m_x.waitForSettledChange(window, before, 10000);
}

bool TestEndToEnd::checkPage(const QByteArray &picture, const QString &language, const QString &name,
                             const QList<QPair<const char *, const char *>> &texts, bool buttonRow,
                             const QStringList &shown)
{
    const QString file = shoot(picture, language + QLatin1Char('-') + name);
    if (file.isEmpty()) {
        qWarning() << "no picture of" << name;
        return false;
    }
    const bool rightToLeft = language == QLatin1String("he");
    const QString model = rightToLeft ? QStringLiteral("heb") : QStringLiteral("deu");
    const QSize size = pngSize(file);
    const int rowHeight = buttonRow ? 50 : 0;
    // The header with the page's title and the page as blocks of text, the buttons as
    // scattered words. Dialogs have neither header nor button row of the wizard.
    const int headerHeight = buttonRow ? 80 : 0;
    QString read;
    if (headerHeight > 0)
        read = m_x.readText(file, QRect(0, 0, size.width(), headerHeight), XSession::Layout::Block, model) + '\n';
    read += m_x.readText(file, QRect(0, headerHeight, size.width(), size.height() - headerHeight - rowHeight),
                         XSession::Layout::Block, model);
    if (buttonRow) {
        // The wizard's buttons, at the reading side's end of the row.
        const int width = size.width() * 2 / 5;
        read += QLatin1Char('\n')
            + m_x.readText(file,
                           QRect(rightToLeft ? 0 : size.width() - width, size.height() - rowHeight, width, rowHeight),
                           XSession::Layout::Scattered, model);
    }
    // Tesseract reads words; compare without spaces, marks and arrows.
    auto squeezed = [](QString text) {
        text.remove(QLatin1Char('&')).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
        text.remove(QRegularExpression(QStringLiteral("[\\s.:\u2026]")));
        return text;
    };
    bool ok = true;
    for (const auto &text : texts) {
        const QString expected = QCoreApplication::translate(text.first, text.second);
        if (expected == QLatin1String(text.second)) {
            qWarning() << name << ": no translation of" << text.second;
            ok = false;
        } else if (!squeezed(read).contains(squeezed(expected))) {
            qWarning().noquote() << name << ": not shown:" << expected << "\nread:\n" << read;
            ok = false;
        }
    }
    for (const QString &text : shown) {
        if (!squeezed(read).contains(squeezed(text))) {
            qWarning().noquote() << name << ": not shown:" << text << "\nread:\n" << read;
            ok = false;
        }
    }
    if (!buttonRow)
        return ok;
    // The wizard's buttons end at the reading side's end of their row: on the right from left
    // to right, on the left from right to left.
    const QImage image(file);
    const int y0 = size.height() - rowHeight + 5;
    const QRgb background = image.pixel(size.width() / 2, y0);
    int left = size.width();
    int right = -1;
    for (int y = y0; y < size.height() - 5; ++y) {
        for (int x = 5; x < size.width() - 5; ++x) {
            if (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 40) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    const bool atEnd = rightToLeft ? left < size.width() / 10 : right > size.width() * 9 / 10;
    if (!atEnd) {
        qWarning().noquote() << name << ": the buttons span" << left << "to" << right << "of" << size.width();
        ok = false;
    }
    return ok;
}

bool TestEndToEnd::waitForLog(ProgramRun &run, const QString &text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return run.logText().contains(text); }, timeoutMs);
}

void TestEndToEnd::verifySections(const QString &log, const QStringList &steps, bool restorePoint)
{
    QString problem;
    const QStringList sections = ProgramRun::sections(log, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(sections.join(QLatin1Char('|')), expectedSections(steps, restorePoint).join(QLatin1Char('|')));
    // The banner opens the log and the footer closes it.
    QVERIFY(log.indexOf(QStringLiteral("Wrapper Session Start")) < log.indexOf(QStringLiteral("SECTION_START")));
    QVERIFY(log.lastIndexOf(QStringLiteral("SECTION_END")) < log.indexOf(QStringLiteral("Exit code:")));
    QVERIFY(log.indexOf(QStringLiteral("Exit code:")) < log.indexOf(QStringLiteral("Wrapper Session END")));
}

// --- The window, by keys ------------------------------------------------------------------

// The earlier Drillo program is open while the standard road replaces it (the earlier ink
// product is removed first, as the .NET upgrade asks): the installation page asks with the
// files-in-use dialog, which names the program; Cancel ends that product with 1602 (the run
// with 1603), and the earlier Drillo stays installed with its program file as it was.
void TestEndToEnd::runningProgramAsksFilesInUse()
{
    QVERIFY(layEarlierInstallation());
    const QString drillo = m_run->path(QStringLiteral("drive/Program Files (x86)/Quorvane/Zelto Korrand/Drillo.exe"));
    const QByteArray earlierDrillo = fileBytes(drillo);
    QVERIFY(!earlierDrillo.isEmpty());

    // The teacher left it open; this test started it and ends it.
    QProcess open;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORRIMAND_MACHINE"), m_run->path(QString()));
    environment.insert(QStringLiteral("DEMO_KEEP_RUNNING"), QStringLiteral("Drillo.exe"));
    open.setProcessEnvironment(environment);
    open.start(drillo, QStringList());
    QVERIFY(open.waitForStarted(10000));
    const auto holdsDrillo = [&] {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(open.processId()));
        for (const QString &fd : fds.entryList(QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(fds.filePath(fd)) == QFileInfo(drillo).canonicalFilePath())
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(holdsDrillo(), 10000);
    struct EndOpen
    {
        QProcess &process;
        ~EndOpen()
        {
            process.kill();
            process.waitForFinished(10000);
        }
    } endOpen{open};

    QProcess *program = m_run->start({});
    const QString window = m_x.waitForWindow(program->processId(), WindowTimeout);
    QVERIFY(!window.isEmpty());
    const QByteArray intro = m_x.waitForSettledChange(window, QByteArray(), 10000);
    QVERIFY(!pressAndSettle(window, {"alt+t"}, intro).isEmpty());
    QVERIFY(m_x.keys(window, {"alt+n"}));

    // The dialog is the program's second window.
    QString dialog;
    const bool asked = QTest::qWaitFor(
        [&] {
            for (const QString &shown : m_x.windowsOf(program->processId())) {
                if (shown != window)
                    dialog = shown;
            }
            return !dialog.isEmpty() || program->state() == QProcess::NotRunning;
        },
        RunTimeout);
    QVERIFY2(asked && !dialog.isEmpty(), "the files-in-use dialog appears");
    const QString picture = shoot(m_x.waitForSettledChange(dialog, QByteArray(), 10000), QStringLiteral("files-in-use"));
    QVERIFY(!picture.isEmpty());
    const QSize size = pngSize(picture);
    const QString text = m_x.readText(picture, QRect(QPoint(0, 0), size));
    QVERIFY2(text.contains(QStringLiteral("Drillo.exe")), qPrintable(text));
    QVERIFY(m_run->logText().contains(QStringLiteral("RestartManager: Found process")));

    // Cancel (Escape) is the user's own choice, sent back to the installer.
    QVERIFY(m_x.keys(dialog, {"Escape"}));
    QVERIFY(waitForLog(*m_run, QStringLiteral("installFinished - end")));
    // The page offers an error report for the failure; Escape declines it ("Don't Send").
    QString report;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QString &shown : m_x.windowsOf(program->processId())) {
                if (shown != window)
                    report = shown;
            }
            return !report.isEmpty();
        },
        30000));
    QVERIFY(!shoot(m_x.waitForSettledChange(report, QByteArray(), 10000), QStringLiteral("files-in-use-failed")).isEmpty());
    QVERIFY(m_x.keys(report, {"Escape"}));
    QVERIFY(QTest::qWaitFor([&] { return m_x.windowsOf(program->processId()).size() == 1; }, 30000));
    const QByteArray finished = m_x.waitForSettledChange(window, QByteArray(), 10000);
    QVERIFY(!shoot(finished, QStringLiteral("files-in-use-finished")).isEmpty());
    QVERIFY(m_x.keys(window, {"alt+f"}));
    // The product ended with 1602; the run reports a failed product as 1603.
    QCOMPARE(ProgramRun::waitForExit(program), exitStatusOf(1603));

    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 1603);
    QVERIFY(log.contains(QStringLiteral("User did not select ok, sending result back to msi.")));
    QVERIFY(log.contains(QStringLiteral("The installation didn't succeed (exit code 1602)")));
    // The cancelled upgrade was rolled back: the earlier Drillo is there as it was.
    QCOMPARE(m_run->registeredProducts().value(QStringLiteral("Drillo")).value(QStringLiteral("version")).toString(),
             QStringLiteral("16.2.0.1"));
    QCOMPARE(fileBytes(drillo), earlierDrillo);
}

// The demo machine's earlier installation, then the teacher's Desktop and Zelto Korrand's
// lesson folder redirected to folders outside the machine folder (a share): the unattended
// run removes the earlier Drillo and upgrades Zelto Korrand, follows neither link, says in
// its log what it left, and ends well; the folders outside are as they were, byte for byte.
void TestEndToEnd::linkedFoldersStayAsTheyAre()
{
    QVERIFY(layEarlierInstallation());

    const QString share = m_run->folder(QStringLiteral("share"));
    const QMap<QString, QString> redirected{
        {QStringLiteral("drive/Users/Teacher/Desktop"), share + QStringLiteral("/Desktop")},
        {QStringLiteral("drive/Program Files (x86)/Quorvane/Zelto Korrand/Lessons"), share + QStringLiteral("/Lessons")},
    };
    for (auto it = redirected.cbegin(); it != redirected.cend(); ++it) {
        QVERIFY(QDir().rename(m_run->path(it.key()), it.value()));
        QVERIFY(QFile::link(it.value(), m_run->path(it.key())));
    }
    const auto shareFiles = [&share] {
        QMap<QString, QByteArray> files;
        QDirIterator it(share, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(share).relativeFilePath(path), fileBytes(path));
        }
        return files;
    };
    const QMap<QString, QByteArray> before = shareFiles();
    QVERIFY(before.contains(QStringLiteral("Desktop/Drillo.lnk")));
    QVERIFY(before.contains(QStringLiteral("Lessons/Zelto Korrand lessons-4.dat")));

    QCOMPARE(ProgramRun::waitForExit(m_run->start(QStringList{"/qn"} + Selection)), exitStatusOf(0));
    QCOMPARE(shareFiles(), before);
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 0);
    QVERIFY(log.contains(QStringLiteral("\"C:\\Users\\Teacher\\Desktop\" is a link; it is not followed")));
    QVERIFY(log.contains(QStringLiteral("\"C:\\Program Files (x86)\\Quorvane\\Zelto Korrand\\Lessons\" is a link; it is not followed")));
    // The redirected Desktop is the teacher's: it stays a link.
    QVERIFY(QFileInfo(m_run->path(QStringLiteral("drive/Users/Teacher/Desktop"))).isSymLink());
}

// The standard road as a person without a mouse takes it: Alt+T accepts the agreement, Alt+N
// goes on and installs, Alt+F finishes. One picture of each page.
void TestEndToEnd::standardRoad()
{
    m_run->setFacts(slowDriverPackage());
    QProcess *program = m_run->start({});
    const QString window = m_x.waitForWindow(program->processId(), WindowTimeout);
    QVERIFY2(!window.isEmpty(), "the wizard's window appears");

    const QByteArray intro = m_x.waitForSettledChange(window, QByteArray(), 10000);
    QVERIFY(!shoot(intro, QStringLiteral("standard-1-intro")).isEmpty());
    const QByteArray accepted = pressAndSettle(window, {"alt+t"}, intro);
    QVERIFY(!accepted.isEmpty());
    // The installation page while the driver package installs.
    QVERIFY(m_x.keys(window, {"alt+n"}));
    QVERIFY(waitForLog(*m_run, QStringLiteral("Start install of product: Zelto Korrand"), 30000));
    QTest::qWait(500);
    QVERIFY(!shoot(m_x.grab(window), QStringLiteral("standard-2-installing")).isEmpty());

    QVERIFY(waitForLog(*m_run, QStringLiteral("installFinished - end")));
    const QByteArray finished = m_x.waitForSettledChange(window, QByteArray(), 10000);
    QVERIFY(!shoot(finished, QStringLiteral("standard-3-finished")).isEmpty());
    QVERIFY(m_x.keys(window, {"alt+f"}));

    QCOMPARE(ProgramRun::waitForExit(program), 0);
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 0);
    QVERIFY(log.contains(QStringLiteral("Workflow: Standard")));
    // Every product of the suite that is not installed yet, and no handwriting pack: none is
    // in the payload for the machine's language.
    QCOMPARE(m_run->registeredProducts().keys(), SelectionRegistered);
    verifySections(log, SelectionSteps);
}

// The custom road: another folder typed on the location page, Fendolin deselected, the
// German handwriting pack added on the language page; the summary lists what was chosen
// (the codec, which goes with Plumet, and the packs are not named there) and exactly that is
// installed, under the typed folder.
void TestEndToEnd::customRoad()
{
    QProcess *program = m_run->start({"INSTALL_BOARD=1", "INSTALL_INK=1", "INSTALL_PLUMET=1", "ZHQ_CONTENT=1",
                                      "FULL_GALLERY=1"});
    const QString window = m_x.waitForWindow(program->processId(), WindowTimeout);
    QVERIFY(!window.isEmpty());
    const QByteArray intro = m_x.waitForSettledChange(window, QByteArray(), 10000);

    const QByteArray accepted = pressAndSettle(window, {"alt+t"}, intro);
    const QByteArray location = pressAndSettle(window, {"alt+c"}, accepted);
    QVERIFY(!location.isEmpty());
    QVERIFY(m_x.keys(window, {"ctrl+a"}));
    QVERIFY(m_x.type(window, QStringLiteral("C:\\Schule\\Zelto")));
    const QByteArray typed = m_x.waitForSettledChange(window, location, 10000);
    QVERIFY(!shoot(typed, QStringLiteral("custom-1-location")).isEmpty());

    const QByteArray selection = pressAndSettle(window, {"alt+n"}, typed);
    const QByteArray deselected = pressAndSettle(window, {"alt+f"}, selection);
    QVERIFY(!shoot(deselected, QStringLiteral("custom-2-selection")).isEmpty());
    const QByteArray options = pressAndSettle(window, {"alt+n"}, deselected);
    QVERIFY(!shoot(options, QStringLiteral("custom-3-options")).isEmpty());

    // The language page opens with Next focused. Tab reaches the available list, where
    // typing a name selects its line; Tab past the selected list reaches the ">" button,
    // which Space presses. The buttons have no mnemonics.
    const QByteArray languages = pressAndSettle(window, {"alt+n"}, options);
    QVERIFY(!languages.isEmpty());
    const QByteArray listFocused = pressAndSettle(window, {"Tab"}, languages);
    QVERIFY(!listFocused.isEmpty());
    QVERIFY(m_x.type(window, QStringLiteral("German")));
    const QByteArray german = m_x.waitForSettledChange(window, listFocused, 10000);
    QVERIFY(!german.isEmpty());
    const QByteArray added = pressAndSettle(window, {"Tab", "Tab", "space"}, german);
    QVERIFY(!shoot(added, QStringLiteral("custom-4-languages")).isEmpty());

    const QByteArray summary = pressAndSettle(window, {"alt+n"}, added);
    const QString summaryFile = shoot(summary, QStringLiteral("custom-5-summary"));
    QVERIFY(!summaryFile.isEmpty());

    // The summary as the window shows it: the list between its heading and "Click Install".
    const QSize size = pngSize(summaryFile);
    QVERIFY(size.isValid());
    const QString text = m_x.readText(summaryFile, QRect(0, 80, size.width(), size.height() - 160));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int heading = lines.indexOf(QStringLiteral("The following products will be installed:"));
    const int end = lines.indexOf(QStringLiteral("Click Install to begin."));
    QVERIFY2(heading >= 0 && end > heading, qPrintable(text));
    QCOMPARE(lines.mid(heading + 1, end - heading - 1),
             (QStringList{"Zelto Bruvo", "Zelto Plumet", "Drillo", "Zelto Korrand", "Microsoft .NET Framework 4.5.1"}));

    QVERIFY(m_x.keys(window, {"alt+i"}));
    QVERIFY(waitForLog(*m_run, QStringLiteral("installFinished - end")));
    const QByteArray finished = m_x.waitForSettledChange(window, QByteArray(), 10000);
    QVERIFY(!shoot(finished, QStringLiteral("custom-6-finished")).isEmpty());
    QVERIFY(m_x.keys(window, {"alt+f"}));

    QCOMPARE(ProgramRun::waitForExit(program), 0);
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 0);
    QVERIFY(log.contains(QStringLiteral("Workflow: Custom")));
    // The language page's table fetch went to the machine's closed loopback port, not out
    // to the download server's name.
    QVERIFY(log.contains(QStringLiteral("Language-pack table not reached: Connection refused")));
    const QMap<QString, QJsonObject> products = m_run->registeredProducts();
    QCOMPARE(products.keys(),
             (QStringList{"Drillo", "German Handwriting", "Screen Capture Codec", "Zelto Bruvo", "Zelto Korrand",
                          "Zelto Plumet"}));
    auto installedAt = [&products](const QString &name) {
        return products.value(name).value(QStringLiteral("installLocation")).toString();
    };
    QCOMPARE(installedAt("Zelto Korrand"), QStringLiteral("C:\\Schule\\Zelto\\Zelto Korrand\\"));
    QCOMPARE(installedAt("Drillo"), QStringLiteral("C:\\Schule\\Zelto\\Zelto Korrand\\"));
    QCOMPARE(installedAt("Zelto Plumet"), QStringLiteral("C:\\Schule\\Zelto\\Halvenne\\"));
    QCOMPARE(installedAt("German Handwriting"), QStringLiteral("C:\\Schule\\Zelto\\"));
    // The usage harvester of the payload heard of the run: the chosen pack and the road.
    const QString harvester = QString::fromUtf8(m_run->readFile(QStringLiteral("harvester.log")));
    QVERIFY2(harvester.contains(QStringLiteral("*LANGUAGE_PACKS=German,*")), qPrintable(harvester));
    QVERIFY2(harvester.contains(QStringLiteral("*WORKFLOW=Custom")), qPrintable(harvester));
    verifySections(log, {"Microsoft Visual Studio 2010 Tools for Office",
                         "Zelto Plumet software and supporting components", "Microsoft .NET Framework 4.5.1",
                         "Zelto Korrand", "Drillo", "Zelto Plumet", "Zelto Bruvo", "TechSmith Screen Capture Codec",
                         "German handwriting resources"});
}

void TestEndToEnd::languageRoad_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("customize"); // the shortcuts of Customize and Next
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("change"); // the shortcut of Change...
    QTest::newRow("German") << "de" << "alt+a" << "alt+w" << "alt+n";
    QTest::newRow("Hebrew") << "he" << "alt+hebrew_he" << "alt+hebrew_qoph" << "alt+hebrew_shin";
}

// The custom road in another language through every page to the end, driven by the
// translated shortcuts of Customize and Next and by Return for each page's default button. The window
// shows the translations of the program and of the wizard's own buttons (Back, Next, Cancel,
// Install, Finish), and from right to left the buttons sit on the other side.
void TestEndToEnd::languageRoad()
{
    QFETCH(QString, language);
    QFETCH(QString, customize);
    QFETCH(QString, next);
    QFETCH(QString, change);
    const UiLanguage translation(language);
    QVERIFY(translation.isTranslationInstalled());
    QVERIFY(QCoreApplication::translate("QWizard", "Cancel") != QLatin1String("Cancel"));

    // The driver package copies its files for a few seconds: long enough to read the
    // installer's action text on the page. Windows speaks the wizard's language.
    m_run->setFacts(installerResult(QStringLiteral("Zelto Korrand.msi"), 0, 8000));
    m_run->setFacts(windowsInLanguage(language));
    QProcess *program = m_run->start({"--locale", language});
    const QString window = m_x.waitForWindow(program->processId(), WindowTimeout);
    QVERIFY(!window.isEmpty());
    const QByteArray intro = m_x.waitForSettledChange(window, QByteArray(), 10000);
    const QByteArray accepted = pressAndSettle(window, {"Tab", "Tab", "space"}, intro);
    QVERIFY(checkPage(accepted, language, QStringLiteral("1-intro"),
                      {{"CIntroPage", "Standard installation includes:"}, {"QWizard", "&Next >"}, {"QWizard", "Cancel"}}));

    const QByteArray location = pressAndSettle(window, {customize}, accepted);
    QVERIFY(checkPage(location, language, QStringLiteral("2-location"),
                      {{"CInstallDirGroup", "&Change..."}, {"QWizard", "< &Back"}, {"QWizard", "&Next >"}}));
    // The folder dialog speaks the language and shows the drive's folder as C:\...; Escape
    // leaves the folder as it was.
    QVERIFY(m_x.keys(window, {change}));
    QString folderDialog;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QString &candidate : m_x.windowsOf(program->processId())) {
                if (candidate != window)
                    folderDialog = candidate;
            }
            return !folderDialog.isEmpty();
        },
        10000));
    const QByteArray folders = m_x.waitForSettledChange(folderDialog, QByteArray(), 10000);
    QVERIFY(checkPage(folders, language, QStringLiteral("2-folderdialog"), {{"DriveFolderDialog", "&Folder:"}}, false));
    QVERIFY(m_x.keys(folderDialog, {"Escape"}));
    QVERIFY(QTest::qWaitFor([&] { return m_x.windowsOf(program->processId()).size() == 1; }, 10000));
    const QByteArray selection = pressAndSettle(window, {"Return"}, location);
    QVERIFY(checkPage(selection, language, QStringLiteral("3-selection"),
                      {{"CProductSelectionPage", "Select Products"}, {"QWizard", "< &Back"}, {"QWizard", "&Next >"}}));
    const QByteArray options = pressAndSettle(window, {"Return"}, selection);
    QVERIFY(checkPage(options, language, QStringLiteral("4-options"),
                      {{"CStartupOptionsPage", "Options and Notes"}, {"QWizard", "&Next >"}}));
    const QByteArray languages = pressAndSettle(window, {"Return"}, options);
    QVERIFY(checkPage(languages, language, QStringLiteral("5-languages"),
                      {{"CHWRPage", "Select Languages"}, {"QWizard", "&Next >"}}));
    // The language lists keep Return for themselves: Next by its shortcut.
    const QByteArray summary = pressAndSettle(window, {next}, languages);
    QVERIFY(checkPage(summary, language, QStringLiteral("6-summary"),
                      {{"CInstallConfirmPage", "&Install"}, {"QWizard", "Cancel"}}));

    QVERIFY(m_x.keys(window, {"Return"}));
    // The installer announces its actions in the language of Windows; the page shows them as
    // they came.
    QVERIFY(waitForLogLine(*m_run, QStringLiteral("Zelto Korrand Action start"), QStringLiteral("InstallFiles."), 60000));
    QTest::qWait(500);
    QVERIFY(checkPage(m_x.grab(window), language, QStringLiteral("7-installing"),
                      {{"CInstallerPage", "Installing the Software"}}, true, {copyingNewFiles(language)}));
    QVERIFY(waitForLog(*m_run, QStringLiteral("installFinished - end")));
    const QByteArray finished = m_x.waitForSettledChange(window, QByteArray(), 10000);
    QVERIFY(checkPage(finished, language, QStringLiteral("8-finished"),
                      {{"CInstallerPage", "Finished"}, {"QWizard", "&Finish"}}));
    QVERIFY(m_x.keys(window, {"Return"}));

    QCOMPARE(ProgramRun::waitForExit(program), 0);
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 0);
    QVERIFY(log.contains(QStringLiteral("Workflow: Custom")));
    QVERIFY(!m_run->registeredProducts().isEmpty());
}

void TestEndToEnd::languageFailure_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Hebrew") << "he";
}

// A product that fails: the error report's question and the failure page in the language,
// and the run ends with 1603.
void TestEndToEnd::languageFailure()
{
    QFETCH(QString, language);
    const UiLanguage translation(language);
    QVERIFY(translation.isTranslationInstalled());

    m_run->setFacts(installerResult(QStringLiteral("Zelto Korrand.msi"), 1603));
    m_run->setFacts(windowsInLanguage(language));
    QProcess *program = m_run->start({"--locale", language});
    const QString window = m_x.waitForWindow(program->processId(), WindowTimeout);
    QVERIFY(!window.isEmpty());
    const QByteArray intro = m_x.waitForSettledChange(window, QByteArray(), 10000);
    const QByteArray accepted = pressAndSettle(window, {"Tab", "Tab", "space"}, intro);
    QVERIFY(!accepted.isEmpty());
    QVERIFY(m_x.keys(window, {"Return"}));
    QVERIFY(waitForLog(*m_run, QStringLiteral("installFinished - end")));

    // The error report's question comes over the window; Escape answers "Don't Send".
    QString question;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList windows = m_x.windowsOf(program->processId());
            for (const QString &candidate : windows) {
                if (candidate != window)
                    question = candidate;
            }
            return !question.isEmpty();
        },
        30000));
    const QByteArray asked = m_x.waitForSettledChange(question, QByteArray(), 10000);
    QVERIFY(checkPage(asked, language, QStringLiteral("9-errorreport"),
                      {{"ErrorHandler", "An error occurred during installation."},
                       {"ErrorHandler", "Send Report"},
                       {"ErrorHandler", "Don't Send"}},
                      false));
    QVERIFY(m_x.keys(question, {"Escape"}));
    QVERIFY(QTest::qWaitFor([&] { return m_x.windowsOf(program->processId()).size() == 1; }, 10000));

    const QByteArray failed = m_x.waitForSettledChange(window, QByteArray(), 10000);
    QVERIFY(checkPage(failed, language, QStringLiteral("10-failed"),
                      {{"CInstallerPage", "Installation failed"}, {"QWizard", "&Finish"}}));
    QVERIFY(m_x.keys(window, {"Return"}));

    QCOMPARE(ProgramRun::waitForExit(program), exitStatusOf(1603));
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 1603);
    QVERIFY(!log.contains(QStringLiteral("Sending report")));
}

// --- Unattended -----------------------------------------------------------------------------

void TestEndToEnd::uiLevels_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("adminFile");
    QTest::addColumn<bool>("window");
    QTest::newRow("/qn") << "/qn" << false << false;
    QTest::newRow("/qb") << "/qb" << false << true;
    QTest::newRow("/qr") << "/qr" << false << true;
    QTest::newRow("/qn, admin file beside the program") << "/qn" << true << true;
}

// The quiet levels install the command line's selection without a question; the basic and
// reduced ones show the progress window, none shows nothing. A published admin file beside
// the program makes the run basic whatever the command line said.
void TestEndToEnd::uiLevels()
{
    QFETCH(QString, level);
    QFETCH(bool, adminFile);
    QFETCH(bool, window);

    m_run->setFacts(slowDriverPackage());
    QString programPath;
    if (adminFile) {
        programPath = m_run->copyProgram(QStringLiteral("share"));
        QVERIFY(!programPath.isEmpty());
        QFile file(QFileInfo(programPath).absolutePath() + QStringLiteral("/adminFile.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Selvadra><Properties>"
                   "<Property name=\"$AI_SELVADRA_PUBLISHED\">1</Property>"
                   "<Property name=\"CUSTOMER_LOGGING\">0</Property></Properties></Selvadra>\n");
    }
    QProcess *program = m_run->start(QStringList{level} + Selection, programPath);

    // Every window the run shows, until it ends by itself.
    int mostWindows = 0;
    bool seen = false;
    QElapsedTimer clock;
    clock.start();
    while (program->state() != QProcess::NotRunning && clock.elapsed() < RunTimeout) {
        const int windows = m_x.windowsOf(program->processId()).size();
        mostWindows = std::max(mostWindows, windows);
        seen = seen || windows > 0;
        program->waitForFinished(150);
    }
    QCOMPARE(ProgramRun::waitForExit(program), 0);
    QCOMPARE(seen, window);
    QVERIFY2(mostWindows <= 1, "no question beside the progress window");

    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 0);
    QCOMPARE(log.contains(QStringLiteral("Reading Admin File:")), adminFile);
    QCOMPARE(m_run->registeredProducts().keys(), SelectionRegistered);
    verifySections(log, SelectionSteps);
}

void TestEndToEnd::restartRequest_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("journalLine");
    QTest::newRow("3010, restart required") << 3010 << "";
    QTest::newRow("1641, restart started by the installer") << 1641
                                                            << "Windows Installer initiated a restart after";
}

// A package that succeeds with a restart: the run succeeds with 3010, everything is
// installed and nothing is set to run again after the restart.
void TestEndToEnd::restartRequest()
{
    QFETCH(int, result);
    QFETCH(QString, journalLine);

    m_run->setFacts(installerResult(QStringLiteral("Zelto Plumet.msi"), result));
    QCOMPARE(ProgramRun::waitForExit(m_run->start(QStringList{"/qn"} + Selection)), exitStatusOf(3010));
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 3010);
    QCOMPARE(m_run->registeredProducts().keys(), SelectionRegistered);
    QVERIFY(m_run->registryString(QStringLiteral("HKCU"), RunOnceKey, QStringLiteral("ZeltoInstaller")).isEmpty());
    QVERIFY(log.contains(QStringLiteral("Delayed Reboot Requested by product: Zelto Plumet")));
    if (!journalLine.isEmpty())
        QVERIFY(m_run->journal().contains(journalLine));
    verifySections(log, SelectionSteps);
}

// The runtime needs a restart before anything else is installed: the run stops after it
// with 3010 and leaves a RunOnce command; that command, run as written (the restart), takes
// the saved properties (a secret among them, sealed while it waits) and installs the rest.
void TestEndToEnd::continueAfterRestart()
{
    const QString secret = QStringLiteral("Tafel-4711-Kreide");
    QVERIFY(m_run->writeFile(QStringLiteral("drive/demo-restart.txt"), DotNetSetup.toUtf8() + '\n'));
    QCOMPARE(ProgramRun::waitForExit(m_run->start(QStringList{"/qn"} + Selection
                                                  + QStringList{"SERVICE_PASSWORD=" + secret})),
             exitStatusOf(3010));
    const QString first = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(first), 3010);
    QVERIFY(first.contains(QStringLiteral("IMMEDIATE Reboot Requested by product: Microsoft .NET Framework 4.5.1")));
    QVERIFY(!first.contains(secret));
    QVERIFY(m_run->registeredProducts().isEmpty());
    verifySections(first, SelectionSteps.mid(0, 3));

    const QString command = m_run->registryString(QStringLiteral("HKCU"), RunOnceKey, QStringLiteral("ZeltoInstaller"));
    QVERIFY2(command.contains(QStringLiteral(" --resume --outdir ")), qPrintable(command));
    // The properties wait in the registry, the secret sealed: the hive holds it in no form.
    const QStringList saved =
        m_run->registryStringList(QStringLiteral("HKEY_CURRENT_USER\\Software\\Quorvane"), QStringLiteral("InstallerTemp/RunOnceArguments"));
    const int name = saved.indexOf(QStringLiteral("SERVICE_PASSWORD"));
    QVERIFY2(name >= 0 && name % 2 == 0, qPrintable(saved.join(QLatin1Char('|'))));
    QVERIFY(saved.value(name + 1).startsWith(QStringLiteral("@Protected(")));
    QCOMPARE(saved.value(saved.indexOf(QStringLiteral("INSTALL_BOARD")) + 1), QStringLiteral("true"));
    const QString hive = joinedHive(m_run->hive(QStringLiteral("HKCU")));
    QVERIFY(!hive.contains(secret));
    QVERIFY(!hive.contains(hexUtf16(secret), Qt::CaseInsensitive));

    // The restart: the command as Windows runs it at the next logon.
    const QStringList words = QProcess::splitCommand(command);
    QVERIFY(words.size() > 1);
    QCOMPARE(words.first(), ProgramRun::demoProgram());
    QCOMPARE(ProgramRun::waitForExit(m_run->start(words.mid(1), words.first())), 0);
    const QString resumed = m_run->logText();
    QCOMPARE(m_run->logs().size(), 2);
    QCOMPARE(ProgramRun::loggedExitCode(resumed), 0);
    QVERIFY(!resumed.contains(secret));
    QVERIFY(!resumed.contains(QStringLiteral("Leaving out the saved property")));
    QVERIFY(!ProgramRun::linesWith(resumed, QStringLiteral("FIELD: \"SERVICE_PASSWORD\"")).isEmpty());
    QCOMPARE(m_run->registeredProducts().keys(), SelectionRegistered);
    // The runtime ran again after the restart and succeeded; the saved properties are gone.
    QCOMPARE(QString::fromUtf8(m_run->readFile(QStringLiteral("drive/demo-installers.log"))).count(DotNetSetup), 2);
    QVERIFY(!m_run->hive(QStringLiteral("HKCU")).contains(QStringLiteral("InstallerTemp")));
    verifySections(resumed, SelectionSteps, false);
}

// --- Downloads ---------------------------------------------------------------------------------

void TestEndToEnd::serveFrenchPack(TestHttpServer &server, const QByteArray &data, const QByteArray &sum)
{
    server.addResource(PackPath, data);
    server.addResource(PackPath + QStringLiteral(".md5sum.txt"), sum);
}

bool TestEndToEnd::pointDownloadsAt(ProgramRun &run, const TestHttpServer &server)
{
    const QString key = QStringLiteral("Software\\Quorvane\\Corrimand\\Overrides\\1");
    return run.setUserRegistryString(key, QStringLiteral("Key"), QStringLiteral("^https://downloads\\.quorvane\\.example/"))
        && run.setUserRegistryString(key, QStringLiteral("Value"), server.url(QStringLiteral("/")).toString());
}

// A download that the server breaks off half-way fails the run and keeps what came; the next
// run asks only for the rest and installs the pack, byte for byte as served.
void TestEndToEnd::downloadResumes()
{
    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY(server.isListening());
    const QByteArray pack = fileBytes(QStringLiteral(CORRIMAND_E2E_PACK));
    QVERIFY(pack.size() > 4096);
    serveFrenchPack(server, pack, md5SumLine(pack, "french_handwriting.msi"));
    const qint64 half = pack.size() / 2;
    server.setResponses(PackPath, {TestHttpResponse::resource().closeAfter(half), TestHttpResponse::resource()});
    QVERIFY(pointDownloadsAt(*m_run, server));
    const QMap<QString, QString> environment{{"CORRIMAND_TEST_CA_FILE", TestCertificates::instance().caFilePath()}};
    const QStringList arguments{"/qn", "INSTALL_BOARD=1", "fr=1"};

    QCOMPARE(ProgramRun::waitForExit(m_run->start(arguments, QString(), {}, environment)), exitStatusOf(1603));
    QCOMPARE(ProgramRun::loggedExitCode(m_run->logText()), 1603);
    QVERIFY(m_run->registeredProducts().isEmpty());
    // The payload folder stays with what came of the package.
    const QString partial =
        m_run->tempPath() + QStringLiteral("/ZeltoCorrimand/Wrapper_1_0_0_1/Language Packs/french_handwriting.msi.part");
    QCOMPARE(QFileInfo(partial).size(), half);
    QCOMPARE(fileBytes(partial), pack.left(int(half)));
    QVERIFY(server.requests(PackPath).value(0).header("Range").isEmpty());

    QCOMPARE(ProgramRun::waitForExit(m_run->start(arguments, QString(), {}, environment)), 0);
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 0);
    const QList<TestHttpRequest> requests = server.requests(PackPath);
    QVERIFY(requests.size() >= 2);
    QCOMPARE(requests.last().header("Range"), QByteArray("bytes=") + QByteArray::number(half) + "-");
    const QMap<QString, QJsonObject> products = m_run->registeredProducts();
    QCOMPARE(products.keys(), (QStringList{"French Handwriting", "Zelto Korrand"}));
    QString cached = products.value(QStringLiteral("French Handwriting")).value(QStringLiteral("installSource")).toString();
    cached.replace(QLatin1Char('\\'), QLatin1Char('/'));
    cached = m_run->path(QStringLiteral("drive/")) + cached.mid(3) + QStringLiteral("french_handwriting.msi");
    QCOMPARE(fileBytes(cached), pack);
}

void TestEndToEnd::failedDownload_data()
{
    QTest::addColumn<bool>("wrongSum");
    // Room for each file the run writes beyond the largest package of the payload, which the
    // extraction writes before the download; 0: no limit.
    QTest::addColumn<qint64>("roomAbovePayload");
    QTest::addColumn<QString>("error");
    QTest::newRow("sum does not match") << true << qint64(0) << "[W][TID:<pid>] Checksum validation failure.";
    QTest::newRow("write fails half-way") << false << qint64(1024 * 1024)
                                          << "[W][TID:<pid>] Reason: Unable to write to <temp>/ZeltoCorrimand/Wrapper_1_0_0_1/"
                                             "Language Packs/french_handwriting.msi.part.";
}

// A pack whose sum does not match, or whose download cannot be written to the end (a
// file-size limit on the process, its signal ignored): the run fails with 1603 and nothing
// is installed.
void TestEndToEnd::failedDownload()
{
    QFETCH(bool, wrongSum);
    QFETCH(qint64, roomAbovePayload);
    QFETCH(QString, error);
    const qint64 fileSizeLimit =
        roomAbovePayload > 0 ? largestFileBelow(QStringLiteral(CORRIMAND_DEMO_DIR "/packages")) + roomAbovePayload : 0;

    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY(server.isListening());
    QByteArray pack = fileBytes(QStringLiteral(CORRIMAND_E2E_PACK));
    QVERIFY(!pack.isEmpty());
    if (fileSizeLimit > 0)
        pack.append(QByteArray(int(fileSizeLimit * 3), '\x5a'));
    serveFrenchPack(server, pack,
                    md5SumLine(wrongSum ? pack + "changed" : pack, "french_handwriting.msi"));
    QVERIFY(pointDownloadsAt(*m_run, server));
    const QMap<QString, QString> environment{{"CORRIMAND_TEST_CA_FILE", TestCertificates::instance().caFilePath()}};
    QStringList prefix;
    if (fileSizeLimit > 0) {
        prefix = QStringList{"/bin/sh", "-c",
                             QStringLiteral("trap '' XFSZ; exec prlimit --fsize=%1 -- \"$@\"").arg(fileSizeLimit), "sh"};
    }

    QProcess *program = m_run->start({"/qn", "INSTALL_BOARD=1", "fr=1"}, QString(), prefix, environment);
    const qint64 pid = program->processId();
    QCOMPARE(ProgramRun::waitForExit(program), exitStatusOf(1603));
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 1603);
    QVERIFY(m_run->registeredProducts().isEmpty());
    QVERIFY(!log.contains(QStringLiteral("Start install of product:")));
    // The reason is logged as a warning; the file-size limit's signal did not end the process.
    const QString reason = QString(error)
                               .replace(QStringLiteral("<pid>"), QString::number(pid))
                               .replace(QStringLiteral("<temp>"), QDir(m_run->tempPath()).canonicalPath());
    QVERIFY2(log.contains(reason), qPrintable(reason));
}

// --- Two runs -------------------------------------------------------------------------------------

// A second start while the first installs ends with 1618 and brings the first to the front.
void TestEndToEnd::secondStartWhileInstalling()
{
    m_run->setFacts(installerResult(QStringLiteral("Zelto Korrand.msi"), 0, 8000));
    QProcess *first = m_run->start(QStringList{"/qb"} + Selection);
    const QString window = m_x.waitForWindow(first->processId(), WindowTimeout);
    QVERIFY(!window.isEmpty());
    QVERIFY(waitForLog(*m_run, QStringLiteral("Start install of product: Zelto Korrand"), 30000));
    // Other work lies over the installer's window.
    QVERIFY(m_x.coverScreen());
    auto firstIsOnTop = [&] {
        const QStringList order = m_x.stackingOrder();
        const int wizard = order.indexOf(window);
        return wizard >= 0 && wizard < order.indexOf(m_x.coverWindow());
    };
    QVERIFY(!firstIsOnTop());

    QCOMPARE(ProgramRun::waitForExit(m_run->start(QStringList{"/qb"} + Selection), 30000), exitStatusOf(1618));
    const QString second = m_run->logText();
    QVERIFY(second.contains(QStringLiteral("Another instance is running, quitting.")));
    QCOMPARE(ProgramRun::loggedExitCode(second), 1618);
    QVERIFY(QTest::qWaitFor(firstIsOnTop, 10000));

    QCOMPARE(ProgramRun::waitForExit(first), 0);
    QCOMPARE(ProgramRun::loggedExitCode(m_run->logText(0)), 0);
    QCOMPARE(m_run->registeredProducts().keys(), SelectionRegistered);
}

// A run killed during the installation leaves no lock behind: the next run starts, finds the
// registry whole and completes.
void TestEndToEnd::killedRunLeavesNoLock()
{
    m_run->setFacts(installerResult(QStringLiteral("Drillo.msi"), 0, 20000));
    QProcess *first = m_run->start(QStringList{"/qn"} + Selection);
    QVERIFY(waitForLog(*m_run, QStringLiteral("Start install of product: Drillo"), 60000));
    QTest::qWait(500);
    first->kill();   // SIGKILL
    QVERIFY(first->waitForFinished(10000));
    QVERIFY(m_run->registeredProducts().contains(QStringLiteral("Zelto Korrand")));

    m_run->setFacts(QJsonObject{{"installerFaults", QJsonObject()}});
    QCOMPARE(ProgramRun::waitForExit(m_run->start(QStringList{"/qn"} + Selection)), 0);
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 0);
    QVERIFY(!log.contains(QStringLiteral("Another instance is running")));
    for (const QString &name : {QStringLiteral("HKLM"), QStringLiteral("HKCU")}) {
        const QString hive = m_run->hive(name);
        QVERIFY2(hive.startsWith(QStringLiteral("Windows Registry Editor Version 5.00")), qPrintable(name));
        QVERIFY2(!log.contains(QStringLiteral("damaged")), qPrintable(name));
    }
    // The products of both runs are registered under the Uninstall key too.
    QVERIFY(m_run->hive(QStringLiteral("HKLM")).contains(QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A01}")));
    QVERIFY(m_run->hive(QStringLiteral("HKLM")).contains(QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A02}")));
    QCOMPARE(m_run->registeredProducts().keys(), SelectionRegistered);
    verifySections(log, SelectionSteps);
}

// --- How the run ends -------------------------------------------------------------------------

bool TestEndToEnd::waitForLogLine(ProgramRun &run, const QString &first, const QString &second, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] { return !ProgramRun::linesWith(run.logText(), first).filter(second).isEmpty(); }, timeoutMs);
}

QString TestEndToEnd::largePackageProgram()
{
    // The demo's packages and a large content cabinet, which the payload carries as it is.
    const QString packages = m_run->folder(QStringLiteral("large-packages"));
    if (!copyTree(QStringLiteral(CORRIMAND_DEMO_DIR "/packages"), packages))
        return QString();
    if (!writeZeros(packages + QStringLiteral("/Content/Large Gallery.cab"), LargeCabinetBytes))
        return QString();
    const QString program = m_run->folder(QStringLiteral("large")) + QStringLiteral("/Corrimand");
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start(QStringLiteral(CORRIMAND_PAYLOAD_TOOL), {QStringLiteral(CORRIMAND_PLAIN_PROGRAM), packages, program});
    if (!writer.waitForFinished(RunTimeout) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        qWarning().noquote() << writer.readAll().right(2000);
        return QString();
    }
    return program;
}

QString TestEndToEnd::layoutWithLargePackage()
{
    // An administrator's layout beside a copy of the program, with a large package that has
    // its sum file. The package is sparse: it costs no disk space, only time to check.
    const QString program = m_run->copyProgram(QStringLiteral("share"));
    if (program.isEmpty())
        return QString();
    const QString layout = QFileInfo(program).absolutePath() + QStringLiteral("/Windows");
    const QString versionFile = QStringLiteral("/Education Bundle/EducationBundle.txt");
    const QString package = layout + QStringLiteral("/Content/Large Gallery.msi");
    if (!writeTestFile(layout + versionFile, fileBytes(QStringLiteral(CORRIMAND_DEMO_DIR "/packages") + versionFile))
        || !writeZeros(package, LargeSparsePackageBytes, true)
        || !writeTestFile(package + QStringLiteral(".md5sum.txt"),
                          QByteArray(LargeSparsePackageMd5) + "  Large Gallery.msi\n"))
        return QString();
    return program;
}

void TestEndToEnd::closeButtonStopsTheWork_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("extracting files") << "extraction";
    QTest::newRow("verifying files") << "verification";
}

// The window's close button while the files are extracted or verified, answered with Yes:
// the work stops before the program ends, as with Cancel; nothing is installed, no restore
// point is begun, and the run ends as cancelled.
void TestEndToEnd::closeButtonStopsTheWork()
{
    QFETCH(QString, step);
    const bool extraction = step == QLatin1String("extraction");

    QString program;
    QStringList prefix;
    if (extraction) {
        program = largePackageProgram();
        // A slow disk: each piece of a stored file takes its time to be copied.
        prefix = QStringList{"strace", "-D", "-f", "--seccomp-bpf", "-qq", "-o", "/dev/null",
                             "-e", "trace=copy_file_range", "-e",
                             QStringLiteral("inject=copy_file_range:delay_enter=%1").arg(SlowCopyMicroseconds)};
    } else {
        program = layoutWithLargePackage();
    }
    QVERIFY(!program.isEmpty());
    QProcess *process = m_run->start({}, program, prefix);
    const QString window = m_x.waitForWindow(process->processId(), WindowTimeout);
    QVERIFY2(!window.isEmpty(), "the wizard's window appears");
    const QByteArray intro = m_x.waitForSettledChange(window, QByteArray(), 10000);
    QVERIFY(!pressAndSettle(window, {"alt+t"}, intro).isEmpty());
    QVERIFY(m_x.keys(window, {"alt+n"}));
    if (extraction)
        QVERIFY(waitForLogLine(*m_run, QStringLiteral("Extracting "), QStringLiteral("Large Gallery.cab"), 60000));
    else
        QVERIFY(waitForLogLine(*m_run, QStringLiteral("Validating file: "), QStringLiteral("Large Gallery.msi"), 60000));

    QVERIFY(m_x.closeWindow(window));
    const QString question = m_x.waitForWindowBeside(process->processId(), window, 30000);
    QVERIFY2(!question.isEmpty(), "the close button asks before it cancels");
    QVERIFY(!shoot(m_x.waitForSettledChange(question, QByteArray(), 10000), QStringLiteral("close-") + step).isEmpty());
    QVERIFY(m_x.keys(question, {"Return"})); // Yes, the default answer

    QCOMPARE(ProgramRun::waitForExit(process), exitStatusOf(1602));
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 1602);
    QVERIFY(!log.contains(QStringLiteral("In startNextInstall()")));
    QVERIFY(m_run->registeredProducts().isEmpty());
    QVERIFY2(!m_run->journal().contains(QStringLiteral("System restore point")), qPrintable(m_run->journal()));
    if (extraction) {
        // Stopped before the extracted files were removed; nothing of the payload stays.
        QVERIFY(!log.contains(QStringLiteral("Finished Extracting files")));
        const int stopped = log.indexOf(QStringLiteral("Stopping the extraction"));
        const int removed = log.indexOf(QStringLiteral("Removing temporary files and folders from:"));
        QVERIFY2(stopped >= 0 && removed > stopped, qPrintable(log.right(3000)));
        QVERIFY(!QFileInfo::exists(m_run->tempPath() + QStringLiteral("/ZeltoCorrimand/Wrapper_1_0_0_1")));
    } else {
        QVERIFY(!log.contains(QStringLiteral("In onVerifyFilesFinished()")));
        QVERIFY(!log.contains(QStringLiteral("Checksum validation")));
    }
}

void TestEndToEnd::failureReportWaitsForTheUser_data()
{
    QTest::addColumn<QString>("level");
    QTest::newRow("/qb") << "/qb";
    QTest::newRow("/qr") << "/qr";
}

// A product fails at a level that shows the progress window: the error report stays until
// the user answers it, and the run ends only then. Finish's work does not run by itself.
void TestEndToEnd::failureReportWaitsForTheUser()
{
    QFETCH(QString, level);

    m_run->setFacts(installerResult(QStringLiteral("Zelto Plumet.msi"), 1603));
    QProcess *program = m_run->start(QStringList{level, "LAUNCH_SYSTEM_MENU=1"} + Selection);
    const QString window = m_x.waitForWindow(program->processId(), WindowTimeout);
    QVERIFY2(!window.isEmpty(), "the progress window appears");
    QVERIFY(waitForLog(*m_run, QStringLiteral("installFailed - end")));

    const QString report = m_x.waitForWindowBeside(program->processId(), window, 30000);
    QVERIFY2(!report.isEmpty(), "the error report opens");
    const QString file = shoot(m_x.waitForSettledChange(report, QByteArray(), 10000),
                               QStringLiteral("failure-report-") + level.mid(1));
    QVERIFY(!file.isEmpty());
    const QSize size = pngSize(file);
    QVERIFY(size.isValid());
    const QString text = m_x.readText(file, QRect(QPoint(0, 0), size));
    QVERIFY2(text.contains(QStringLiteral("An error occurred during installation.")), qPrintable(text));
    // Read and pictured, and still waiting for the answer.
    QCOMPARE(program->state(), QProcess::Running);
    QVERIFY(m_x.windowsOf(program->processId()).contains(report));
    QVERIFY(m_x.keys(report, {"Escape"})); // Don't Send

    QCOMPARE(ProgramRun::waitForExit(program), exitStatusOf(1603));
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 1603);
    QVERIFY(!log.contains(QStringLiteral("CUSTOMER_LOGGING: would write:")));
    const QString journal = m_run->journal();
    for (const QString &started : FinishPrograms)
        QVERIFY2(!journal.contains(started), qPrintable(started));
    QVERIFY(!m_run->hive(QStringLiteral("HKLM")).contains(QStringLiteral("\"Participate\"")));
}

// A successful run at the basic level ends by itself, without Finish's work: the usage choice
// is not stored and the programs that Finish starts are not started. The restore point that
// the run began is ended all the same.
void TestEndToEnd::basicLevelEndsWithoutFinish()
{
    m_run->setFacts(slowDriverPackage());
    QProcess *program = m_run->start(QStringList{"/qb", "LAUNCH_SYSTEM_MENU=1"} + Selection);
    QVERIFY(!m_x.waitForWindow(program->processId(), WindowTimeout).isEmpty());

    QCOMPARE(ProgramRun::waitForExit(program), 0);
    const QString log = m_run->logText();
    QCOMPARE(ProgramRun::loggedExitCode(log), 0);
    QCOMPARE(m_run->registeredProducts().keys(), SelectionRegistered);
    QVERIFY(log.contains(QStringLiteral("installFinished - end")));
    QVERIFY(!log.contains(QStringLiteral("CUSTOMER_LOGGING: would write:")));
    const QString journal = m_run->journal();
    for (const QString &started : FinishPrograms)
        QVERIFY2(!journal.contains(started), qPrintable(started));
    QVERIFY(!m_run->hive(QStringLiteral("HKLM")).contains(QStringLiteral("\"Participate\"")));
    const int begun = journal.indexOf(QStringLiteral("System restore point begun"));
    QVERIFY(begun >= 0 && journal.indexOf(QStringLiteral("System restore point ended")) > begun);
    verifySections(log, SelectionSteps);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
