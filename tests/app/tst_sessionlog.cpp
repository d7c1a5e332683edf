/*
 * Tests a session log that takes over Qt's message output and writes it to a file in the temporary
 * folder. init points TMPDIR at a fresh private folder so that QDir::tempPath, and every log,
 * lands there, and cleanup restores TMPDIR afterwards. Most tests open a SessionLog, send messages
 * through Qt's logging functions, close it, and parse the file with readLog into LogLine records
 * so they can compare tag, thread id and text. Cases that need a full disk, a fatal message or a
 * killed process run a separately built writer program and inspect its file and output from
 * outside.
 */
#include "app/sessionlog.h"
#include "platform/winthread.h"
#include "tests/support/programprocess.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

// Matches HH:MM:SS, then an optional type tag (capture 1), the thread id after TID: (capture 2),
// one space, and the message text (capture 3). For example, "09:05:02[W][TID:1234] a warning"
// gives the tag "[W]", the id 1234 and the text "a warning"; an untagged line leaves capture 1
// empty.
const QRegularExpression linePattern(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d(\\[[DWCF]\\])?\\[TID:(\\d+)\\] (.*)$"));

// One parsed log line; the tag keeps its brackets and is empty when the line had none.
struct LogLine
{
    QString tag;
    DWORD threadId = 0;
    QString text;
};

// The file's lines; every line must end with CR LF and match the line format.
QVector<LogLine> readLog(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        QTest::qFail(qPrintable(QStringLiteral("cannot read %1").arg(fileName)), __FILE__, __LINE__);
        return {};
    }
    // Decoded as UTF-8 so that non-ASCII message text compares equal to the QString that was sent.
    const QString content = QString::fromUtf8(file.readAll());
    // An empty file passes and yields no lines; otherwise a missing final CR LF means the last
    // line was cut short.
    if (!content.isEmpty() && !content.endsWith(QLatin1String("\r\n")))
        QTest::qFail("the log does not end with a whole line", __FILE__, __LINE__);

    QVector<LogLine> lines;
    // SkipEmptyParts drops the empty piece that follows the final CR LF.
    const QStringList rawLines = content.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &raw : rawLines) {
        const QRegularExpressionMatch match = linePattern.match(raw);
        // The explicit newline test is needed because $ can match just before a trailing newline,
        // so a line ended by a lone LF could otherwise slip through the pattern.
        if (!match.hasMatch() || raw.contains(QLatin1Char('\n'))) {
            QTest::qFail(qPrintable(QStringLiteral("malformed line: %1").arg(raw)), __FILE__, __LINE__);
            // Returning an empty list also makes the caller's size and content checks fail.
            return {};
        }
        // captured(1) is an empty string when there is no tag, which is what the untagged rows
        // expect.
        lines.append({match.captured(1), DWORD(match.captured(2).toULong()), match.captured(3)});
    }
    return lines;
}

// Keeps only the message texts, in file order, for checks that ignore time, tag and thread.
QStringList texts(const QVector<LogLine> &lines)
{
    QStringList result;
    for (const LogLine &line : lines)
        result.append(line.text);
    return result;
}

// Stands in for whatever handler was installed before the log; counts what reaches it.
QAtomicInt s_consoleMessages;
// Several writer threads call this at once after the log closes, so the counter is atomic.
void countingHandler(QtMsgType, const QMessageLogContext &, const QString &)
{
    s_consoleMessages.fetchAndAddOrdered(1);
}

} // namespace

// Every test slot runs between init and cleanup, so each one starts with an empty log folder and
// the original TMPDIR saved.
class TestSessionLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void fileName_data();
    void fileName();
    void lineFormat_data();
    void lineFormat();
    void bannerAndFooter();
    void sameSecondContinuesFile();
    void takenNameGetsAnotherFile_data();
    void takenNameGetsAnotherFile();
    void fullDiskSendsTheRestToStandardError_data();
    void fullDiskSendsTheRestToStandardError();
    void plantedEntryIsNeverWrittenThrough_data();
    void plantedEntryIsNeverWrittenThrough();
    void concurrentWritersGiveWholeLines();
    void unopenableFileFallsBackToConsole_data();
    void unopenableFileFallsBackToConsole();
    void messagesAfterCloseNeverReachFile();
    void closeWhileThreadsLog();
    void fatalEndsProcessAfterItsLine();
    void killedRunKeepsLinesOlderThan100ms_data();
    void killedRunKeepsLinesOlderThan100ms();

private:
    // The folder that TMPDIR names during a test; the writer program's logs are expected here as
    // well.
    QString logDir() const { return m_tempDir->path(); }

    std::unique_ptr<TestMachine> m_machine;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    // The TMPDIR value from before init; empty stands for unset.
    QByteArray m_previousTmpDir;
};

void TestSessionLog::init()
{
    m_machine = std::make_unique<TestMachine>();
    m_tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tempDir->isValid());
    // Saved before it is overwritten so that cleanup can put it back.
    m_previousTmpDir = qgetenv("TMPDIR");
    // QDir::tempPath and child processes started by QProcess both see this value.
    qputenv("TMPDIR", QFile::encodeName(m_tempDir->path()));
}

void TestSessionLog::cleanup()
{
    // An empty saved value is treated as unset, so TMPDIR is removed rather than set to empty.
    if (m_previousTmpDir.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_previousTmpDir);
    m_tempDir.reset();
    m_machine.reset();
}

void TestSessionLog::fileName_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("expectedName");

    // The name is a prefix, the version, then month, day, hour, minute and second, with no year: 7
    // March at 09:05:02 gives 0307090502.
    QTest::newRow("morning") << QStringLiteral("1.0.0.1") << QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2))
                             << QStringLiteral("ZeltoCorrimand_1.0.0.1_0307090502.log");
    // Hours past noon are written as they are: 23:59:58 on 31 December gives 1231235958, and the
    // year 2023 does not appear.
    QTest::newRow("evening, 24-hour clock")
        << QStringLiteral("17.1.0.5") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58))
        << QStringLiteral("ZeltoCorrimand_17.1.0.5_1231235958.log");
}

void TestSessionLog::fileName()
{
    QFETCH(QString, version);
    QFETCH(QDateTime, start);
    QFETCH(QString, expectedName);

    // QDir::tempPath reads the TMPDIR that init set, so the expected path lies in the test's
    // private folder.
    const QString expected = QDir::tempPath() + QLatin1Char('/') + expectedName;
    QCOMPARE(SessionLog::fileNameFor(version, start), expected);

    SessionLog log(version, start);
    QCOMPARE(log.fileName(), expected);
    // basePath and the global getLogFilePath both drop the four characters of ".log".
    QCOMPARE(log.basePath(), expected.chopped(4));
    QCOMPARE(getLogFilePath(), expected.chopped(4));

    // open must create the file at exactly the computed path.
    QVERIFY(log.open());
    QVERIFY(QFileInfo::exists(expected));
}

void TestSessionLog::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedTag");

    QTest::newRow("debug") << int(QtDebugMsg) << QStringLiteral("Inside setProdDefaults function") << QStringLiteral("[D]");
    QTest::newRow("warning") << int(QtWarningMsg) << QStringLiteral("a warning") << QStringLiteral("[W]");
    QTest::newRow("critical") << int(QtCriticalMsg) << QStringLiteral("a critical one") << QStringLiteral("[C]");
    QTest::newRow("info has no tag") << int(QtInfoMsg) << QStringLiteral("for information") << QString();
    // The value 7 lies outside QtMsgType's defined values; it must still produce a line, with no
    // tag.
    QTest::newRow("beyond fatal has no tag") << 7 << QStringLiteral("unknown kind") << QString();
    // Mixes Latin, symbol and Arabic characters, so the UTF-8 encoding is checked with multi-byte
    // sequences.
    QTest::newRow("UTF-8 text") << int(QtDebugMsg) << QStringLiteral("Gr\u00f6\u00dfe \u2713 \u0627\u0644") << QStringLiteral("[D]");
}

void TestSessionLog::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, expectedTag);

    SessionLog log(QStringLiteral("1.0.0.1"));
    QVERIFY(log.open());
    // qt_message_output goes through the installed handler, so the line reaches the file only if
    // open installed the log's handler. The context's file, line, function and category must not
    // end up in the text.
    qt_message_output(QtMsgType(type), QMessageLogContext("file.cpp", 12, "function", "category"), text);
    log.close();

    QFile raw(log.fileName());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The raw bytes are checked here because decoding them into a QString could hide a leading
    // byte-order mark.
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "no byte-order mark");
    // The file must end with the text's exact UTF-8 bytes followed by CR LF.
    QVERIFY(bytes.endsWith(text.toUtf8() + "\r\n"));

    const QVector<LogLine> lines = readLog(log.fileName());
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0).tag, expectedTag);
    // The message came from the test's own thread, so its id must appear after TID:.
    QCOMPARE(lines.at(0).threadId, GetCurrentThreadId());
    QCOMPARE(lines.at(0).text, text);
}

void TestSessionLog::bannerAndFooter()
{
    SessionLog log(QStringLiteral("1.0.0.1"));
    QVERIFY(log.open());
    // The banner and footer are static calls that write through whichever log is open.
    SessionLog::writeBanner(QStringLiteral("1.0.0.1"));
    SessionLog::writeFooter();
    log.close();

    const QStringList lines = texts(readLog(log.fileName()));
    // Seven banner lines followed by four footer lines.
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines.at(0), QStringLiteral("***********************************"));
    QCOMPARE(lines.at(1), QStringLiteral("     Zelto Mellary"));
    QCOMPARE(lines.at(2), QStringLiteral("   Product Version: 1.0.0.1"));
    QCOMPARE(lines.at(3), QStringLiteral("      Wrapper Session Start"));
    // The banner's date line is indented five spaces and has the form yyyy.MM.dd HH:mm:ss.
    QVERIFY2(QRegularExpression(QStringLiteral("^     \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(lines.at(4)).hasMatch(),
             qPrintable(lines.at(4)));
    QCOMPARE(lines.at(5), lines.at(0));
    QVERIFY(lines.at(6).startsWith(QLatin1String("Running Wrapper: ")));
    // Something must follow the label, not just the label itself.
    QVERIFY(lines.at(6).size() > int(qstrlen("Running Wrapper: ")));

    QCOMPARE(lines.at(7), QStringLiteral("==================================="));
    QCOMPARE(lines.at(8), QStringLiteral("========Wrapper Session END========"));
    // The footer's date is framed by six '=' on each side.
    QVERIFY2(QRegularExpression(QStringLiteral("^======\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d======$")).match(lines.at(9)).hasMatch(),
             qPrintable(lines.at(9)));
    QCOMPARE(lines.at(10), lines.at(7));
}

// Two runs started within the same second share the name: the second run's lines follow
// the first run's in the same file.
void TestSessionLog::sameSecondContinuesFile()
{
    // Both logs receive the same start time, so their names match whatever the clock does between
    // them.
    const QDateTime start = QDateTime::currentDateTime();
    QString firstName;
    {
        SessionLog first(QStringLiteral("1.0.0.1"), start);
        QVERIFY(first.open());
        qDebug("first run");
        firstName = first.fileName();
        // An empty takenFileName means the planned name was used.
        QCOMPARE(first.takenFileName(), QString());
    }
    SessionLog second(QStringLiteral("1.0.0.1"), start);
    // The name is known before open, and the second run computes the same one.
    QCOMPARE(second.fileName(), firstName);
    QVERIFY(second.open());
    qDebug("second run");
    second.close();

    QCOMPARE(second.fileName(), firstName);
    QCOMPARE(second.takenFileName(), QString());
    QCOMPARE(texts(readLog(firstName)), QStringList({QStringLiteral("first run"), QStringLiteral("second run")}));
    // There is exactly one .log file, so the second run appended to the first file instead of
    // making a new one.
    QCOMPARE(QDir(QFileInfo(firstName).absolutePath()).entryList({QStringLiteral("*.log")}).size(), 1);
}

void TestSessionLog::takenNameGetsAnotherFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("taken"); // how many names in a row are taken

    QTest::newRow("folder at the name") << "folder" << 1;
    QTest::newRow("folders at the next names too") << "folder" << 12;
    QTest::newRow("another user's file") << "stranger" << 1;
}

// Names made of the start time can be taken in advance by anyone who shares the temporary
// folder: the run still gets a log of its own, and leaves what stands there alone.
void TestSessionLog::takenNameGetsAnotherFile()
{
    QFETCH(QString, kind);
    QFETCH(int, taken);
    // chown to another user fails without root, so that row is skipped otherwise.
    if (kind == QLatin1String("stranger") && ::geteuid() != 0)
        QSKIP("handing a file to another user needs root");

    const QDateTime start(QDate(2024, 5, 6), QTime(9, 10, 11));
    SessionLog log(QStringLiteral("1.0.0.1"), start);
    const QString planned = log.fileName();
    QStringList names{planned};
    // The further names are the planned name without ".log" plus "_n.log", starting at n = 2. With
    // 12 taken, _2 through _12 are all occupied, so the log has to go past every one of them.
    for (int n = 2; n <= taken; ++n)
        names << planned.chopped(4) + QStringLiteral("_%1.log").arg(n);
    for (const QString &name : names) {
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(name));
        } else {
            QVERIFY(writeTestFile(name, "a stranger's file\n"));
            // Gives the file a user id other than the test's, so the log cannot treat it as its
            // own.
            QCOMPARE(::chown(QFile::encodeName(name).constData(), 4242, 4242), 0);
        }
    }

    QVERIFY(log.open());
    qDebug("own line");
    log.close();

    // The log must end up at none of the occupied names.
    QVERIFY(!names.contains(log.fileName()));
    // takenFileName reports the first planned name even when several names in a row were taken.
    QCOMPARE(log.takenFileName(), planned);
    QCOMPARE(getLogFilePath(), log.basePath());
    const QFileInfo written(log.fileName());
    QVERIFY(written.isFile());
    // The file belongs to the test's own user, so it is a new file and not one of the planted
    // ones.
    QCOMPARE(written.ownerId(), ::geteuid());
    QCOMPARE(texts(readLog(log.fileName())), QStringList({QStringLiteral("own line")}));
    // Every planted entry must be left exactly as it was.
    for (const QString &name : names) {
        if (kind == QLatin1String("folder")) {
            QVERIFY(QFileInfo(name).isDir());
        } else {
            QFile stranger(name);
            QVERIFY(stranger.open(QIODevice::ReadOnly));
            QCOMPARE(stranger.readAll(), QByteArray("a stranger's file\n"));
            QCOMPARE(QFileInfo(name).ownerId(), 4242u);
        }
    }
}

void TestSessionLog::fullDiskSendsTheRestToStandardError_data()
{
    QTest::addColumn<int>("room"); // bytes a file may hold

    QTest::newRow("full from the start") << 0;
    QTest::newRow("full after some lines") << 3000;
}

// A log on a full disk stops taking lines: the reason, and every line that did not reach
// the file (the last ones included), go to the standard error output instead.
void TestSessionLog::fullDiskSendsTheRestToStandardError()
{
    QFETCH(int, room);

    const QDateTime start(QDate(2024, 5, 6), QTime(10, 11, 12));
    QProcess writer;
    // Runs the writer program with the start time, the mode "full" and the byte limit; it is
    // expected to exit normally with code 0.
    writer.start(ProgramProcess::builtProgram(QStringLiteral("sessionlogwriter")),
                 {start.toString(Qt::ISODate), QStringLiteral("full"), QString::number(room)});
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);

    // The name combines the writer's version with the start time passed above.
    const QString fileName = logDir() + QStringLiteral("/ZeltoCorrimand_9.8.7.6_0506101112.log");
    // A limit of 0 leaves the file empty.
    QVERIFY(QFileInfo(fileName).size() <= room);
    const QString errorOutput = QString::fromUtf8(writer.readAllStandardError());
    // The standard error output must begin with a message that names the file.
    QVERIFY2(errorOutput.startsWith(QStringLiteral("The session log %1 cannot be written (").arg(fileName)),
             qPrintable(errorOutput.left(500)));
    // The operating system's error text must be part of the reason.
    QVERIFY2(errorOutput.contains(QStringLiteral("File too large")), qPrintable(errorOutput.left(500)));

    // Every line is whole in the file or on the standard error output; the file may end in
    // the part of a line that still fitted.
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines;
    // The last piece after splitting is either empty or a partial line, and the loop below skips
    // it with n + 1 < size.
    const QStringList written = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    for (int n = 0; n + 1 < written.size(); ++n) {
        const QRegularExpressionMatch match = linePattern.match(written.at(n));
        QVERIFY2(match.hasMatch(), qPrintable(written.at(n)));
        lines << match.captured(3);
    }
    // Lines in the error output that do not match the line format, such as the reason message, are
    // ignored.
    for (const QString &line : errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = linePattern.match(line);
        if (match.hasMatch())
            lines << match.captured(3);
    }
    for (int line = 0; line < 200; ++line)
        QVERIFY2(lines.contains(QStringLiteral("line %1 of a log on a full disk").arg(line)), qPrintable(QString::number(line)));
    // The error output lines are added after the file lines, so the last collected line comes from
    // the last message sent.
    QCOMPARE(lines.last(), QStringLiteral("Exit code: 1612"));
    QVERIFY(errorOutput.endsWith(QStringLiteral("] Exit code: 1612\n")));
}

void TestSessionLog::plantedEntryIsNeverWrittenThrough_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("link to a file") << "link";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("second name of a file") << "hardlink";
    QTest::newRow("FIFO") << "fifo";
}

void TestSessionLog::plantedEntryIsNeverWrittenThrough()
{
    QFETCH(QString, kind);

    // A separate folder holding the file that the log must not touch.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim"));
    const QByteArray victimContents = "not the log's\n";
    QVERIFY(writeTestFile(victim, victimContents));

    SessionLog log(QStringLiteral("1.0.0.1"));
    // The path is computed before open, so the entry can be planted at exactly that name.
    const QByteArray planted = QFile::encodeName(log.fileName());
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(victim, log.fileName()));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("created")), log.fileName()));
    else if (kind == QLatin1String("hardlink"))
        QCOMPARE(::link(QFile::encodeName(victim).constData(), planted.constData()), 0);
    else
        QCOMPARE(::mkfifo(planted.constData(), 0600), 0);

    QElapsedTimer timer;
    timer.start();
    QVERIFY(log.open());
    // open must return within a second, whatever is planted at the name.
    QVERIFY(timer.elapsed() < 1000);
    qDebug("own line");
    log.close();

    const QFileInfo written(log.fileName());
    QVERIFY(written.isFile());
    // The log must end up as a regular file, not as a link.
    QVERIFY(!written.isSymLink());
    // Group and others may not read the file, and others may not write to it.
    QCOMPARE(written.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    QCOMPARE(texts(readLog(log.fileName())), QStringList({QStringLiteral("own line")}));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), victimContents);
    // The dangling link's target must not have been created.
    QVERIFY(!QFileInfo::exists(outside.filePath(QStringLiteral("created"))));
}

void TestSessionLog::concurrentWritersGiveWholeLines()
{
    constexpr int writerCount = 4;
    constexpr int linesPerWriter = 300;
    // A 300-character padding makes each line long, so a line split between writers would be
    // caught.
    const QString padding(300, QLatin1Char('x'));

    SessionLog log(QStringLiteral("1.0.0.1"));
    QVERIFY(log.open());
    qDebug("main thread");

    std::vector<std::unique_ptr<QThread>> writers;
    for (int w = 0; w < writerCount; ++w) {
        writers.emplace_back(QThread::create([w, padding] {
            for (int i = 0; i < linesPerWriter; ++i)
                qWarning().noquote() << QStringLiteral("writer %1 line %2 %3").arg(w).arg(i).arg(padding);
        }));
    }
    for (auto &writer : writers)
        writer->start();
    for (auto &writer : writers)
        QVERIFY(writer->wait(30000));
    log.close();

    const QVector<LogLine> lines = readLog(log.fileName());
    // The main thread's line plus 4 × 300 writer lines, 1201 in total.
    QCOMPARE(lines.size(), 1 + writerCount * linesPerWriter);
    QCOMPARE(lines.at(0).threadId, GetCurrentThreadId());

    QVector<int> nextLine(writerCount, 0);
    QVector<DWORD> threadIds(writerCount, 0);
    // The writer index is a single digit, which holds because writerCount is 4.
    const QRegularExpression writerLine(QStringLiteral("^writer (\\d) line (\\d+) x{300}$"));
    for (int n = 1; n < lines.size(); ++n) {
        const QRegularExpressionMatch match = writerLine.match(lines.at(n).text);
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(n).text));
        const int w = match.captured(1).toInt();
        // Each writer's lines must keep their own order 0 to 299, while lines from different
        // writers may interleave.
        QCOMPARE(match.captured(2).toInt(), nextLine[w]++);
        QCOMPARE(lines.at(n).tag, QStringLiteral("[W]"));
        // The first line seen for a writer fixes its thread id, and all of its later lines must
        // match it.
        if (threadIds[w] == 0)
            threadIds[w] = lines.at(n).threadId;
        QCOMPARE(lines.at(n).threadId, threadIds[w]);
    }
    // The four writers and the main thread must show five different ids.
    QSet<DWORD> distinct(threadIds.begin(), threadIds.end());
    distinct.insert(GetCurrentThreadId());
    QCOMPARE(distinct.size(), writerCount + 1);
}

void TestSessionLog::unopenableFileFallsBackToConsole_data()
{
    QTest::addColumn<bool>("missingFolder");

    QTest::newRow("temporary folder missing") << true;
    QTest::newRow("temporary folder read-only") << false;
}

void TestSessionLog::unopenableFileFallsBackToConsole()
{
    QFETCH(bool, missingFolder);

    // A folder below a regular file can never be made, not even by root.
    QFile blocker(logDir() + QStringLiteral("/file"));
    // Creating a regular file here makes any folder below it impossible to create.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Not even root may create files in /proc.
    qputenv("TMPDIR", missingFolder ? QFile::encodeName(blocker.fileName() + QStringLiteral("/sub")) : QByteArray("/proc"));

    SessionLog log(QStringLiteral("1.0.0.1"));
    // The exact fallback notice, which now goes through the console handler.
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("Error opening log file '%1'. All debug output redirected to console.")
                                        .arg(log.fileName())));
    // open must report failure and leave the log closed.
    QVERIFY(!log.open());
    QVERIFY(!log.isOpen());
    // The global path is set even though the file could not be opened.
    QCOMPARE(getLogFilePath(), log.basePath());

    // Later messages still reach the console handler, and the run goes on.
    QTest::ignoreMessage(QtDebugMsg, "still running");
    qDebug("still running");
    // Nothing besides the blocker was created in the folder.
    QCOMPARE(QDir(logDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList(QStringLiteral("file")));
}

void TestSessionLog::messagesAfterCloseNeverReachFile()
{
    QString fileName;
    {
        // The log is destroyed at the end of this block, which puts Qt's previous handler back.
        SessionLog log(QStringLiteral("1.0.0.1"));
        QVERIFY(log.open());
        qDebug("while open");
        fileName = log.fileName();
    }

    // Qt's handler is back for messages sent now...
    QTest::ignoreMessage(QtDebugMsg, "after the log is gone");
    qDebug("after the log is gone");
    // ...and a thread that still calls the log's handler reaches the console, not the file.
    logMessageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("late caller"));

    QCOMPARE(texts(readLog(fileName)), QStringList(QStringLiteral("while open")));
}

void TestSessionLog::closeWhileThreadsLog()
{
    // The counting handler becomes the handler that was there before, which the log must hand
    // messages back to after it closes; the test framework's own handler is put back further down.
    const QtMessageHandler testHandler = qInstallMessageHandler(countingHandler);
    s_consoleMessages.storeRelaxed(0);

    SessionLog log(QStringLiteral("1.0.0.1"));
    QVERIFY(log.open());

    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::vector<std::unique_ptr<QThread>> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back(QThread::create([&stop, &sent] {
            while (!stop.load(std::memory_order_acquire)) {
                qDebug("busy writer");
                sent.fetch_add(1, std::memory_order_relaxed);
            }
        }));
        writers.back()->start();
    }
    // QTRY waits until the writers have logged more than 200 messages while the log is open.
    QTRY_VERIFY(sent.load() > 200);
    log.close();
    const int sentBeforeClose = sent.load();
    // The writers keep logging after close; those messages must reach the counting handler and not
    // the file.
    QTRY_VERIFY(sent.load() > sentBeforeClose + 200);
    stop.store(true, std::memory_order_release);
    for (auto &writer : writers)
        QVERIFY(writer->wait(30000));
    qInstallMessageHandler(testHandler);

    // Lines written up to the close are whole; later ones went to the handler from before.
    const QVector<LogLine> lines = readLog(log.fileName());
    // Each increment of sent follows its message, so more than 200 sent before close means at
    // least 200 lines are in the file.
    QVERIFY(lines.size() >= 200);
    // The file cannot hold more lines than were sent in total.
    QVERIFY(lines.size() <= sent.load());
    QVERIFY(s_consoleMessages.loadRelaxed() > 0);
    // Every line in the file must be whole and unchanged.
    for (const LogLine &line : lines)
        QCOMPARE(line.text, QStringLiteral("busy writer"));
}

void TestSessionLog::fatalEndsProcessAfterItsLine()
{
    const QDateTime start(QDate(2024, 5, 6), QTime(7, 8, 9));
    QProcess writer;
    writer.start(ProgramProcess::builtProgram(QStringLiteral("sessionlogwriter")),
                 {start.toString(Qt::ISODate)});
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    const QString fileName = logDir() + QStringLiteral("/ZeltoCorrimand_9.8.7.6_0506070809.log");
    const QVector<LogLine> lines = readLog(fileName);
    // The fatal line must already be in the file when the process ends.
    QCOMPARE(texts(lines), QStringList({QStringLiteral("before fatal"), QStringLiteral("fatal end")}));
    QCOMPARE(lines.at(1).tag, QStringLiteral("[F]"));
}

void TestSessionLog::killedRunKeepsLinesOlderThan100ms_data()
{
    QTest::addColumn<QString>("mode");
    // Lines written together, then nothing: only the timed flush can write the last ones.
    QTest::newRow("burst, then silence") << QStringLiteral("burst");
    // A line every millisecond until the kill.
    QTest::newRow("steady stream") << QStringLiteral("stream");
}

void TestSessionLog::killedRunKeepsLinesOlderThan100ms()
{
    QFETCH(QString, mode);

    const QDateTime start(QDate(2024, 5, 6), QTime(8, 9, 10));
    QProcess writer;
    writer.start(ProgramProcess::builtProgram(QStringLiteral("sessionlogwriter")),
                 {start.toString(Qt::ISODate), mode});
    // Only the start is awaited; the writer runs until it is killed.
    QVERIFY(writer.waitForStarted(30000));

    // The last line the writer says it has logged; everything up to it is at least 100 ms
    // old when the writer is killed.
    int lastWritten = -1;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        QVERIFY(writer.waitForReadyRead(30000));
        const QList<QByteArray> reported = writer.readAll().split('\n');
        for (const QByteArray &line : reported) {
            if (line == "written")
                lastWritten = 299;
            else if (!line.isEmpty())
                lastWritten = line.toInt();
        }
        if (lastWritten >= 200)
            break;
    }
    QVERIFY(lastWritten >= 200);
    // Waiting 100 ms makes every reported line at least that old. QProcess::kill then ends the
    // writer with no chance to flush on exit.
    QThread::msleep(100);
    writer.kill();
    QVERIFY(writer.waitForFinished(30000));

    QFile file(logDir() + QStringLiteral("/ZeltoCorrimand_9.8.7.6_0506080910.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Split on LF, with CR removed, so a cut-off last line fails the match and is skipped instead
    // of breaking the parse.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QSet<int> found;
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = linePattern.match(QString::fromUtf8(line).remove(QLatin1Char('\r')));
        if (match.hasMatch() && match.captured(3).startsWith(QLatin1String("line ")))
            found.insert(match.captured(3).mid(5).toInt());
    }
    // Every line from 0 up to the last one reported must be in the file.
    for (int line = 0; line <= lastWritten; ++line)
        QVERIFY2(found.contains(line), qPrintable(QStringLiteral("line %1 of %2 is missing").arg(line).arg(lastWritten)));
}

// Provides a main function with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestSessionLog)
#include "tst_sessionlog.moc"
