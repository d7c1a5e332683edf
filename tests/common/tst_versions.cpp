/*
 * Tests the version types and the version-resource readers through Qt Test data tables. The first
 * group parses four-part versions from text and compares them three ways: directly, through
 * CVersionObject's virtual Less and Equals, and through CVersionContainer, which shares its object
 * by shared pointer. It then checks how CVersionRange and CVersionContainerRange order their ends.
 * The second group writes small PE images built by PeFixture into a TestMachine's files. It reads
 * their file and product versions through GetFileVersion, GetProductVersion and
 * GetVersionResource, and also through the Win32 version-info calls.
 */
#include "common/versions.h"

#include "platform/winversion.h"
#include "tests/support/pefixture.h"
#include "tests/support/testmachine.h"

#include <QFile>
#include <QMap>
#include <QtTest>

#include <memory>
#include <vector>

using namespace zeltolib::utils;

// Registers the fixture's format enum with Qt's meta-type system, which QTest::addColumn and
// QFETCH need in order to carry it in a data table.
Q_DECLARE_METATYPE(PeFixture::Format)

namespace {

// "" stands for a never-set version in the tables below.
CVersion versionOf(const QString &text)
{
    return CVersion(text.toStdWString());
}

std::u16string utf16(const QString &text)
{
    // The Win32 version calls in this file take char16_t strings, so paths are converted with this
    // rather than with toStdWString.
    return text.toStdU16String();
}

QString textOf(const CVersion &version)
{
    return QString::fromStdWString(version.ToString());
}

QString textOf(const CVersionContainer &container)
{
    return QString::fromStdWString(container.ToString());
}

CVersionContainer containerOf(const QString &text)
{
    // Wraps a freshly parsed version in a new shared object, so containers made this way share no
    // state with each other.
    return CVersionContainer(std::make_shared<CVersion>(text.toStdWString()));
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    // QVERIFY2 and QCOMPARE return from this helper, not from the calling test, so a failed write
    // marks the test failed while the caller keeps running.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(contents), qint64(contents.size()));
}

// A version kind other than CVersion, to check that comparisons reject it.
class OtherVersion : public CVersionObject
{
public:
    // Marks itself set, so the version classes meet a populated object of a foreign kind rather
    // than an unset one; its own Less and Equals answer false.
    OtherVersion() { set = true; }
    bool Less(const std::shared_ptr<CVersionObject> &) const override { return false; }
    bool Equals(const std::shared_ptr<CVersionObject> &) const override { return false; }
    std::wstring ToString() const override { return L"other"; }
};

} // namespace

// Each private slot is a Qt Test function; a slot named X_data supplies the rows for X, which
// QTest runs once per row.
class TestVersions : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseKeepsValueOnRejectedText_data();
    void parseKeepsValueOnRejectedText();
    void setFromString();
    void setStoresMinusOneAsUnset();
    void copiesKeepState();
    void minAndMaxVersion();
    void ordering_data();
    void ordering();
    void sortsInMaps();
    void virtualComparisons();
    void container();
    void containerWithoutObject();
    void range_data();
    void range();
    void rangeOrdersEnds();
    void containerRange();

    // The slots from here on read versions out of PE images written to disk or out of the running
    // program.
    void resourceVersions_data();
    void resourceVersions();
    void resourceOnDriveC();
    void fileWithoutResource_data();
    void fileWithoutResource();
    void truncatedFiles();
    void damagedFiles_data();
    void damagedFiles();
    void runningProgram();
    void shortBufferAndOtherSubBlocks();
};

// The rows expect an unset version only for empty text, text of dots alone and five pieces. Any
// other text counts as set, even when no piece holds digits, as in "a.b".
void TestVersions::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isSet");
    QTest::addColumn<QString>("printed");

    QTest::newRow("empty") << "" << false << "0.0.0.0";
    QTest::newRow("five pieces") << "1.2.3.4.5" << false << "0.0.0.0";
    QTest::newRow("only dots") << "..." << false << "0.0.0.0";
    QTest::newRow("one") << "7" << true << "7.0.0.0";
    QTest::newRow("two") << "4.5" << true << "4.5.0.0";
    QTest::newRow("three fill the fourth") << "1.2.3" << true << "1.2.0.3";
    QTest::newRow("four") << "1.2.3.4" << true << "1.2.3.4";
    // Empty pieces are skipped rather than counted: "1..2" gives 1.2, not 1.0.2.
    QTest::newRow("outer dots") << ".1." << true << "1.0.0.0";
    QTest::newRow("double dot") << "1..2" << true << "1.2.0.0";
    QTest::newRow("letters") << "a.b" << true << "0.0.0.0";
    // Each piece is read as a leading number and the rest of the piece is dropped: " 7" gives 7
    // and "x8" gives 0.
    QTest::newRow("blank and trailing letters") << " 7.x8" << true << "7.0.0.0";
    QTest::newRow("blank piece") << " " << true << "0.0.0.0";
    QTest::newRow("rest ignored") << "3rc1.2" << true << "3.2.0.0";
    QTest::newRow("no grouping") << "1,000.2" << true << "1.2.0.0";
    QTest::newRow("plus sign") << "+4.5" << true << "4.5.0.0";
    // A negative piece prints as -1, and so do 2147483647 and -2147483648; numbers past the int
    // range print as 0 instead.
    QTest::newRow("negative") << "-5.1" << true << "-1.1.0.0";
    QTest::newRow("minus one pieces") << "10.8.-1.-1" << true << "10.8.-1.-1";
    QTest::newRow("largest number") << "2147483647.1" << true << "-1.1.0.0";
    QTest::newRow("smallest number") << "-2147483648" << true << "-1.0.0.0";
    QTest::newRow("too large") << "2147483648.3" << true << "0.3.0.0";
    QTest::newRow("far too large") << "99999999999999999999.1.2.3" << true << "0.1.2.3";
    QTest::newRow("registry version") << "4.5.50938" << true << "4.5.0.50938";
}

void TestVersions::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, isSet);
    QFETCH(QString, printed);

    const CVersion version = versionOf(text);
    QCOMPARE(version.IsEmpty(), !isSet);
    // IsEmpty is the inverse of the set flag, so the row's isSet is negated.
    QCOMPARE(textOf(version), printed);
}

void TestVersions::parseKeepsValueOnRejectedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("five pieces") << "1.2.3.4.5";
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
}

void TestVersions::parseKeepsValueOnRejectedText()
{
    QFETCH(QString, text);

    CVersion version(9, 8, 7, 6);
    version.Parse(text.toStdWString());
    QVERIFY(!version.IsEmpty());
    QCOMPARE(textOf(version), QStringLiteral("9.8.7.6"));
}

void TestVersions::setFromString()
{
    CVersion version(9, 8, 7, 6);
    version.SetFromString(L"5");
    QCOMPARE(textOf(version), QStringLiteral("5.0.0.0"));

    version.SetFromString(L"");
    QVERIFY(version.IsEmpty());
    QCOMPARE(textOf(version), QStringLiteral("0.0.0.0"));

    version.Set(1, 2, 3, 4);
    version.SetFromString(L"1.2.3.4.5");
    QVERIFY(version.IsEmpty());
    QCOMPARE(textOf(version), QStringLiteral("0.0.0.0"));
}

void TestVersions::setStoresMinusOneAsUnset()
{
    CVersion version;
    QVERIFY(version.IsEmpty());
    // Set stores its four numbers as given. A -1 is the UnsetNumber value, yet it does not make
    // the whole version unset, and other negatives such as -2 are kept.
    version.Set(1, -1, 2, -2);
    QVERIFY(!version.IsEmpty());
    QCOMPARE(version.second, CVersion::UnsetNumber);
    QCOMPARE(version.fourth, -2);
    QCOMPARE(textOf(version), QStringLiteral("1.-1.2.-2"));
}

void TestVersions::copiesKeepState()
{
    const CVersion set(1, 2, 3, 4);
    CVersion copy(set);
    QVERIFY(copy == set);
    QVERIFY(!copy.IsEmpty());

    // Assigning a default version makes the copy unset, and assigning back restores all four
    // numbers, so assignment carries the set flag along with the numbers.
    copy = CVersion();
    QVERIFY(copy.IsEmpty());
    copy = set;
    QCOMPARE(textOf(copy), QStringLiteral("1.2.3.4"));
}

// MinVersion and MaxVersion are both set; MaxVersion prints with an unset first number and orders
// above MinVersion.
void TestVersions::minAndMaxVersion()
{
    QVERIFY(!MinVersion.IsEmpty());
    QCOMPARE(textOf(MinVersion), QStringLiteral("0.0.0.0"));
    QVERIFY(!MaxVersion.IsEmpty());
    QCOMPARE(MaxVersion.first, CVersion::UnsetNumber);
    QCOMPARE(textOf(MaxVersion), QStringLiteral("-1.0.0.0"));
    QVERIFY(MinVersion < MaxVersion);
}

// Each row gives the expected a < b and a == b; the test derives <=, >= and the reversed equality
// from those two, so a row need not list them.
void TestVersions::ordering_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("less");
    QTest::addColumn<bool>("equal");

    QTest::newRow("fourth before third") << "1.2.4.3" << "1.2.3.4" << true << false;
    QTest::newRow("fourth before third, reversed") << "1.2.3.4" << "1.2.4.3" << false << false;
    QTest::newRow("first decides") << "2.0" << "10.0" << true << false;
    QTest::newRow("second decides") << "1.9.9.9" << "1.10" << true << false;
    QTest::newRow("three pieces equal four") << "1.2.3" << "1.2.0.3" << false << true;
    QTest::newRow("same") << "4.5.50938" << "4.5.50938" << false << true;
    QTest::newRow("older registry version") << "4.5.50709" << "4.5.50938" << true << false;
    // -5 parses to the unset number, which sorts above any real number, so 100.0 is below -5.1.
    QTest::newRow("unset number is largest") << "100.0" << "-5.1" << true << false;
    QTest::newRow("unset number is largest, reversed") << "-5.1" << "100.0" << false << false;
    QTest::newRow("max never less") << "-1" << "1.0" << false << false;
    QTest::newRow("max never less than larger tail") << "-1" << "-1.5" << false << false;
    QTest::newRow("max not less than itself") << "-1" << "-1.0.0.0" << false << true;
    QTest::newRow("below max with same first") << "-1.0.0.1" << "-1" << true << false;
    QTest::newRow("below max with larger second") << "-1.9" << "-1" << true << false;
    QTest::newRow("unset below set") << "" << "0.0.0.0" << true << false;
    QTest::newRow("set not below unset") << "0.0.0.0" << "" << false << false;
    QTest::newRow("unset below max") << "" << "-1" << true << false;
    QTest::newRow("two unset") << "" << "1.2.3.4.5" << false << true;
}

void TestVersions::ordering()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, less);
    QFETCH(bool, equal);

    const CVersion a = versionOf(left);
    const CVersion b = versionOf(right);
    QCOMPARE(a < b, less);
    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
    QCOMPARE(a <= b, less || equal);
    // >= is checked as the negation of <, so for these rows the types keep a total order.
    QCOMPARE(a >= b, !less);

    // The containers answer the same through the held objects.
    const CVersionContainer ca = containerOf(left);
    const CVersionContainer cb = containerOf(right);
    QCOMPARE(ca < cb, less);
    QCOMPARE(ca == cb, equal);
    QCOMPARE(ca != cb, !equal);
    QCOMPARE(ca <= cb, less || equal);
    QCOMPARE(ca >= cb, !less);
}

void TestVersions::sortsInMaps()
{
    // QMap orders keys with operator< and treats two keys as equal when neither is below the
    // other, so comparison decides both the order and the duplicates.
    QMap<CVersion, QString> installed;
    installed.insert(versionOf(QStringLiteral("10.8.0.1")), QStringLiteral("b"));
    installed.insert(versionOf(QStringLiteral("10.7")), QStringLiteral("a"));
    installed.insert(versionOf(QStringLiteral("10.8.1.0")), QStringLiteral("c"));
    // Three pieces are the same version as 10.8.0.1: it replaces "b".
    installed.insert(versionOf(QStringLiteral("10.8.1")), QStringLiteral("d"));

    QCOMPARE(installed.size(), 3);
    QCOMPARE(QStringList(installed.values()), QStringList({ "a", "c", "d" }));
    QCOMPARE(textOf(installed.lastKey()), QStringLiteral("10.8.0.1"));
}

// Calls the virtual Less and Equals with a null pointer, a foreign CVersionObject kind and another
// CVersion. A set version equals neither null nor the foreign kind and is not below null, while an
// unset one counts as equal to both.
void TestVersions::virtualComparisons()
{
    const CVersion set(1, 0, 0, 0);
    const CVersion unset;
    const std::shared_ptr<CVersionObject> none;
    const std::shared_ptr<CVersionObject> other = std::make_shared<OtherVersion>();
    const std::shared_ptr<CVersionObject> two = std::make_shared<CVersion>(2, 0, 0, 0);

    QVERIFY(!set.Equals(none));
    QVERIFY(unset.Equals(none));
    QVERIFY(!set.Less(none));
    QVERIFY(!unset.Less(none));

    QVERIFY(!set.Equals(other));
    QVERIFY(unset.Equals(other));
    QVERIFY(!unset.Less(other));

    QVERIFY(set.Less(two));
    QVERIFY(!set.Equals(two));
    // Equality goes by value, not by object: a separately parsed "2" equals 2.0.0.0.
    QVERIFY(two->Equals(std::make_shared<CVersion>(L"2")));
}

void TestVersions::container()
{
    const CVersionContainer empty;
    QVERIFY(empty.IsEmpty());
    QVERIFY(!empty.IsValid());
    QCOMPARE(textOf(empty), QStringLiteral("0.0.0.0"));

    auto version = std::make_shared<CVersion>(L"1.2");
    CVersionContainer held(version);
    QVERIFY(held.IsValid());
    const CVersionContainer copy(held);
    CVersionContainer assigned;
    assigned = held;

    // Copies share the object: a change shows through all of them.
    version->Set(3, 0, 0, 0);
    QCOMPARE(textOf(copy), QStringLiteral("3.0.0.0"));
    QCOMPARE(textOf(assigned), QStringLiteral("3.0.0.0"));

    // Clearing the shared object makes every copy empty and equal to a default container.
    version->SetFromString(L"");
    QVERIFY(copy.IsEmpty());
    QVERIFY(copy == empty);

    // A container accepts any CVersionObject kind, and comparing across kinds answers false for
    // both == and <.
    const CVersionContainer other(std::make_shared<OtherVersion>());
    QVERIFY(other.IsValid());
    QCOMPARE(textOf(other), QStringLiteral("other"));
    QVERIFY(!(containerOf(QStringLiteral("1.0")) == other));
    QVERIFY(!(containerOf(QStringLiteral("1.0")) < other));
}

void TestVersions::containerWithoutObject()
{
    // Braced construction from a null pointer gives a container that holds nothing and prints an
    // empty string, unlike a default container, which prints zeros.
    const CVersionContainer nothing { std::shared_ptr<CVersionObject>() };
    QVERIFY(!nothing.IsValid());
    QVERIFY(nothing.IsEmpty());
    QCOMPARE(textOf(nothing), QString());

    // Holding nothing compares like an unset version instead of failing.
    const CVersionContainer set = containerOf(QStringLiteral("1.0"));
    // A container holding nothing sorts below a set one and equals a default container, as an
    // unset version would.
    QVERIFY(nothing < set);
    QVERIFY(nothing != set);
    QVERIFY(nothing == CVersionContainer());
    QVERIFY(!(nothing < CVersionContainer()));
    QVERIFY(!(set < nothing));
    QVERIFY(set != nothing);
}

void TestVersions::range_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("contained");

    QTest::newRow("inside") << "10.7.0.0" << "10.8.-1.-1" << "10.8.5.0" << true;
    QTest::newRow("lower end") << "10.7.0.0" << "10.8.-1.-1" << "10.7.0.0" << true;
    QTest::newRow("upper end") << "10.7.0.0" << "10.8.-1.-1" << "10.8.-1.-1" << true;
    QTest::newRow("above") << "10.7.0.0" << "10.8.-1.-1" << "10.9.0.0" << false;
    QTest::newRow("below") << "10.7.0.0" << "10.8.-1.-1" << "10.6.99" << false;
    QTest::newRow("unset outside") << "10.7.0.0" << "10.8.-1.-1" << "" << false;
    QTest::newRow("unset outside from zero") << "0.0.0.0" << "10.8.-1.-1" << "" << false;
    QTest::newRow("zero from zero") << "0.0.0.0" << "10.8.-1.-1" << "0.0.0.0" << true;
    QTest::newRow("unset range holds unset") << "" << "" << "" << true;
    QTest::newRow("unset range, zero") << "" << "" << "0.0.0.0" << false;
    QTest::newRow("unset range, set") << "" << "" << "1.0" << false;
}

void TestVersions::range()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, version);
    QFETCH(bool, contained);

    const CVersionRange range(versionOf(from), versionOf(to));
    QCOMPARE(range.Contains(versionOf(version)), contained);
    // Each row is checked again with the ends swapped, since the constructor puts the ends in
    // order and Contains must not depend on argument order.
    QCOMPARE(CVersionRange(versionOf(to), versionOf(from)).Contains(versionOf(version)), contained);
}

void TestVersions::rangeOrdersEnds()
{
    const CVersionRange range(versionOf(QStringLiteral("2.0")), versionOf(QStringLiteral("1.0")));
    QCOMPARE(textOf(range.GetMin()), QStringLiteral("1.0.0.0"));
    QCOMPARE(textOf(range.GetMax()), QStringLiteral("2.0.0.0"));

    // A default range has unset ends and so contains an unset version.
    const CVersionRange unset;
    QVERIFY(unset.GetMin().IsEmpty());
    QVERIFY(unset.GetMax().IsEmpty());
    QVERIFY(unset.Contains(CVersion()));
}

void TestVersions::containerRange()
{
    // A default container range spans MinVersion to MaxVersion, and both ends are valid.
    const CVersionContainerRange everything;
    QCOMPARE(textOf(everything.GetMin()), QStringLiteral("0.0.0.0"));
    QCOMPARE(textOf(everything.GetMax()), QStringLiteral("-1.0.0.0"));
    QVERIFY(everything.GetMin().IsValid());
    QVERIFY(everything.GetMax().IsValid());

    auto high = std::make_shared<CVersion>(L"2.0");
    auto low = std::make_shared<CVersion>(L"1.0");
    // The constructor orders its ends by value, so passing 2.0 first still makes 1.0 the minimum;
    // the ends keep the caller's shared objects.
    CVersionContainerRange range { CVersionContainer(high), CVersionContainer(low) };
    QCOMPARE(textOf(range.GetMin()), QStringLiteral("1.0.0.0"));
    QCOMPARE(textOf(range.GetMax()), QStringLiteral("2.0.0.0"));

    // The ends share the given objects.
    low->Set(1, 5, 0, 0);
    QCOMPARE(textOf(range.GetMin()), QStringLiteral("1.5.0.0"));
    const CVersionContainerRange copy(range);
    high->Set(3, 0, 0, 0);
    QCOMPARE(textOf(copy.GetMax()), QStringLiteral("3.0.0.0"));

    // Setting an end does not reorder; Assign does.
    range.SetMin(containerOf(QStringLiteral("9.0")));
    QCOMPARE(textOf(range.GetMin()), QStringLiteral("9.0.0.0"));
    QCOMPARE(textOf(range.GetMax()), QStringLiteral("3.0.0.0"));
    CVersionContainerRange reordered;
    // Assign reorders by value even when the ends were set out of order, and assigning a range to
    // itself reorders it in place.
    reordered.Assign(range);
    QCOMPARE(textOf(reordered.GetMin()), QStringLiteral("3.0.0.0"));
    QCOMPARE(textOf(reordered.GetMax()), QStringLiteral("9.0.0.0"));
    range.Assign(range);
    QCOMPARE(textOf(range.GetMin()), QStringLiteral("3.0.0.0"));
    QCOMPARE(textOf(range.GetMax()), QStringLiteral("9.0.0.0"));

    // SetMax stores the end as given, here the MaxVersion value, without checking it against the
    // minimum.
    range.SetMax(containerOf(QStringLiteral("-1")));
    QCOMPARE(textOf(range.GetMax()), QStringLiteral("-1.0.0.0"));
}

// The same image is built in the 32-bit and the 64-bit PE layouts, whose optional headers differ
// in size, so the reader has to find the resources in both.
void TestVersions::resourceVersions_data()
{
    QTest::addColumn<PeFixture::Format>("format");
    QTest::newRow("PE32") << PeFixture::Format::Pe32;
    QTest::newRow("PE32+") << PeFixture::Format::Pe32Plus;
}

void TestVersions::resourceVersions()
{
    QFETCH(PeFixture::Format, format);
    TestMachine machine;
    const QString path = machine.filePath(QStringLiteral("setup.exe"));
    // File and product versions differ, and the product's third number 65535 fills a whole 16-bit
    // half, so each number has to come from its own half without spilling into the next.
    writeFile(path, PeFixture::withVersion({ 5, 6, 7, 8 }, { 1, 2, 65535, 4 }, format));

    const CVersion fileVersion = GetFileVersion(path.toStdWString());
    QVERIFY(!fileVersion.IsEmpty());
    QCOMPARE(textOf(fileVersion), QStringLiteral("5.6.7.8"));
    const CVersion productVersion = GetProductVersion(path.toStdWString());
    QVERIFY(!productVersion.IsEmpty());
    QCOMPARE(textOf(productVersion), QStringLiteral("1.2.65535.4"));

    // GetVersionResource returns both versions at once and has to agree with the two single
    // readers.
    const VersionResource both = GetVersionResource(path.toStdWString());
    QCOMPARE(textOf(both.file), QStringLiteral("5.6.7.8"));
    QCOMPARE(textOf(both.product), QStringLiteral("1.2.65535.4"));
}

// Writes the file under the machine's drive folder and reads it back by a C: path; a path on
// another drive letter is expected to find nothing.
void TestVersions::resourceOnDriveC()
{
    TestMachine machine;
    machine.writeFile(QStringLiteral("drive/Program Files (x86)/Zelto/tool.exe"),
                      PeFixture::withVersion({ 3, 1, 0, 2 }, { 3, 1, 0, 0 }));

    const std::wstring windowsPath = L"C:\\Program Files (x86)\\Zelto\\tool.exe";
    QCOMPARE(textOf(GetFileVersion(windowsPath)), QStringLiteral("3.1.0.2"));
    QCOMPARE(textOf(GetProductVersion(windowsPath)), QStringLiteral("3.1.0.0"));
    QVERIFY(GetFileVersion(L"D:\\Zelto\\tool.exe").IsEmpty());
}

// Columns are the file contents and the last error that GetFileVersionInfoSizeW must leave. Images
// that parse but hold no version resource report ERROR_RESOURCE_TYPE_NOT_FOUND; text and empty
// files report ERROR_BAD_FORMAT.
void TestVersions::fileWithoutResource_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("error");

    QTest::newRow("PE32 without resources")
        << PeFixture::withoutResources() << int(ERROR_RESOURCE_TYPE_NOT_FOUND);
    QTest::newRow("PE32+ without resources")
        << PeFixture::withoutResources(PeFixture::Format::Pe32Plus) << int(ERROR_RESOURCE_TYPE_NOT_FOUND);
    QTest::newRow("text file") << QByteArray("MZ is not enough\n") << int(ERROR_BAD_FORMAT);
    QTest::newRow("empty file") << QByteArray() << int(ERROR_BAD_FORMAT);

    // Headers that list no resource directory at all.
    QByteArray fewDirectories = PeFixture::withVersion({ 1, 0, 0, 0 }, { 1, 0, 0, 0 });
    // Offset 92 of the PE32 optional header holds the count of data directories; a count of two
    // ends the list before the resource directory, which is the third entry.
    PeFixture::putDword(fewDirectories, PeFixture::OptionalHeaderOffset + 92, 2);
    QTest::newRow("two data directories") << fewDirectories << int(ERROR_RESOURCE_TYPE_NOT_FOUND);

    // Resources, but none of type RT_VERSION.
    QByteArray otherType = PeFixture::withVersion({ 1, 0, 0, 0 }, { 1, 0, 0, 0 });
    // Offset 16 of the type directory is its first entry, just past the 16-byte directory header;
    // rewriting that entry's ID leaves the resources in place but none of the version type.
    PeFixture::putDword(otherType, PeFixture::SectionDataOffset + PeFixture::TypeDirectory + 16, 24);
    QTest::newRow("other resource type") << otherType << int(ERROR_RESOURCE_TYPE_NOT_FOUND);
}

void TestVersions::fileWithoutResource()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, error);
    TestMachine machine;
    const QString path = machine.filePath(QStringLiteral("plain.exe"));
    writeFile(path, contents);

    const CVersion version = GetFileVersion(path.toStdWString());
    // All three readers fall back to an unset version rather than failing.
    QVERIFY(version.IsEmpty());
    QCOMPARE(textOf(version), QStringLiteral("0.0.0.0"));
    QVERIFY(GetProductVersion(path.toStdWString()).IsEmpty());
    const VersionResource both = GetVersionResource(path.toStdWString());
    QVERIFY(both.product.IsEmpty());
    QVERIFY(both.file.IsEmpty());

    // The handle starts at 99 and the last error is cleared first, so the checks catch a call that
    // leaves either one untouched.
    DWORD handle = 99;
    SetLastError(ERROR_SUCCESS);
    QCOMPARE(GetFileVersionInfoSizeW(utf16(path).c_str(), &handle), DWORD(0));
    QCOMPARE(handle, DWORD(0));
    QCOMPARE(GetLastError(), DWORD(error));
}

// Every prefix shorter than the end of the version block must read as unset, so no byte of the
// headers, directories or block may be skipped; the prefix ending at the block reads in full.
void TestVersions::truncatedFiles()
{
    TestMachine machine;
    const QString path = machine.filePath(QStringLiteral("cut.exe"));
    const QByteArray whole = PeFixture::withVersion({ 5, 6, 7, 8 }, { 1, 2, 3, 4 });
    // Past the version block the file holds only section padding.
    const int blockEnd = PeFixture::SectionDataOffset + PeFixture::VersionInfo + 160;

    for (int size = 0; size < blockEnd; ++size) {
        writeFile(path, whole.left(size));
        QVERIFY2(GetFileVersion(path.toStdWString()).IsEmpty(), qPrintable(QString::number(size)));
    }
    writeFile(path, whole.left(blockEnd));
    QCOMPARE(textOf(GetFileVersion(path.toStdWString())), QStringLiteral("5.6.7.8"));

    // A missing file reads as unset, and the size call reports ERROR_FILE_NOT_FOUND; a null handle
    // pointer is accepted.
    QVERIFY(GetFileVersion(machine.filePath(QStringLiteral("missing.exe")).toStdWString()).IsEmpty());
    SetLastError(ERROR_SUCCESS);
    QCOMPARE(GetFileVersionInfoSizeW(utf16(machine.filePath(QStringLiteral("missing.exe"))).c_str(), nullptr),
             DWORD(0));
    QCOMPARE(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// Each row names one dword to overwrite in an otherwise valid PE32 image. The rows reach the
// headers, the section table, the resource directory tree, the data entry and the version block,
// and every row must leave both versions unset.
void TestVersions::damagedFiles_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint32>("value");

    using F = PeFixture;
    const int resources = F::SectionDataOffset;
    const int section = F::sectionTableOffset(F::Format::Pe32);

    QTest::newRow("PE header beyond the file") << 0x3C << 0xFFFFFFF0u;
    QTest::newRow("no PE signature") << F::PeHeaderOffset << 0x00004550u + 1;
    QTest::newRow("unknown optional header") << F::OptionalHeaderOffset << 0x0107u;
    QTest::newRow("optional header too short") << F::OptionalHeaderSizeOffset << 0x00010040u;
    // Writing two bytes early puts the dword's high half on the 16-bit section count, raising it
    // to 0xFFFF, while the low half rewrites the field before it.
    QTest::newRow("many sections") << F::SectionCountOffset - 2 << 0xFFFF014Cu;
    QTest::newRow("resources outside every section")
        << F::resourceDirectoryEntryOffset(F::Format::Pe32) << 0x00500000u;
    QTest::newRow("section data beyond the file") << section + 20 << 0x7FFFFF00u;
    // Offset 12 of a resource directory starts its two 16-bit entry counts, so all ones there asks
    // for far more entries than the section holds.
    QTest::newRow("huge entry count") << resources + F::TypeDirectory + 12 << 0xFFFFFFFFu;
    // Offset 20 is the first entry's offset field, where a set high bit means a subdirectory.
    // These rows aim the type entry past the data or at a data entry, or loop the name entry back
    // to the root at offset 0.
    QTest::newRow("type points outside")
        << resources + F::TypeDirectory + 20 << 0xFFFFFFF0u;
    QTest::newRow("type points at a data entry") << resources + F::TypeDirectory + 20 << 0x18u;
    QTest::newRow("name points at a data entry")
        << resources + F::NameDirectory + 20 << quint32(F::LanguageDirectory);
    QTest::newRow("version block past the section's data") << section + 16 << 0x80u;
    QTest::newRow("name directory loops to the root")
        << resources + F::NameDirectory + 20 << 0x80000000u;
    // The language level has to point at a data entry; setting the high bit turns it into a
    // subdirectory, here the name directory.
    QTest::newRow("language points at a directory")
        << resources + F::LanguageDirectory + 20 << (0x80000000u | F::NameDirectory);
    // The data entry's first dword is the address of the version block and the second is its size.
    // These rows move the block out of the section, wrap the address, or make the size too big or
    // too small.
    QTest::newRow("data outside the section")
        << resources + F::DataEntry << quint32(F::SectionVirtualAddress + 0x1F0);
    QTest::newRow("data address wraps") << resources + F::DataEntry << 0xFFFFFFF0u;
    QTest::newRow("data size huge") << resources + F::DataEntry + 4 << 0xFFFFFFFFu;
    QTest::newRow("data too short for a block") << resources + F::DataEntry + 4 << 20u;
    // The block's first dword packs its length in the low 16 bits and its value length in the high
    // 16 bits. The key row overwrites characters of the block's key, and the signature row
    // overwrites the fixed-info signature.
    QTest::newRow("block longer than its data") << resources + F::VersionInfo << 0x00340400u;
    QTest::newRow("wrong key") << resources + F::VersionInfo + 6 << 0x00530055u;
    QTest::newRow("no fixed information") << resources + F::VersionInfo << 0x000000A0u;
    QTest::newRow("wrong signature") << resources + F::FixedFileInfo << 0xFEEF04BCu;
}

void TestVersions::damagedFiles()
{
    QFETCH(int, offset);
    QFETCH(quint32, value);
    TestMachine machine;
    QByteArray contents = PeFixture::withVersion({ 5, 6, 7, 8 }, { 1, 2, 3, 4 });
    PeFixture::putDword(contents, offset, value);
    const QString path = machine.filePath(QStringLiteral("damaged.exe"));
    writeFile(path, contents);

    QVERIFY(GetFileVersion(path.toStdWString()).IsEmpty());
    QVERIFY(GetProductVersion(path.toStdWString()).IsEmpty());
}

// An empty path makes the readers use the running test program, whose embedded version must match
// the build's version macro; naming the program by its own path gives the same answer.
void TestVersions::runningProgram()
{
    const CVersion build(QString::fromLatin1(CORRIMAND_VERSION).toStdWString());
    QVERIFY(!build.IsEmpty());

    QCOMPARE(textOf(GetFileVersion(std::wstring())), textOf(build));
    // For the running program the product version reads the same as the file version.
    QCOMPARE(textOf(GetProductVersion(std::wstring())), textOf(build));
    QVERIFY(GetFileVersion(std::wstring()) == build);

    // The same file named by its own path.
    const std::wstring self = QCoreApplication::applicationFilePath().toStdWString();
    QCOMPARE(textOf(GetFileVersion(self)), textOf(build));
}

// Drives the Win32 calls directly: a buffer one byte short must fail with
// ERROR_INSUFFICIENT_BUFFER, while the exact size succeeds.
void TestVersions::shortBufferAndOtherSubBlocks()
{
    TestMachine machine;
    const QString path = machine.filePath(QStringLiteral("setup.exe"));
    writeFile(path, PeFixture::withVersion({ 5, 6, 7, 8 }, { 1, 2, 3, 4 }));

    const DWORD size = GetFileVersionInfoSizeW(utf16(path).c_str(), nullptr);
    QVERIFY(size >= 40 + sizeof(VS_FIXEDFILEINFO));
    std::vector<BYTE> block(size);
    SetLastError(ERROR_SUCCESS);
    QVERIFY(!GetFileVersionInfoW(utf16(path).c_str(), 0, size - 1, block.data()));
    QCOMPARE(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    QVERIFY(GetFileVersionInfoW(utf16(path).c_str(), 0, size, block.data()));

    LPVOID value = nullptr;
    UINT length = 0;
    // The fixture carries no string table, so a StringFileInfo query fails, while the root path
    // returns the fixed file info.
    QVERIFY(!VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\ProductName", &value, &length));
    QVERIFY(VerQueryValueW(block.data(), u"\\", &value, &length));
    QCOMPARE(length, UINT(sizeof(VS_FIXEDFILEINFO)));
    const auto *info = static_cast<const VS_FIXEDFILEINFO *>(value);
    QCOMPARE(info->dwSignature, DWORD(0xFEEF04BD));
    // dwFileVersionMS packs the first two numbers as high and low 16-bit halves, so 5 and 6 give
    // 0x00050006; dwProductVersionLS packs the last two, 3 and 4.
    QCOMPARE(info->dwFileVersionMS, DWORD(0x00050006));
    QCOMPARE(info->dwProductVersionLS, DWORD(0x00030004));
}

QTEST_GUILESS_MAIN(TestVersions)
#include "tst_versions.moc"
