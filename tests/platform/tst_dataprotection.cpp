// Sealing secrets for the logged-on user: round trips, blobs that must not open, and the
// user's key in the machine folder.
#include "platform/dataprotection.h"
#include "tests/support/logcapture.h"
#include "tests/support/machinesnapshot.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QtTest>

#include <functional>
#include <thread>
#include <vector>

using BlobChange = std::function<void(QByteArray &)>;
using PlatformCall = std::function<BOOL()>;
// Registers the std::function aliases as metatypes so they can be QTest data columns.
Q_DECLARE_METATYPE(BlobChange)
Q_DECLARE_METATYPE(PlatformCall)

namespace {

// Points the blob at the array's own bytes without copying. It is usable only while that array
// lives and is not resized.
DATA_BLOB blobOf(QByteArray &bytes)
{
    return DATA_BLOB{DWORD(bytes.size()), reinterpret_cast<BYTE *>(bytes.data())};
}

// Takes a block handed out by the calls, frees it, and gives its bytes.
QByteArray takeBlock(const DATA_BLOB &blob)
{
    // Copies the bytes out before LocalFree releases the block; swapping these two lines would
    // read freed memory.
    const QByteArray bytes(reinterpret_cast<const char *>(blob.pbData), int(blob.cbData));
    LocalFree(blob.pbData);
    return bytes;
}

// entropy null: no entropy given.
bool seal(QByteArray data, QByteArray entropy, QByteArray *blob, const QString &description = QString())
{
    // The parameters are taken by value, so these blobs point into local copies that live until
    // the call returns.
    DATA_BLOB in = blobOf(data);
    DATA_BLOB entropyBlob = blobOf(entropy);
    DATA_BLOB out{0, nullptr};
    // Keeps the UTF-16 copy in a local so that c_str() stays valid for the whole call. A null
    // description passes nullptr, while an empty non-null one passes an empty string.
    const std::u16string text = description.toStdU16String();
    if (!CryptProtectData(&in, description.isNull() ? nullptr : text.c_str(), entropy.isNull() ? nullptr : &entropyBlob,
                          nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    *blob = takeBlock(out);
    return true;
}

// The outcome of one unseal call, gathered so that tests can check the failure code and the
// cleared outputs together.
struct Unsealed
{
    bool ok = false;
    DWORD error = 0;
    QByteArray data;
    QString description;
    bool outputEmpty = false; // dataOut and the description left empty
};

Unsealed unseal(QByteArray blob, QByteArray entropy)
{
    DATA_BLOB in = blobOf(blob);
    DATA_BLOB entropyBlob = blobOf(entropy);
    // Stale values, to see that a failed call clears them.
    BYTE stale = 0;
    DATA_BLOB out{7, &stale};
    // The description pointer also starts out stale, so a failed call must reset it to nullptr as
    // well.
    LPWSTR description = reinterpret_cast<LPWSTR>(&stale);
    Unsealed result;
    result.ok = CryptUnprotectData(&in, &description, entropy.isNull() ? nullptr : &entropyBlob, nullptr, nullptr,
                                   CRYPTPROTECT_UI_FORBIDDEN, &out);
    // GetLastError is read straight after the call, before any other call can overwrite the code.
    result.error = result.ok ? 0 : GetLastError();
    result.outputEmpty = out.cbData == 0 && out.pbData == nullptr && description == nullptr;
    if (result.ok) {
        // The description text is copied before LocalFree releases it.
        result.description = QString::fromUtf16(description);
        LocalFree(description);
        result.data = takeBlock(out);
    }
    return result;
}

// Masking a file's permissions with this leaves nothing exactly when only owner bits are set.
const QFileDevice::Permissions GroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Blob layout: 8 bytes of header, the description, 12 bytes of IV, the data, 16 bytes of tag.
constexpr int Overhead = 8 + 12 + 16;
// The shortest run of secret bytes that roundTrip searches for in a blob.
constexpr int MinimumLeakRun = 8;

} // namespace

// Each test builds its own TestMachine, so keys and files do not carry over from one test to the
// next.
class TestDataProtection : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void blobThatMustNotOpen_data();
    void blobThatMustNotOpen();
    void keyBelongsToTheUser();
    void userKeyIsMadeOnceForOwnerOnly();
    void firstSealsAtOnceShareOneKey();
    void damagedKeyIsKeptAndRefused();
    void keyThatCannotBeMadeFailsSealing();
    void linkAtTheKeysPlaceIsNotFollowed_data();
    void linkAtTheKeysPlaceIsNotFollowed();
    void invalidArguments_data();
    void invalidArguments();
};

void TestDataProtection::roundTrip_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("entropy");
    QTest::addColumn<QString>("description");

    QTest::newRow("password with entropy") << QByteArray("Pa55w0rd!") << QByteArray("RunOnceArguments:PROXYPASSWORD")
                                           << QString();
    QTest::newRow("no entropy") << QByteArray("classroom secret") << QByteArray() << QString();
    QTest::newRow("description") << QByteArray("classroom secret") << QByteArray("e")
                                 << QStringLiteral("Proxy password \u00fc\u05e9");
    QTest::newRow("empty data") << QByteArray("") << QByteArray("e") << QString();
    QTest::newRow("NUL and high bytes") << QByteArray("\0\1\2\xff\0", 5) << QByteArray("\0", 1) << QString();
    QTest::newRow("1 MiB") << QByteArray(1 << 20, 'x') << QByteArray("e") << QString();
}

void TestDataProtection::roundTrip()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, entropy);
    QFETCH(QString, description);

    TestMachine machine;
    QByteArray blob;
    QVERIFY(seal(data, entropy, &blob, description));
    // The description adds two bytes per UTF-16 unit and no terminator. For example, "classroom
    // secret" (16 bytes) with the 17-unit description gives 16 + 36 + 34 = 86 bytes, and a null
    // description adds nothing.
    QCOMPARE(blob.size(), data.size() + Overhead + 2 * description.size());
    // No readable run of the secret in the blob. Only runs of eight bytes or more are looked for:
    // a shorter run turns up in random cipher text by chance (two bytes in about one seal of 2000).
    if (data.size() >= MinimumLeakRun)
        QVERIFY(!blob.contains(data.left(qMax(MinimumLeakRun, data.size() / 2))));

    const Unsealed opened = unseal(blob, entropy);
    QVERIFY(opened.ok);
    QCOMPARE(opened.data, data);
    QCOMPARE(opened.description, description.isNull() ? QString() : description);

    // A fresh IV each time: the same secret never gives the same blob.
    QByteArray again;
    QVERIFY(seal(data, entropy, &again, description));
    // Both seals use the same data, entropy and key, so only a fresh IV can make the two blobs
    // differ.
    QVERIFY(again != blob);
    QCOMPARE(unseal(again, entropy).data, data);
}

void TestDataProtection::blobThatMustNotOpen_data()
{
    QTest::addColumn<BlobChange>("change");
    QTest::addColumn<QByteArray>("entropy");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("userHasKey");

    const QByteArray entropy("RunOnceArguments:PROXYPASSWORD");
    const BlobChange none = [](QByteArray &) {};
    // A negative index counts from the end, so -1 is the last byte of the tag. XOR with 0x01 flips
    // a single bit.
    const auto flip = [](int index) {
        return BlobChange([index](QByteArray &blob) {
            const int at = index < 0 ? blob.size() + index : index;
            blob[at] = char(blob.at(at) ^ 0x01);
        });
    };
    // The blob below: header at 0, description "d" at 8, IV at 10, data at 22, tag last.
    QTest::newRow("header tag changed") << flip(0) << entropy << QString() << true;
    QTest::newRow("description size changed") << flip(5) << entropy << QString() << true;
    QTest::newRow("description changed") << flip(8) << entropy << QString() << true;
    QTest::newRow("IV changed") << flip(10) << entropy << QString() << true;
    QTest::newRow("sealed data changed") << flip(22) << entropy << QString() << true;
    QTest::newRow("tag changed") << flip(-1) << entropy << QString() << true;
    QTest::newRow("cut by one byte") << BlobChange([](QByteArray &blob) { blob.chop(1); }) << entropy << QString()
                                     << true;
    // The sealed blob is 16 + 36 + 2 = 54 bytes. Truncating to 22 keeps the header, the
    // description and the IV, dropping the data and the tag.
    QTest::newRow("cut before the data") << BlobChange([](QByteArray &blob) { blob.truncate(22); }) << entropy
                                         << QString() << true;
    QTest::newRow("cut to the header") << BlobChange([](QByteArray &blob) { blob.truncate(8); }) << entropy
                                       << QString() << true;
    QTest::newRow("empty") << BlobChange([](QByteArray &blob) { blob.clear(); }) << entropy << QString() << true;
    QTest::newRow("byte appended") << BlobChange([](QByteArray &blob) { blob.append('\0'); }) << entropy
                                   << QString() << true;
    QTest::newRow("other entropy") << none << QByteArray("RunOnceArguments:DB_PASSWORD") << QString() << true;
    // An empty QByteArray is null, so unseal passes no entropy at all, while the blob was sealed
    // with entropy.
    QTest::newRow("entropy left out") << none << QByteArray() << QString() << true;
    // Ana has no key file, so opening the blob cannot rely on a key being present.
    QTest::newRow("another user without a key") << none << entropy << QStringLiteral("Ana") << false;
    // Ana seals something first so her own key exists; the blob must still fail under that wrong
    // key.
    QTest::newRow("another user with a key of her own") << none << entropy << QStringLiteral("Ana") << true;
}

void TestDataProtection::blobThatMustNotOpen()
{
    QFETCH(BlobChange, change);
    QFETCH(QByteArray, entropy);
    QFETCH(QString, user);
    QFETCH(bool, userHasKey);

    TestMachine machine;
    QByteArray blob;
    // Sealing always uses the same entropy; the entropy column is only what unseal is given.
    QVERIFY(seal(QByteArray("classroom secret"), QByteArray("RunOnceArguments:PROXYPASSWORD"), &blob,
                 QStringLiteral("d")));
    // The blob is changed after it was sealed under the machine's first user, before any switch of
    // user.
    change(blob);
    if (!user.isEmpty()) {
        // Changing the userName fact switches which user's key file later seals and unseals use.
        machine.setFacts({{QStringLiteral("userName"), user}});
        QByteArray own;
        if (userHasKey)
            QVERIFY(seal(QByteArray("her own"), QByteArray(), &own));
    }

    const Unsealed opened = unseal(blob, entropy);
    QVERIFY(!opened.ok);
    QCOMPARE(opened.error, DWORD(ERROR_INVALID_DATA));
    // Every failing case must report ERROR_INVALID_DATA and clear both the data and the
    // description outputs.
    QVERIFY(opened.outputEmpty);
}

void TestDataProtection::keyBelongsToTheUser()
{
    TestMachine machine;
    QByteArray blob;
    QVERIFY(seal(QByteArray("classroom secret"), QByteArray("e"), &blob));
    // User names are compared without regard to case, as on Windows.
    machine.setFacts({{QStringLiteral("userName"), QStringLiteral("TEACHER")}});
    QCOMPARE(unseal(blob, QByteArray("e")).data, QByteArray("classroom secret"));

    // Another user's first seal makes her key and leaves the first user's alone.
    machine.setFacts({{QStringLiteral("userName"), QStringLiteral("Ana")}});
    QByteArray hers;
    QVERIFY(seal(QByteArray("hers"), QByteArray("e"), &hers));
    QVERIFY(!unseal(blob, QByteArray("e")).ok);
    // The key file name is the user name in lower case, so "Ana" maps to ana.key.
    QVERIFY(QFileInfo(machine.filePath(QStringLiteral("dataprotection/ana.key"))).isFile());

    machine.setFacts({{QStringLiteral("userName"), QStringLiteral("Teacher")}});
    QCOMPARE(unseal(blob, QByteArray("e")).data, QByteArray("classroom secret"));
    QVERIFY(!unseal(hers, QByteArray("e")).ok);
}

void TestDataProtection::userKeyIsMadeOnceForOwnerOnly()
{
    TestMachine machine;
    const QString keyPath = machine.filePath(QStringLiteral("dataprotection/teacher.key"));
    // Unsealing makes no key: without one nothing can have been sealed for this user.
    QByteArray garbage(64, 'g');
    // 64 bytes of 'g' cannot be a valid blob, and the attempt must leave no key file behind.
    QCOMPARE(unseal(garbage, QByteArray()).error, DWORD(ERROR_INVALID_DATA));
    QVERIFY(!QFileInfo::exists(keyPath));

    // The capture starts before the seal that creates the key, so any log line written while the
    // key is made is checked below.
    LogCapture log;
    QByteArray blob;
    QVERIFY(seal(QByteArray("classroom secret"), QByteArray(), &blob));
    const QFileInfo key(keyPath);
    QVERIFY(key.isFile());
    // The key is exactly 32 bytes, readable by its owner, and neither it nor its folder grants
    // group or other bits.
    QCOMPARE(key.size(), qint64(32));
    QCOMPARE(key.permissions() & GroupOrOther, QFileDevice::Permissions());
    QVERIFY(key.permissions() & QFileDevice::ReadOwner);
    QCOMPARE(QFileInfo(key.absolutePath()).permissions() & GroupOrOther, QFileDevice::Permissions());

    const QByteArray keyBytes = machine.readFile(QStringLiteral("dataprotection/teacher.key"));
    QByteArray second;
    QVERIFY(seal(QByteArray("another secret"), QByteArray(), &second));
    // A second seal reuses the key file byte for byte instead of making a new key.
    QCOMPARE(machine.readFile(QStringLiteral("dataprotection/teacher.key")), keyBytes);
    QVERIFY(!LogCapture::text().contains(QString::fromLatin1(keyBytes.toHex())));
    QVERIFY(!LogCapture::text().contains(QString::fromLatin1(keyBytes.toBase64())));
}

void TestDataProtection::firstSealsAtOnceShareOneKey()
{
    // Two first seals at once must not each make a key: one of the blobs would never open.
    TestMachine machine;
    constexpr int Count = 4;
    std::vector<QByteArray> blobs(Count);
    std::vector<int> sealed(Count, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < Count; ++i)
        threads.emplace_back([&, i] { sealed[size_t(i)] = seal(QByteArray::number(i), QByteArray(), &blobs[size_t(i)]); });
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < Count; ++i) {
        QVERIFY(sealed[size_t(i)]);
        // If two threads had each written a key, only the last file would survive, and the blobs
        // sealed under the other keys would fail here.
        QCOMPARE(unseal(blobs[size_t(i)], QByteArray()).data, QByteArray::number(i));
    }
}

void TestDataProtection::damagedKeyIsKeptAndRefused()
{
    TestMachine machine;
    QByteArray blob;
    QVERIFY(seal(QByteArray("classroom secret"), QByteArray(), &blob));
    // Overwrites the 32-byte key with 5 bytes, which is too short to be a key.
    machine.writeFile(QStringLiteral("dataprotection/teacher.key"), QByteArray("short"));

    LogCapture log;
    QByteArray other;
    QVERIFY(!seal(QByteArray("another secret"), QByteArray(), &other));
    // Read straight after the failed seal, before unseal sets its own code.
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_DATA));
    const Unsealed opened = unseal(blob, QByteArray());
    QCOMPARE(opened.error, DWORD(ERROR_INVALID_DATA));
    QVERIFY(opened.outputEmpty);
    // Never replaced: whatever it sealed may still be recovered by hand.
    QCOMPARE(machine.readFile(QStringLiteral("dataprotection/teacher.key")), QByteArray("short"));
    // The refusal must also leave a warning that contains "is damaged".
    QVERIFY(!log.lines(QtWarningMsg).filter(QStringLiteral("is damaged")).isEmpty());
}

void TestDataProtection::keyThatCannotBeMadeFailsSealing()
{
    TestMachine machine;
    // A file where the key folder belongs: the key cannot be made (even for root).
    machine.writeFile(QStringLiteral("dataprotection"), QByteArray("not a folder"));
    QByteArray data("classroom secret");
    DATA_BLOB in = blobOf(data);
    BYTE stale = 0;
    // Stale output, so the test can see that the failed seal resets it to an empty blob.
    DATA_BLOB out{7, &stale};
    QVERIFY(!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    QCOMPARE(out.cbData, DWORD(0));
    QVERIFY(!out.pbData);
}

void TestDataProtection::linkAtTheKeysPlaceIsNotFollowed_data()
{
    QTest::addColumn<QString>("linkAt");  // below the machine folder
    QTest::addColumn<QString>("pointsAt"); // below the outside folder

    // The whole key folder becomes a link to share. Following it would tighten share's mode or
    // write teacher.key inside it.
    QTest::newRow("key folder") << QStringLiteral("dataprotection") << QStringLiteral("share");
    // share/teacher.key does not exist, so the link dangles. Following it would create the key in
    // share.
    QTest::newRow("key file, dangling") << QStringLiteral("dataprotection/teacher.key")
                                        << QStringLiteral("share/teacher.key");
}

// The key folder or the key file put elsewhere by a link: the first seal neither changes
// the outside folder's mode nor writes a key there; the key is the machine's own file.
void TestDataProtection::linkAtTheKeysPlaceIsNotFollowed()
{
    QFETCH(QString, linkAt);
    QFETCH(QString, pointsAt);

    TestMachine machine;
    QTemporaryDir outside;
    QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("share"))));
    // Sets share to rwxr-xr-x, so any tightening of its mode by the seal would show up in the
    // snapshot.
    QVERIFY(QFile::setPermissions(outside.filePath(QStringLiteral("share")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther));
    QFile other(outside.filePath(QStringLiteral("share/notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("a user's notes");
    other.close();
    // The snapshot records modes and treats links as links; notes.txt is included so that any
    // write or mode change in share shows up as a difference.
    const MachineSnapshot::State before =
        MachineSnapshot::folder(outside.path(), MachineSnapshot::Modes | MachineSnapshot::LinksAsLinks);
    const QString link = machine.filePath(linkAt);
    // For the key-file row this creates the dataprotection folder that holds the link; for the
    // folder row the parent is the machine folder itself.
    QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
    QVERIFY(QFile::link(outside.filePath(pointsAt), link));

    QByteArray blob;
    QVERIFY(seal(QByteArray("classroom secret"), QByteArray(), &blob));
    QCOMPARE(unseal(blob, QByteArray()).data, QByteArray("classroom secret"));

    const QStringList changed = MachineSnapshot::differences(
        before, MachineSnapshot::folder(outside.path(), MachineSnapshot::Modes | MachineSnapshot::LinksAsLinks));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    const QFileInfo key(machine.filePath(QStringLiteral("dataprotection/teacher.key")));
    // The link does not stay in place: the key ends up as a plain file inside a plain folder, with
    // owner-only permissions.
    QVERIFY(key.isFile() && !key.isSymLink());
    QVERIFY(!QFileInfo(key.absolutePath()).isSymLink());
    QCOMPARE(key.size(), qint64(32));
    QCOMPARE(key.permissions() & GroupOrOther, QFileDevice::Permissions());
}

void TestDataProtection::invalidArguments_data()
{
    QTest::addColumn<PlatformCall>("call");

    // These are static because the capture-less lambdas below run later, in invalidArguments,
    // after this function has returned.
    static QByteArray data("x");
    static DATA_BLOB in{DWORD(data.size()), reinterpret_cast<BYTE *>(data.data())};
    // Claims 4 bytes but has no pointer, for the rows that test data, entropy or blob without a
    // pointer.
    static DATA_BLOB noPointer{4, nullptr};
    static DATA_BLOB out{0, nullptr};
    constexpr DWORD LocalMachine = 0x4; // would widen the protection: refused rather than ignored

    QTest::newRow("seal: no input") << PlatformCall([] {
        return CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out);
    });
    QTest::newRow("seal: no output") << PlatformCall([] {
        return CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    });
    QTest::newRow("seal: data without pointer") << PlatformCall([] {
        return CryptProtectData(&noPointer, nullptr, nullptr, nullptr, nullptr, 0, &out);
    });
    QTest::newRow("seal: entropy without pointer") << PlatformCall([] {
        return CryptProtectData(&in, nullptr, &noPointer, nullptr, nullptr, 0, &out);
    });
    QTest::newRow("seal: unknown flag") << PlatformCall([] {
        return CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, LocalMachine, &out);
    });
    QTest::newRow("unseal: no input") << PlatformCall([] {
        return CryptUnprotectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out);
    });
    QTest::newRow("unseal: no output") << PlatformCall([] {
        return CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    });
    QTest::newRow("unseal: blob without pointer") << PlatformCall([] {
        return CryptUnprotectData(&noPointer, nullptr, nullptr, nullptr, nullptr, 0, &out);
    });
    QTest::newRow("unseal: unknown flag") << PlatformCall([] {
        return CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, LocalMachine, &out);
    });
}

// Each row's call must fail and set ERROR_INVALID_PARAMETER. The TestMachine exists before the
// call, so the call runs against it.
void TestDataProtection::invalidArguments()
{
    QFETCH(PlatformCall, call);
    TestMachine machine;
    QVERIFY(!call());
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

QTEST_GUILESS_MAIN(TestDataProtection)
#include "tst_dataprotection.moc"
