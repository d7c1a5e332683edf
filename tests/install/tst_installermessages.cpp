// Installer messages: records decoded by the session's handler, and the relay that turns
// them into signals for the page and waits on the installing thread for the page's answer.
#include "install/installuihandler.h"
#include "install/msiinstaller.h"
#include "install/msiinstallerbase.h"
#include "install/recordinstallerhandler.h"
#include "platform/msi.h"
#include "tests/support/installerfaults.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>


namespace {

// A record whose fields hold the texts given (field 0 is the template).
class Record
{
public:
    // Makes a record with one field per text, filled into fields 1 to n. Field 0 is set only when
    // a non-empty template is given, so without one field 0 stays unset. Every text goes through
    // Platform::toUtf16 before MsiRecordSetStringW.
    explicit Record(const QStringList &fields, const QString &templateText = QString())
        : m_handle(MsiCreateRecord(UINT(fields.size())))
    {
        if (!templateText.isEmpty())
            MsiRecordSetStringW(m_handle, 0, Platform::toUtf16(templateText.toStdWString()).c_str());
        for (int i = 0; i < fields.size(); ++i)
            MsiRecordSetStringW(m_handle, UINT(i + 1), Platform::toUtf16(fields.at(i).toStdWString()).c_str());
    }
    // Owns the handle and closes it once; copying is deleted so that no two objects close the same
    // handle.
    ~Record() { MsiCloseHandle(m_handle); }
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;

    MSIHANDLE handle() const { return m_handle; }

private:
    MSIHANDLE m_handle;
};

// Writes down every call, as "kind:arguments" texts, and answers with a fixed code.
class RecordingListener : public InstallerListenerBase
{
public:
    // The answer is returned from every callback, which lets a test see how the handler combines
    // the answers of several listeners.
    explicit RecordingListener(int answer = IDOK)
        : m_answer(answer)
    {
    }

    // The kind goes out in hexadecimal, so an info message appears as 4000000 in the expected
    // texts. Flags and language follow in decimal.
    int message(int type, int flags, const std::wstring &text, int language) override
    {
        return note(QStringLiteral("message:%1:%2:%3:%4")
                        .arg(QString::number(uint(type), 16))
                        .arg(flags)
                        .arg(QString::fromStdWString(text))
                        .arg(language));
    }
    // Only the latest list is kept; each call replaces the one before.
    int filesInUse(const InstallerFileList &list) override
    {
        files = list;
        return note(QStringLiteral("filesInUse"));
    }
    int actionStart(const std::wstring &name, const std::wstring &description, int) override
    {
        return note(QStringLiteral("actionStart:%1:%2").arg(QString::fromStdWString(name), QString::fromStdWString(description)));
    }
    int actionData(const std::wstring &text) override
    {
        return note(QStringLiteral("actionData:%1").arg(QString::fromStdWString(text)));
    }
    // Each position/total pair is kept apart from the call log, so the progress tests can compare
    // the reports on their own.
    int progress(int position, int total) override
    {
        progressReports << QStringLiteral("%1/%2").arg(position).arg(total);
        return note(QStringLiteral("progress"));
    }
    int showCancel(bool show) override { return note(QStringLiteral("showCancel:%1").arg(show)); }
    int initialize() override { return note(QStringLiteral("initialize")); }

    QStringList calls;
    QStringList progressReports;
    InstallerFileList files;

private:
    // Every callback goes through here: it logs the call text and returns the fixed answer.
    int note(const QString &call)
    {
        calls << call;
        return m_answer;
    }

    int m_answer;
};

// Stands in for the installation-progress page: receives the relay's questions queued on
// the main thread and answers with its own dialogresult signal, as the page does.
class AnsweringPage : public QObject
{
    Q_OBJECT

public:
    // All three connections are queued. The relay's signals, emitted on the installing thread,
    // reach these slots through the main thread's event loop, and the answer travels back the same
    // way. This is why WorkerRun::finish must keep processing events while it waits.
    explicit AnsweringPage(InstallUIHandler &relay)
    {
        connect(&relay, &InstallUIHandler::showdialog, this, &AnsweringPage::showdialog, Qt::QueuedConnection);
        connect(&relay, &InstallUIHandler::rmFilesInUse, this, &AnsweringPage::filesInUse, Qt::QueuedConnection);
        connect(this, &AnsweringPage::dialogresult, &relay, &InstallUIHandler::dialogresult, Qt::QueuedConnection);
    }

    QList<QMessageBox::StandardButton> replies; // the buttons to press, in turn; none: no answer
    QStringList texts;
    QList<QMessageBox::StandardButtons> offered;
    QList<QMessageBox::Icon> icons;
    InstallerFileList files;
    // Counts every question asked, whether or not it was answered.
    int questions = 0;

public slots:
    void showdialog(const QString &text, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
    {
        texts << text;
        offered << buttons;
        icons << icon;
        answer();
    }
    void filesInUse(const InstallerFileList &list)
    {
        files = list;
        answer();
    }

signals:
    void dialogresult(QMessageBox::StandardButtons button);

private:
    // Counts the question, then emits the next queued button. When no replies are left it stays
    // silent, so the relay is left waiting for an answer.
    void answer()
    {
        ++questions;
        if (!replies.isEmpty())
            emit dialogresult(replies.takeFirst());
    }
};

// Runs a function on a thread of its own, as a product's worker thread does, while the
// main thread keeps processing events.
class WorkerRun
{
public:
    // The thread's lambda captures this to store the result, so the object must outlive the
    // thread; the destructor waits for it to end.
    explicit WorkerRun(std::function<int()> work)
        : m_thread(QThread::create([this, work] { m_result = work(); }))
    {
        m_thread->start();
    }
    // Waits with no limit, even after finish has given up on a timeout.
    ~WorkerRun() { m_thread->wait(); }

    // Polls the thread in 10 ms waits and processes main-thread events between them, so queued
    // questions reach the page and its answers reach the relay. Returns false once timeoutMs has
    // passed with the thread still running. The last processEvents delivers signals that were
    // queued just before the thread ended.
    bool finish(int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_thread->wait(10)) {
            QCoreApplication::processEvents();
            if (clock.elapsed() > timeoutMs)
                return false;
        }
        QCoreApplication::processEvents();
        return true;
    }
    bool isFinished() const { return m_thread->isFinished(); }
    // Stays -1 until the work function has returned.
    int result() const { return m_result; }

private:
    std::unique_ptr<QThread> m_thread;
    int m_result = -1;
};

// Wraps the questions array into InstallerFaults::ending(result) and files the script under
// sample.msi with InstallerFaults::fact; the session tests hand the result to
// TestMachine::setFacts.
QJsonObject questionScript(const QJsonArray &questions, int result = 0)
{
    QJsonObject script = InstallerFaults::ending(result);
    script.insert(QStringLiteral("questions"), questions);
    return InstallerFaults::fact(QStringLiteral("sample.msi"), script);
}

} // namespace

class TestInstallerMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // The handler's decoding.
    void progress_data();
    void progress();
    void filesInUse_data();
    void filesInUse();
    void messagesAreFormatted();
    void commonData();
    void kindsLeftToTheInstaller_data();
    void kindsLeftToTheInstaller();
    void listenersAnswerInTurn();
    void cancelAnswersEverything();
    void foreignContextIsNotOurs();

    // The relay.
    void buttonsForStyle_data();
    void buttonsForStyle();
    void answerCodes_data();
    void answerCodes();
    void questionWaitsForThePage_data();
    void questionWaitsForThePage();
    void filesInUseWaitForThePage();
    void unansweredQuestionIsCancelledWhenThePageGoes();
    void questionWithoutPageIsCancelled();
    void plainMessagesBecomeSignals();

    // Whole sessions on a worker thread.
    void sessionQuestionsReachThePage_data();
    void sessionQuestionsReachThePage();
    void sessionNeverDeliversActionData();
    void overlappingSessionsKeepTheirMessages();
};

void TestInstallerMessages::initTestCase()
{
    // The relay's signals carry its own types across threads through queued connections, which
    // needs them registered with Qt's meta-type system before any test connects.
    InstallUIHandler::registerMetaTypes();
}

void TestInstallerMessages::progress_data()
{
    QTest::addColumn<QStringList>("messages"); // "start", "data" or the four progress fields
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("total");
    QTest::addColumn<QStringList>("reports");

    // Each row traces the handler's progress arithmetic. The reset 0,100,1,0 sets the total to 100
    // and its nonzero third field makes the direction backwards. So the step 2,10,0,0 takes the
    // position from 0 to -10, reported as -10/100.
    QTest::newRow("reset backwards, then report")
        << QStringList{"0,100,1,0", "2,10,0,0"} << -10 << 100 << QStringList{"0/100", "-10/100"};
    // A step before any reset gives no report and leaves position and total at 0.
    QTest::newRow("report before any reset") << QStringList{"2,10,0,0"} << 0 << 0 << QStringList();
    // Forward steps add up: 50 and then 25 on a total of 200 give 75.
    QTest::newRow("reset, reports forward")
        << QStringList{"0,200,0,0", "2,50,0,0", "2,25,0,0"} << 75 << 200 << QStringList{"0/200", "50/200", "75/200"};
    // Type 3 grows the total by its value without moving the position: 100 + 50 = 150.
    QTest::newRow("more ticks to come") << QStringList{"0,100,0,0", "3,50,0,0"} << 0 << 150
                                        << QStringList{"0/100", "0/150"};
    // Type 1 with a nonzero third field sets 5 ticks per action data, so two data messages move
    // the position 0, 5, 10. With that field 0, as in the next row, the data changes nothing.
    QTest::newRow("ticks per action data")
        << QStringList{"0,100,0,0", "1,5,1,0", "data", "data"} << 10 << 100 << QStringList{"0/100", "5/100", "10/100"};
    QTest::newRow("action info without ticks") << QStringList{"0,100,0,0", "1,5,0,0", "data"} << 0 << 100
                                               << QStringList{"0/100"};
    // Ticks set before any reset do nothing: the data message reports nothing and the position
    // stays 0.
    QTest::newRow("action data before a total") << QStringList{"1,5,1,0", "data"} << 0 << 0 << QStringList();
    // Ticks follow the direction: a backward reset turns a tick of 5 into a position of -5.
    QTest::newRow("action data backwards") << QStringList{"0,100,1,0", "1,5,1,0", "data"} << -5 << 100
                                           << QStringList{"0/100", "-5/100"};
    // An action start between setting the ticks and the data clears them, so the data moves
    // nothing.
    QTest::newRow("action start clears the ticks")
        << QStringList{"0,100,0,0", "1,5,1,0", "start", "data"} << 0 << 100 << QStringList{"0/100"};
    // An unrecognised progress type is ignored: no report, and the position stays where the reset
    // put it.
    QTest::newRow("unknown progress type") << QStringList{"0,100,0,0", "7,5,0,0"} << 0 << 100 << QStringList{"0/100"};
}

// Each token becomes one record passed to handleRecord, and each must answer IDOK, the default
// listener's code. After the checks, init must return position, total, direction and ticks per
// action data to their starting values whatever the row left behind.
void TestInstallerMessages::progress()
{
    QFETCH(QStringList, messages);
    QFETCH(int, position);
    QFETCH(int, total);
    QFETCH(QStringList, reports);

    RecordingListener listener;
    RecordInstallerHandler handler;
    handler.addListener(&listener);
    for (const QString &message : messages) {
        if (message == QLatin1String("start")) {
            // The record fields are the action name and its description.
            Record record({QStringLiteral("InstallFiles"), QStringLiteral("Copying new files")});
            QCOMPARE(handler.handleRecord(INSTALLMESSAGE_ACTIONSTART, record.handle()), IDOK);
        } else if (message == QLatin1String("data")) {
            Record record({QStringLiteral("File: readme.txt")});
            QCOMPARE(handler.handleRecord(INSTALLMESSAGE_ACTIONDATA, record.handle()), IDOK);
        } else {
            // A progress token's comma-separated parts become record fields 1 to 4.
            Record record(message.split(QLatin1Char(',')));
            QCOMPARE(handler.handleRecord(INSTALLMESSAGE_PROGRESS, record.handle()), IDOK);
        }
    }
    QCOMPARE(handler.position(), position);
    QCOMPARE(handler.total(), total);
    QCOMPARE(listener.progressReports, reports);

    handler.init();
    QCOMPARE(handler.position(), 0);
    QCOMPARE(handler.total(), 0);
    QCOMPARE(handler.direction(), 1);
    QCOMPARE(handler.ticksPerActionData(), 0);
}

// Fields come in pairs. For the Restart Manager kind, the first of each pair is a process id. For
// the plain files-in-use kind it is a file name, and the entry gets id 0. The second of each pair
// is the application name. The pair 0 with an empty name gives no entry, and a trailing unpaired
// field is dropped.
void TestInstallerMessages::filesInUse_data()
{
    QTest::addColumn<uint>("kind");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<int>>("processIds");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("Restart Manager, one application")
        << uint(INSTALLMESSAGE_RMFILESINUSE) << QStringList{"4711", "Ink Board", "0", ""} << QList<int>{4711}
        << QStringList{"Ink Board"};
    QTest::newRow("Restart Manager, two applications")
        << uint(INSTALLMESSAGE_RMFILESINUSE) << QStringList{"12", "Board", "34", "Viewer"} << QList<int>{12, 34}
        << QStringList{"Board", "Viewer"};
    QTest::newRow("files in use: names without process ids")
        << uint(INSTALLMESSAGE_FILESINUSE) << QStringList{"board.exe", "Board", "viewer.exe", "Viewer"}
        << QList<int>{0, 0} << QStringList{"Board", "Viewer"};
    QTest::newRow("odd field count") << uint(INSTALLMESSAGE_RMFILESINUSE) << QStringList{"12", "Board", "34"}
                                     << QList<int>{12} << QStringList{"Board"};
}

// The listener answers IDIGNORE, and the handler must hand that code back as its own result.
void TestInstallerMessages::filesInUse()
{
    QFETCH(uint, kind);
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, processIds);
    QFETCH(QStringList, names);

    RecordingListener listener(IDIGNORE);
    RecordInstallerHandler handler;
    handler.addListener(&listener);
    // The fields fill the record from field 1, with no template.
    Record record(fields);
    QCOMPARE(handler.handleRecord(kind, record.handle()), IDIGNORE);
    QCOMPARE(int(listener.files.size()), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(listener.files.at(size_t(i)).first, processIds.at(i));
        QCOMPARE(QString::fromStdWString(listener.files.at(size_t(i)).second), names.at(i));
    }
}

// Field 0 acts as a template whose [1] is replaced by field 1. The style bits are split off the
// kind: the error's kind stays INSTALLMESSAGE_ERROR, while MB_RETRYCANCEL | MB_ICONERROR arrive as
// flags. The trailing :0 is the language, since no common data has set one yet.
void TestInstallerMessages::messagesAreFormatted()
{
    RecordingListener listener;
    RecordInstallerHandler handler;
    handler.addListener(&listener);

    Record info({QStringLiteral("InstallFiles")}, QStringLiteral("Action start 10:00:00: [1]."));
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_INFO, info.handle()), IDOK);
    Record error({QStringLiteral("C:\\Data")}, QStringLiteral("Cannot write [1]."));
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_ERROR | MB_RETRYCANCEL | MB_ICONERROR, error.handle()), IDOK);

    const QString errorKind = QString::number(uint(INSTALLMESSAGE_ERROR), 16);
    QCOMPARE(listener.calls,
             QStringList({QStringLiteral("message:4000000:0:Action start 10:00:00: InstallFiles.:0"),
                          QStringLiteral("message:%1:%2:Cannot write C:\\Data.:0")
                              .arg(errorKind)
                              .arg(MB_RETRYCANCEL | MB_ICONERROR)}));
}

// Common-data records are picked by field 1. Selector 0 sets the language from field 2, giving
// 1031. Selector 1, the caption, reaches no listener. Selector 2 with 1 becomes showCancel(true).
// The warning that follows then carries 1031 as its language.
void TestInstallerMessages::commonData()
{
    RecordingListener listener;
    RecordInstallerHandler handler;
    handler.addListener(&listener);

    Record language({QStringLiteral("0"), QStringLiteral("1031"), QStringLiteral("1252")});
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_COMMONDATA, language.handle()), IDOK);
    QCOMPARE(handler.language(), 1031);
    Record caption({QStringLiteral("1"), QStringLiteral("Sample Product")});
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_COMMONDATA, caption.handle()), IDOK);
    Record cancel({QStringLiteral("2"), QStringLiteral("1")});
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_COMMONDATA, cancel.handle()), IDOK);
    Record warning({QStringLiteral("Low on space")}, QStringLiteral("[1]"));
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_WARNING, warning.handle()), IDOK);

    // The language travels with later messages; init leaves it as it is.
    handler.init();
    QCOMPARE(handler.language(), 1031);
    QCOMPARE(listener.calls,
             QStringList({QStringLiteral("showCancel:1"), QStringLiteral("message:2000000:0:Low on space:1031")}));
}

// None of these kinds reach a listener. The handler answers them itself: 0 for most, IDOK for
// terminate and show dialog. The listener answers IDNO, so a consulted listener would change the
// result.
void TestInstallerMessages::kindsLeftToTheInstaller_data()
{
    QTest::addColumn<uint>("kind");
    QTest::addColumn<int>("answer");
    QTest::newRow("resolve source") << uint(INSTALLMESSAGE_RESOLVESOURCE) << 0;
    QTest::newRow("performance") << uint(INSTALLMESSAGE_PERFORMANCE) << 0;
    QTest::newRow("install start") << uint(INSTALLMESSAGE_INSTALLSTART) << 0;
    QTest::newRow("install end") << uint(INSTALLMESSAGE_INSTALLEND) << 0;
    QTest::newRow("unknown") << 0x30000000u << 0;
    QTest::newRow("terminate") << uint(INSTALLMESSAGE_TERMINATE) << IDOK;
    QTest::newRow("show dialog") << uint(INSTALLMESSAGE_SHOWDIALOG) << IDOK;
}

void TestInstallerMessages::kindsLeftToTheInstaller()
{
    QFETCH(uint, kind);
    QFETCH(int, answer);
    RecordingListener listener(IDNO);
    RecordInstallerHandler handler;
    handler.addListener(&listener);
    // The texts only need to make the record non-empty; none of these kinds reads them.
    Record record({QStringLiteral("Sample Product"), QStringLiteral("{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}")});
    QCOMPARE(handler.handleRecord(kind, record.handle()), answer);
    QVERIFY(listener.calls.isEmpty());
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_ERROR, 0), IDOK); // no record: nothing to decode
}

// Adding a listener twice, or a null one, is refused, which leaves three. Listeners are asked in
// the order they were added. A handler with no listeners answers IDOK.
void TestInstallerMessages::listenersAnswerInTurn()
{
    RecordingListener first(IDOK);
    RecordingListener second(IDNO);
    RecordingListener third(IDOK);
    RecordInstallerHandler handler;
    handler.addListener(&first);
    handler.addListener(&second);
    handler.addListener(&first); // once only
    handler.addListener(&third);
    handler.addListener(nullptr);
    QCOMPARE(handler.listeners().size(), size_t(3));

    Record record({QStringLiteral("Replace the file?")}, QStringLiteral("[1]"));
    // The first listener's IDOK passes the question on; the second's IDNO ends it, so the third is
    // never asked.
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_USER | MB_YESNO, record.handle()), IDNO);
    QCOMPARE(first.calls.size(), 1);
    QCOMPARE(second.calls.size(), 1);
    QVERIFY(third.calls.isEmpty()); // the first answer other than OK decides

    RecordInstallerHandler withoutListeners;
    QCOMPARE(withoutListeners.handleRecord(INSTALLMESSAGE_USER | MB_YESNO, record.handle()), IDOK);
}

// After cancel, every kind gets IDCANCEL without reaching a listener, even kinds normally left to
// the installer.
void TestInstallerMessages::cancelAnswersEverything()
{
    RecordingListener listener;
    RecordInstallerHandler handler;
    handler.addListener(&listener);
    handler.cancel();
    Record progress({QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0")});
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_PROGRESS, progress.handle()), IDCANCEL);
    Record info({QStringLiteral("line")}, QStringLiteral("[1]"));
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_INFO, info.handle()), IDCANCEL);
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_INSTALLSTART, info.handle()), IDCANCEL);
    QVERIFY(listener.calls.isEmpty());

    handler.init(); // the next installer call starts afresh
    // With the cancelled state cleared, the same info record reaches the listener and gets its
    // IDOK.
    QCOMPARE(handler.handleRecord(INSTALLMESSAGE_INFO, info.handle()), IDOK);
}

// recordCallback checks its context pointer. An unrelated pointer, or a handler that is not
// registered, gets 0 and no listener call. Only between registerHandler and unregisterHandler does
// the callback decode the record and return the listener's answer.
void TestInstallerMessages::foreignContextIsNotOurs()
{
    TestMachine machine;
    RecordingListener listener;
    RecordInstallerHandler handler;
    handler.addListener(&listener);
    Record info({QStringLiteral("line")}, QStringLiteral("[1]"));

    int notAHandler = 0;
    QCOMPARE(RecordInstallerHandler::recordCallback(&notAHandler, INSTALLMESSAGE_INFO, info.handle()), 0);
    QCOMPARE(RecordInstallerHandler::recordCallback(&handler, INSTALLMESSAGE_INFO, info.handle()), 0);
    QVERIFY(listener.calls.isEmpty());

    // Registered, the handler takes its messages.
    QCOMPARE(handler.registerHandler(MSIInstallerBase::DefaultMessageFilter), 0u);
    QCOMPARE(RecordInstallerHandler::recordCallback(&handler, INSTALLMESSAGE_INFO, info.handle()), IDOK);
    QCOMPARE(listener.calls.size(), 1);
    QCOMPARE(handler.unregisterHandler(), 0u);
    QCOMPARE(RecordInstallerHandler::recordCallback(&handler, INSTALLMESSAGE_INFO, info.handle()), 0);
}

// Only the button-type bits of the style choose the buttons. MB_OKCANCEL offers Ok alone. The Try
// Again and Continue buttons of MB_CANCELTRYCONTINUE map to Retry and Ignore. An unknown button
// type falls back to Ok.
void TestInstallerMessages::buttonsForStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");

    QTest::newRow("MB_OK") << int(MB_OK) << QMessageBox::StandardButtons(QMessageBox::Ok);
    QTest::newRow("MB_OKCANCEL") << int(MB_OKCANCEL) << QMessageBox::StandardButtons(QMessageBox::Ok);
    QTest::newRow("MB_ABORTRETRYIGNORE") << int(MB_ABORTRETRYIGNORE)
                                         << (QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
    QTest::newRow("MB_YESNOCANCEL") << int(MB_YESNOCANCEL) << (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QTest::newRow("MB_YESNO") << int(MB_YESNO) << (QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("MB_RETRYCANCEL") << int(MB_RETRYCANCEL) << (QMessageBox::Retry | QMessageBox::Cancel);
    QTest::newRow("MB_CANCELTRYCONTINUE") << int(MB_CANCELTRYCONTINUE)
                                          << (QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Cancel);
    // Icon and default-button bits sit beside the button type and do not change the buttons
    // offered.
    QTest::newRow("icon and default bits are not buttons")
        << int(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) << (QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("unknown button type") << 0x9 << QMessageBox::StandardButtons(QMessageBox::Ok);
}

void TestInstallerMessages::buttonsForStyle()
{
    QFETCH(int, style);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QCOMPARE(InstallUIHandler::buttonsForStyle(style), buttons);
}

// answerCode needs the style as well as the button. In a Cancel/Try Again/Continue box, Retry and
// Ignore mean IDTRYAGAIN and IDCONTINUE; everywhere else they mean IDRETRY and IDIGNORE. A button
// with no installer code, and NoButton, both give IDOK.
void TestInstallerMessages::answerCodes_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QMessageBox::StandardButtons>("button");
    QTest::addColumn<int>("code");

    const auto row = [](const char *name, int style, QMessageBox::StandardButton button, int code) {
        QTest::newRow(name) << style << QMessageBox::StandardButtons(button) << code;
    };
    row("Ok", MB_OK, QMessageBox::Ok, IDOK);
    row("Yes", MB_YESNO, QMessageBox::Yes, IDYES);
    row("No", MB_YESNOCANCEL, QMessageBox::No, IDNO);
    row("Abort", MB_ABORTRETRYIGNORE, QMessageBox::Abort, IDABORT);
    row("Retry", MB_ABORTRETRYIGNORE, QMessageBox::Retry, IDRETRY);
    row("Ignore", MB_ABORTRETRYIGNORE, QMessageBox::Ignore, IDIGNORE);
    row("Cancel", MB_RETRYCANCEL, QMessageBox::Cancel, IDCANCEL);
    row("other button", MB_OK, QMessageBox::Save, IDOK);
    row("no button", MB_OK, QMessageBox::NoButton, IDOK);
    // Cancel / Try Again / Continue boxes take their own codes.
    row("Try again", MB_CANCELTRYCONTINUE, QMessageBox::Retry, IDTRYAGAIN);
    row("Continue", MB_CANCELTRYCONTINUE, QMessageBox::Ignore, IDCONTINUE);
    // Icon bits beside MB_CANCELTRYCONTINUE must not hide its button type.
    row("Cancel of try-continue", MB_CANCELTRYCONTINUE | MB_ICONWARNING, QMessageBox::Cancel, IDCANCEL);
}

void TestInstallerMessages::answerCodes()
{
    QFETCH(int, style);
    QFETCH(QMessageBox::StandardButtons, button);
    QFETCH(int, code);
    QCOMPARE(InstallUIHandler::answerCode(button, style), code);
}

// The icon follows the kind. Error, fatal exit and out of disk space show Critical even without
// MB_ICONERROR, as the try-again row shows. A warning shows Warning.
void TestInstallerMessages::questionWaitsForThePage_data()
{
    QTest::addColumn<uint>("kind");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<QMessageBox::StandardButtons>("offered");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<int>("code");

    QTest::newRow("error, Retry/Cancel, Retry")
        << uint(INSTALLMESSAGE_ERROR) << int(MB_RETRYCANCEL | MB_ICONERROR) << int(QMessageBox::Retry)
        << (QMessageBox::Retry | QMessageBox::Cancel) << QMessageBox::Critical << IDRETRY;
    QTest::newRow("warning, OK") << uint(INSTALLMESSAGE_WARNING) << int(MB_OK) << int(QMessageBox::Ok)
                                 << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Warning << IDOK;
    QTest::newRow("fatal exit") << uint(INSTALLMESSAGE_FATALEXIT) << int(MB_OK | MB_ICONERROR) << int(QMessageBox::Ok)
                                << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Critical << IDOK;
    QTest::newRow("out of disk space, Abort")
        << uint(INSTALLMESSAGE_OUTOFDISKSPACE) << int(MB_ABORTRETRYIGNORE) << int(QMessageBox::Abort)
        << (QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore) << QMessageBox::Critical << IDABORT;
    QTest::newRow("try again") << uint(INSTALLMESSAGE_ERROR) << int(MB_CANCELTRYCONTINUE) << int(QMessageBox::Retry)
                               << (QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Cancel)
                               << QMessageBox::Critical << IDTRYAGAIN;
}

// relay.message blocks the worker thread until the page's queued dialogresult comes back through
// the main thread's event loop. The pressed button is turned into the installer code, and the
// relay emits Done exactly once per answered question.
void TestInstallerMessages::questionWaitsForThePage()
{
    QFETCH(uint, kind);
    QFETCH(int, style);
    QFETCH(int, pressed);
    QFETCH(QMessageBox::StandardButtons, offered);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(int, code);

    InstallUIHandler relay;
    AnsweringPage page(relay);
    page.replies << QMessageBox::StandardButton(pressed);
    QSignalSpy done(&relay, &InstallUIHandler::Done);

    // The lambda captures the relay by reference; the relay lives until after finish returns.
    WorkerRun worker([&relay, kind, style] { return relay.message(int(kind), style, L"Disk trouble", 0); });
    QVERIFY(worker.finish());
    QCOMPARE(worker.result(), code);
    QCOMPARE(page.texts, QStringList{QStringLiteral("Disk trouble")});
    QCOMPARE(page.offered, QList<QMessageBox::StandardButtons>{offered});
    QCOMPARE(page.icons, QList<QMessageBox::Icon>{icon});
    QCOMPARE(done.count(), 1);
}

// The list reaches the page unchanged, and the pressed Ignore comes back as IDIGNORE.
void TestInstallerMessages::filesInUseWaitForThePage()
{
    InstallUIHandler relay;
    AnsweringPage page(relay);
    page.replies << QMessageBox::Ignore;
    const InstallerFileList files{{4711, L"Ink Board"}, {12, L"Viewer"}};

    WorkerRun worker([&relay, files] { return relay.filesInUse(files); });
    QVERIFY(worker.finish());
    QCOMPARE(worker.result(), IDIGNORE);
    QCOMPARE(page.files, files);
}

// The page never answers, so the worker stays blocked and is still waiting after 600 ms.
// Destroying the page must release the worker with IDCANCEL well within 2 s rather than leave it
// waiting.
void TestInstallerMessages::unansweredQuestionIsCancelledWhenThePageGoes()
{
    InstallUIHandler relay;
    auto page = std::make_unique<AnsweringPage>(relay); // never answers

    WorkerRun worker([&relay] { return relay.message(INSTALLMESSAGE_ERROR, MB_RETRYCANCEL, L"Disk trouble", 0); });
    // QTRY_COMPARE processes events while it waits, which is what delivers the queued question to
    // the page.
    QTRY_COMPARE(page->questions, 1);
    QTest::qWait(600);
    QVERIFY(!worker.isFinished()); // still waiting for the page

    page.reset();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(worker.finish(5000));
    QCOMPARE(worker.result(), IDCANCEL);
    // The clock starts at the reset, so this bounds how long the release takes after the page
    // goes.
    QVERIFY(clock.elapsed() < 2000);
}

// With nothing connected to the relay's signals, a question must end with IDCANCEL within 5 s
// instead of blocking forever.
void TestInstallerMessages::questionWithoutPageIsCancelled()
{
    InstallUIHandler relay;
    WorkerRun worker([&relay] { return relay.filesInUse({{1, L"Board"}}); });
    QVERIFY(worker.finish(5000));
    QCOMPARE(worker.result(), IDCANCEL);
}

// Called directly on the main thread, none of these calls blocks, and each returns IDOK. The info
// text is trimmed of its leading spaces and trailing CR LF. A user message with MB_YESNO becomes
// messageUser rather than a dialog. Resolve source emits neither info nor a dialog. actionStart
// passes on only its description.
void TestInstallerMessages::plainMessagesBecomeSignals()
{
    InstallUIHandler relay;
    QSignalSpy info(&relay, &InstallUIHandler::messageInfo);
    QSignalSpy user(&relay, &InstallUIHandler::messageUser);
    QSignalSpy action(&relay, QOverload<const QString &>::of(&InstallUIHandler::actionStart));
    QSignalSpy data(&relay, QOverload<const QString &>::of(&InstallUIHandler::actionData));
    QSignalSpy progress(&relay, &InstallUIHandler::sendProgress);
    QSignalSpy initialize(&relay, &InstallUIHandler::initializeInstall);
    QSignalSpy dialog(&relay, &InstallUIHandler::showdialog);

    QCOMPARE(relay.message(INSTALLMESSAGE_INFO, 0, L"  Action start 10:00:00: InstallFiles.\r\n", 0), IDOK);
    QCOMPARE(relay.message(INSTALLMESSAGE_USER, MB_YESNO, L"A note", 0), IDOK);
    QCOMPARE(relay.message(INSTALLMESSAGE_RESOLVESOURCE, 0, L"Where?", 0), IDOK);
    QCOMPARE(relay.actionStart(L"InstallFiles", L"Copying new files", 0), IDOK);
    QCOMPARE(relay.actionData(L"File: readme.txt"), IDOK);
    QCOMPARE(relay.progress(-10, 100), IDOK);
    QCOMPARE(relay.initialize(), IDOK);
    QCOMPARE(relay.showCancel(true), IDOK);

    QCOMPARE(info.count(), 1);
    QCOMPARE(info.at(0).at(0).toString(), QStringLiteral("Action start 10:00:00: InstallFiles."));
    QCOMPARE(user.at(0).at(0).toString(), QStringLiteral("A note"));
    QCOMPARE(action.at(0).at(0).toString(), QStringLiteral("Copying new files"));
    QCOMPARE(data.at(0).at(0).toString(), QStringLiteral("File: readme.txt"));
    // The negative position is passed on unchanged; the signal's arguments convert to 64-bit
    // values.
    QCOMPARE(progress.at(0).at(0).toLongLong(), -10LL);
    QCOMPARE(progress.at(0).at(1).toLongLong(), 100LL);
    QCOMPARE(initialize.count(), 1);
    QCOMPARE(dialog.count(), 0);
}

void TestInstallerMessages::sessionQuestionsReachThePage_data()
{
    QTest::addColumn<QList<int>>("replies");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("result");

    // The script's condition is still there after the first Retry and clears after the second.
    QTest::newRow("retry until it works") << QList<int>{QMessageBox::Retry, QMessageBox::Retry} << 2 << 0;
    // Cancel ends the session after one question with ERROR_INSTALL_USEREXIT.
    QTest::newRow("cancel") << QList<int>{QMessageBox::Cancel} << 1 << int(ERROR_INSTALL_USEREXIT);
}

void TestInstallerMessages::sessionQuestionsReachThePage()
{
    QFETCH(QList<int>, replies);
    QFETCH(int, questions);
    QFETCH(int, result);

    TestMachine machine;
    // The script asks one error question with Retry/Cancel buttons and an error icon; repeat 1
    // keeps the condition for one more round.
    machine.setFacts(questionScript(QJsonArray{QJsonObject{{"type", "error"},
                                                           {"buttons", "retryCancel"},
                                                           {"icon", "error"},
                                                           {"text", "The disk is busy."},
                                                           {"repeat", 1}}}));
    InstallUIHandler relay;
    AnsweringPage page(relay);
    for (int reply : replies)
        page.replies << QMessageBox::StandardButton(reply);

    const std::wstring package = fixture(QStringLiteral("sample.msi")).toStdWString();
    // The session runs on a worker thread with the relay as its listener, so each question crosses
    // to the page and back through queued signals.
    WorkerRun worker([&relay, package] {
        MSIInstaller session;
        session.SetListener(&relay);
        return int(session.Install(package, {}));
    });
    QVERIFY(worker.finish());
    QCOMPARE(worker.result(), result);
    QCOMPARE(page.questions, questions);
    // value(0) yields an empty default when no question came, so these checks fail without
    // crashing.
    QCOMPARE(page.texts.value(0), QStringLiteral("The disk is busy."));
    QCOMPARE(page.offered.value(0), QMessageBox::Retry | QMessageBox::Cancel);
    QCOMPARE(page.icons.value(0), QMessageBox::Critical);
}

// A whole unscripted install of sample.msi must pass action starts, progress, one initialize and
// an "Action start" info line to the relay, but never an actionData signal.
void TestInstallerMessages::sessionNeverDeliversActionData()
{
    TestMachine machine;
    InstallUIHandler relay;
    QSignalSpy data(&relay, QOverload<const QString &>::of(&InstallUIHandler::actionData));
    QSignalSpy action(&relay, QOverload<const QString &>::of(&InstallUIHandler::actionStart));
    QSignalSpy info(&relay, &InstallUIHandler::messageInfo);
    QSignalSpy progress(&relay, &InstallUIHandler::sendProgress);
    QSignalSpy initialize(&relay, &InstallUIHandler::initializeInstall);

    const std::wstring package = fixture(QStringLiteral("sample.msi")).toStdWString();
    WorkerRun worker([&relay, package] {
        MSIInstaller session;
        session.SetListener(&relay);
        return int(session.Install(package, {}));
    });
    QVERIFY(worker.finish());
    QCOMPARE(worker.result(), 0);
    QCOMPARE(data.count(), 0);
    QVERIFY(action.count() > 0);
    QVERIFY(progress.count() > 0);
    QCOMPARE(initialize.count(), 1);
    bool sawActionLine = false;
    for (const QList<QVariant> &line : info)
        sawActionLine = sawActionLine || line.at(0).toString().startsWith(QLatin1String("Action start"));
    QVERIFY(sawActionLine);
}

// Two sessions exist at once, and the main thread's is set up after the worker's. Each session's
// messages must reach only its own listener. The main session must still work after the worker's
// has ended, and a session made after both are gone must get its messages too.
void TestInstallerMessages::overlappingSessionsKeepTheirMessages()
{
    TestMachine machine;
    RecordingListener workerListener;
    RecordingListener mainListener;
    QSemaphore workerSessionBegun;
    QSemaphore mainSessionBegun;

    const std::wstring package = fixture(QStringLiteral("sample.msi")).toStdWString();
    WorkerRun worker([&] {
        MSIInstaller session;
        session.SetListener(&workerListener);
        // Tells the main thread that this session exists, then waits until the main session has
        // its listener before installing.
        workerSessionBegun.release();
        mainSessionBegun.acquire();
        // The main thread's session registered last, yet this thread's messages stay here.
        return int(session.Install(package, {}));
    });
    // The main session is created only after the worker's, so it is the later of the two.
    workerSessionBegun.acquire();
    auto mainSession = std::make_unique<MSIInstaller>();
    mainSession->SetListener(&mainListener);
    mainSessionBegun.release();
    QVERIFY(worker.finish());
    QCOMPARE(worker.result(), 0);
    QVERIFY(workerListener.calls.contains(QStringLiteral("initialize")));
    QVERIFY(mainListener.calls.isEmpty());

    // The worker's session ended first; the main one still gets its own messages.
    QCOMPARE(mainSession->Uninstall(L"{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}", {}), 0u);
    QVERIFY(mainListener.calls.contains(QStringLiteral("initialize")));
    // Destroys the main session before the later one is made, so no earlier session is left.
    mainSession.reset();

    // And with both gone, a new session starts from a clean slate.
    RecordingListener laterListener;
    MSIInstaller later;
    later.SetListener(&laterListener);
    QCOMPARE(later.Install(package, {}), 0u);
    QVERIFY(laterListener.calls.contains(QStringLiteral("initialize")));
}

QTEST_GUILESS_MAIN(TestInstallerMessages)
#include "tst_installermessages.moc"
