// The error report's test scene: a machine folder, a temporary folder holding the session
// log and the logs beside it, a wizard whose properties hold a secret, and a report folder.
#pragma once

#include "app/corrimand.h"
#include "app/errorcontroller.h"
#include "app/sessionlog.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class ReportFixture
{
public:
    // The value of a secret-named property; the scene plants it raw in two logs.
    static QByteArray secret() { return QByteArrayLiteral("Xq7-s3cret-Value"); }

    ReportFixture()
    {
        // The session log and its neighbours live in the temporary folder.
        qputenv("TMPDIR", tempDir.path().toLocal8Bit());
        sessionLog = std::make_unique<SessionLog>(QStringLiteral("1.0.0.1"),
                                                  QDateTime(QDate::currentDate(), QTime(10, 0, 0)));
        reportFolder = QDir(tempDir.path()).filePath(QStringLiteral("payload"));
        QDir().mkpath(reportFolder);
        wizard = std::make_unique<CCorrimand>(QString(), QDir(reportFolder), QStringLiteral("en_US"), 5, false,
                                              true, false);
        wizard->setField(QStringLiteral("PROXYPASSWORD"), QString::fromLatin1(secret()));
        // Short secret-named values and ordinary names are not masked.
        wizard->setField(QStringLiteral("PIN_KEY"), QStringLiteral("abc"));
        wizard->setField(QStringLiteral("COMPANYNAME"), QStringLiteral("Quorvane"));
    }

    ~ReportFixture() { qunsetenv("TMPDIR"); }

    QString sessionLogPath() const { return sessionLog->fileName(); }
    QString baseName() const { return QFileInfo(sessionLogPath()).completeBaseName(); }
    QString tempPath(const QString &name) const { return QDir(tempDir.path()).filePath(name); }

    static void writeFile(const QString &path, const QByteArray &data, const QDateTime &modified)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(data), qint64(data.size()));
        // Written out first: closing with buffered data would touch the time again.
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // The session log, and the logs that the name patterns find beside it. False, with the
    // failure recorded, when one could not be written.
    bool writeLogs()
    {
        writeLogFiles();
        return !QTest::currentTestFailed();
    }

    // The system's CBS log of the given size: a header line, then numbered lines.
    QByteArray writeCbsLog(qint64 size)
    {
        QByteArray data = "CBS LOG HEAD\r\n";
        int line = 0;
        while (data.size() < size)
            data += "Info CBS line " + QByteArray::number(++line) + "\r\n";
        data.truncate(int(size));
        machine.writeFile(QStringLiteral("drive/Windows/Logs/CBS/CBS.log"), data);
        return data;
    }

    // The first step of an upload asks the report server here; its answer names the address
    // that takes the archive.
    static QString stepOnePath() { return QStringLiteral("/installerlogs/step1"); }

    // The server takes a report: the first step sends the client to "/upload", which accepts.
    static void acceptUploads(TestHttpServer &server)
    {
        server.setResponse(stepOnePath(), TestHttpResponse::redirect(302, "/upload"));
        server.setResponse(QStringLiteral("/upload"), TestHttpResponse::withStatus(200));
    }

    std::unique_ptr<ErrorController> makeController()
    {
        auto controller = std::make_unique<ErrorController>(QStringLiteral("ZWQ"), QStringLiteral("Zelto Setup"),
                                                            reportFolder, wizard.get());
        ErrorController::Timeouts timeouts;
        timeouts.stepOne = 5000;
        timeouts.post = 10000;
        timeouts.pauseAfterPost = 0;
        controller->setTimeouts(timeouts);
        return controller;
    }

    // A controller that reports to the test server instead of the maker's.
    std::unique_ptr<ErrorController> makeController(const TestHttpServer &server)
    {
        auto controller = makeController();
        controller->setBaseAddress(server.origin());
        return controller;
    }

    TestMachine machine;
    QTemporaryDir tempDir;
    std::unique_ptr<SessionLog> sessionLog;
    QString reportFolder;
    std::unique_ptr<CCorrimand> wizard;

private:
    void writeLogFiles()
    {
        const QDateTime now = QDateTime::currentDateTime();
        writeFile(sessionLogPath(), "10:00:00[D] started\r\nPROXYPASSWORD given as " + secret() + "\r\n", now);
        writeFile(tempPath(baseName() + QStringLiteral("_VSTO.log")), "runtime log " + secret() + " end\r\n", now);
        writeFile(tempPath(baseName() + QStringLiteral("_VSTO.log.old")), "yesterday's runtime log\r\n",
                  now.addDays(-1));
        writeFile(tempPath(QStringLiteral("dd_vstor_20261213.txt")), "<b>vstor</b> & setup\r\n", now);
        // Matching names that must never be sent: a name with a backslash and a link.
        writeFile(tempPath(baseName() + QStringLiteral("_VSTO.log\\..\\x")), "backslash\r\n", now);
        QDir().mkpath(tempPath(QStringLiteral("elsewhere")));
        writeFile(tempPath(QStringLiteral("elsewhere/private.txt")), "private file\r\n", now);
        QVERIFY(QFile::link(tempPath(QStringLiteral("elsewhere/private.txt")),
                            tempPath(QStringLiteral("dd_vstor_link.txt"))));
    }
};
