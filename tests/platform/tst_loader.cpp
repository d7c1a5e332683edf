// Libraries loaded when first used, and the lock files of the stand-ins.
#include "platform/lockfile.h"
#include "platform/loader/lazylibraries.h"
#include "platform/loader/lazylibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <iterator>

class TestLoader : public QObject
{
    Q_OBJECT

private slots:
    void libraryAndFunctions_data();
    void libraryAndFunctions();
    void standInLibrariesLoad();
    void lockIsExclusive();
    void lockFileGoesWithItsHolder();
    void lockOfAProcessThatEndedIsFree();
    void linkAtTheLockNameIsNotFollowed();
};

// Each row names a library, the functions to resolve in order, whether loading succeeds, and the
// start of the reason it reports and logs.
void TestLoader::libraryAndFunctions_data()
{
    QTest::addColumn<QString>("soname");
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("reason");

    // libz.so.1 is the system zlib, and zlibVersion and crc32 are real exports of it.
    QTest::newRow("present") << "libz.so.1" << QStringList{"zlibVersion", "crc32"} << true << QString();
    QTest::newRow("missing library") << "libcorrimand-absent.so.7" << QStringList{"zlibVersion"} << false
                                     << "The library libcorrimand-absent.so.7 cannot be loaded";
    QTest::newRow("missing function") << "libz.so.1" << QStringList{"zlibVersion", "corrimand_no_such_function"}
                                      << false << "The library libz.so.1 has no function corrimand_no_such_function";
}

void TestLoader::libraryAndFunctions()
{
    QFETCH(QString, soname);
    QFETCH(QStringList, functions);
    QFETCH(bool, loads);
    QFETCH(QString, reason);

    // The Latin-1 bytes live in nameBytes for the whole test; the pointers are taken only once
    // that vector is complete, so no push_back moves it after a pointer is stored.
    const QByteArray sonameBytes = soname.toLatin1();
    std::vector<QByteArray> nameBytes;
    std::vector<const char *> names;
    for (const QString &function : functions)
        nameBytes.push_back(function.toLatin1());
    for (const QByteArray &name : nameBytes)
        names.push_back(name.constData());

    // A failed load logs the reason as a critical message; escape() makes the reason match
    // literally.
    if (!loads)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(reason)));
    // function(index) follows the order of the names given here.
    Platform::LazyLibrary library(sonameBytes.constData(), names.data(), int(names.size()));
    QString error;
    QCOMPARE(library.load(&error), loads);
    QVERIFY2(error.startsWith(reason), qPrintable(error));
    // Every function is there, or none: a half-loaded library is never called.
    for (int index = 0; index < int(names.size()); ++index)
        QCOMPARE(library.function(index) != nullptr, loads);
    // The outcome stands; a second attempt neither loads nor logs again.
    QCOMPARE(library.load(&error), loads);
    if (loads) {
        using Version = const char *(*)();
        // Index 0 is zlibVersion, called through its real signature; zlib's version string begins
        // with "1.".
        QVERIFY(QByteArray(reinterpret_cast<Version>(library.function(0))()).startsWith("1."));
    }
}

void TestLoader::standInLibrariesLoad()
{
    QString error;
    QVERIFY2(Platform::LazyLibraries::loadInstallerDatabase(&error), qPrintable(error));
    QVERIFY2(Platform::LazyLibraries::loadInternetClient(&error), qPrintable(error));
}

void TestLoader::lockIsExclusive()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shared.lock"));
    // Two LockFile objects on one path in the same process still exclude each other: the second
    // gets Held until the first unlocks, then succeeds with its error back at None.
    Platform::LockFile first(path);
    Platform::LockFile second(path);
    QVERIFY(first.tryLock());
    QVERIFY(!second.tryLock());
    QCOMPARE(second.error(), Platform::LockFile::Error::Held);
    first.unlock();
    QVERIFY(second.tryLock());
    QCOMPARE(second.error(), Platform::LockFile::Error::None);
}

void TestLoader::lockFileGoesWithItsHolder()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shared.lock"));
    {
        Platform::LockFile lock(path);
        QVERIFY(lock.lock());
        // Locking creates the file.
        QVERIFY(QFileInfo(path).isFile());
        // The lock holds nothing.
        QCOMPARE(QFileInfo(path).size(), 0);
    }
    // Destroying the holder removes its lock file.
    QVERIFY(!QFileInfo::exists(path));
}

void TestLoader::lockOfAProcessThatEndedIsFree()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shared.lock"));
    // A holder that is killed never removes its file; the lock goes with the process.
    QProcess holder;
    // flock with --no-fork holds the lock in the process it starts, and exec keeps that same
    // process for the sleep; "echo locked" gives waitForReadyRead output only once the lock is
    // taken.
    holder.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), path, QStringLiteral("-c"), QStringLiteral("echo locked; exec sleep 30")});
    QVERIFY(holder.waitForReadyRead(10000));
    Platform::LockFile lock(path);
    QVERIFY(!lock.tryLock());
    QCOMPARE(lock.error(), Platform::LockFile::Error::Held);
    holder.kill();
    holder.waitForFinished();
    // The killed holder's file stays, yet the lock went with the process; QTRY_VERIFY retries
    // until it is free.
    QVERIFY(QFileInfo::exists(path));
    QTRY_VERIFY(lock.tryLock());
}

void TestLoader::linkAtTheLockNameIsNotFollowed()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shared.lock"));
    const QString target = folder.filePath(QStringLiteral("elsewhere"));
    // The link's target does not exist; locking through the link must fail as Unusable and must
    // not create the target.
    QVERIFY(QFile::link(target, path));
    Platform::LockFile lock(path);
    QVERIFY(!lock.lock());
    QCOMPARE(lock.error(), Platform::LockFile::Error::Unusable);
    QVERIFY(!QFileInfo::exists(target));
}

QTEST_GUILESS_MAIN(TestLoader)
#include "tst_loader.moc"
