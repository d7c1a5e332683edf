// A kernel handle held by a guard is closed when the guard goes, and only then; a named
// mutex shows it, as it exists only while some handle to it is open.
#include "platform/handleguard.h"
#include "platform/winsync.h"
#include "platform/windefs.h"
#include "tests/support/testmachine.h"

#include <QtTest>

#include <utility>

namespace {

const char16_t *const MutexName = u"Global\\HandleGuardTest";

// Opens the mutex by name only to probe it and closes the probe handle at once, so the probe never
// keeps the mutex alive itself; because a named mutex lasts only while a handle is open, false
// means every other handle to it is closed.
bool mutexExists()
{
    const HANDLE handle = OpenMutexW(SYNCHRONIZE, FALSE, MutexName);
    if (handle)
        CloseHandle(handle);
    return handle != nullptr;
}

} // namespace

class TestHandleGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closesWhenItGoes();
    void movesAndResets();
    void releaseHandsOver();
    void failureValuesHoldNoHandle();
};

void TestHandleGuard::closesWhenItGoes()
{
    TestMachine machine;
    {
        const Platform::HandleGuard mutex(CreateMutexW(nullptr, FALSE, MutexName));
        QVERIFY(mutex);
        QVERIFY(mutexExists());
    }
    // The guard's destructor ran at the end of the scope and closed the only handle, so the name
    // no longer opens.
    QVERIFY(!mutexExists());
}

void TestHandleGuard::movesAndResets()
{
    TestMachine machine;
    Platform::HandleGuard first(CreateMutexW(nullptr, FALSE, MutexName));
    const HANDLE raw = first.get();
    // The move hands over the same raw handle and leaves the source empty; the mutex still
    // existing shows that moving closed nothing.
    Platform::HandleGuard second(std::move(first));
    QVERIFY(!first);
    QCOMPARE(second.get(), raw);
    QVERIFY(mutexExists());

    Platform::HandleGuard third;
    third = std::move(second);
    QVERIFY(!second);
    QVERIFY(mutexExists());
    // reset() with no argument closes the held handle, here the last one, so the mutex is gone.
    third.reset();
    QVERIFY(!third);
    QVERIFY(!mutexExists());

    // An opening call through receive() closes what the guard held before.
    third.reset(CreateMutexW(nullptr, FALSE, MutexName));
    *third.receive() = nullptr;
    QVERIFY(!mutexExists());
}

void TestHandleGuard::releaseHandsOver()
{
    TestMachine machine;
    HANDLE released = nullptr;
    {
        Platform::HandleGuard mutex(CreateMutexW(nullptr, FALSE, MutexName));
        // release() gives up ownership without closing, so the caller must close the handle
        // itself, as done after the scope.
        released = mutex.release();
        QVERIFY(!mutex);
    }
    QVERIFY(mutexExists());
    QVERIFY(CloseHandle(released));
    QVERIFY(!mutexExists());
}

void TestHandleGuard::failureValuesHoldNoHandle()
{
    TestMachine machine;
    Platform::HandleGuard none;
    QVERIFY(!none);
    // INVALID_HANDLE_VALUE counts as holding nothing: the guard tests false and get() yields null.
    Platform::HandleGuard invalid(INVALID_HANDLE_VALUE);
    QVERIFY(!invalid);
    QCOMPARE(invalid.get(), HANDLE(nullptr));
    *invalid.receive() = INVALID_HANDLE_VALUE;
    QVERIFY(!invalid);
    QCOMPARE(invalid.release(), HANDLE(nullptr));
}

QTEST_GUILESS_MAIN(TestHandleGuard)
#include "tst_handleguard.moc"
