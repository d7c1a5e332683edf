// The package database layer on real packages built by wixl: the Windows Installer
// database calls of the stand-in and the objects over them.
#include "install/columndef.h"
#include "install/logbufbase.h"
#include "install/msidbhandler.h"
#include "install/msiview.h"
#include "platform/msihandle.h"
#include "platform/msiquery.h"
#include "platform/wincom.h"
#include "tests/support/msifixture.h"
#include "tests/support/programprocess.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <ostream>

using Platform::MsiHandle;

namespace {

// int form of ERROR_NO_MORE_ITEMS, the result the handler returns when no Property row has the
// requested name.
const int NoMoreItems = ERROR_NO_MORE_ITEMS;

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

// Copies the QString's UTF-16 units as they are. c_str() of the result gives the NUL-terminated
// text the char16_t Msi*W calls take.
std::u16string utf16(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

// Two calls. The first, with no buffer, leaves in size the length without the NUL. The second gets
// room for that length plus the NUL and on success leaves the written length in size. For "hello",
// size is 5 after the first call, 6 goes in as capacity and 5 comes back. A failed read yields
// "<unreadable>" so comparisons fail visibly.
QString recordText(MSIHANDLE record, UINT field)
{
    DWORD size = 0;
    MsiRecordGetStringW(record, field, nullptr, &size);
    std::u16string buffer(size + 1, u'\0');
    size += 1;
    if (MsiRecordGetStringW(record, field, buffer.data(), &size) != UINT(ERROR_SUCCESS))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf16(buffer.data(), int(size));
}

// Fields 1 up to the field count; field 0, the template, is left out.
QStringList recordTexts(MSIHANDLE record)
{
    QStringList texts;
    for (UINT field = 1; field <= MsiRecordGetFieldCount(record); ++field)
        texts << recordText(record, field);
    return texts;
}

// Same two-call pattern as recordText. With install handle 0 there is no session, so, as
// formatRecord shows, property references stay as written.
QString formatted(MSIHANDLE record)
{
    DWORD size = 0;
    MsiFormatRecordW(0, record, nullptr, &size);
    std::u16string buffer(size + 1, u'\0');
    size += 1;
    if (MsiFormatRecordW(0, record, buffer.data(), &size) != UINT(ERROR_SUCCESS))
        return QStringLiteral("<unformattable>");
    return QString::fromUtf16(buffer.data(), int(size));
}

// Rows of a view as "first column=second column" texts, in the view's order.
QStringList rowTexts(const MSIView &view)
{
    QStringList rows;
    for (const MSIRecord &record : view.records()) {
        QStringList values;
        // Each column goes through toString, so a binary column reads "?", as readStream shows.
        for (size_t i = 0; i < record.columnCount(); ++i)
            values << QString::fromStdWString(record.getColumn(i).toString());
        rows << values.join(QLatin1Char('='));
    }
    return rows;
}

// Names from column 0 of every Property row, in the view's order. A failed query returns the
// single entry "<failed>", so a comparison with sampleProperties fails instead of matching an
// empty list.
QStringList propertyNames(CMSIDBHandler &database)
{
    MSIView view(L"SELECT * FROM Property");
    if (database.runSQL(view.statement(), view) != 0)
        return {QStringLiteral("<failed>")};
    QStringList names;
    for (const MSIRecord &record : view.records())
        names << QString::fromStdWString(record.getColumn(0).toString());
    return names;
}

// All properties of the sample.msi fixture, in the order the Property view yields them; tests that
// must leave the table as it was compare against this list.
const QStringList sampleProperties = {
    QStringLiteral("Manufacturer"), QStringLiteral("ProductCode"),    QStringLiteral("ProductLanguage"),
    QStringLiteral("ProductName"),  QStringLiteral("ProductVersion"), QStringLiteral("SAMPLENUMBER"),
    QStringLiteral("SAMPLEPROP"),   QStringLiteral("UpgradeCode"),
};

// Keeps what the stream buffer would output.
class CapturingBuffer : public LogBufBase<wchar_t>
{
public:
    using LogBufBase<wchar_t>::LogBufBase;
    // One entry per flush of the stream buffer, prefix included.
    std::vector<std::wstring> lines;

protected:
    void output(const std::wstring &text) override { lines.push_back(text); }
};

// Global because a Qt message handler is a plain function with no place for state; cleared before
// each capture.
QStringList capturedMessages;

// Keeps only the text; the type and context are not needed.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

} // namespace

class TestMsiDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void propertyTableColumns();
    void propertyTableRows();
    void readProperty_data();
    void readProperty();
    void writeProperties();
    void writesPersistAfterCommit();
    void quotedNameRefused_data();
    void quotedNameRefused();
    void nullValueKeepsOldRow();
    void rowOrderAndDuplicates();

    void patchFlagFollowsSuffix_data();
    void patchFlagFollowsSuffix();
    void openFailures_data();
    void openFailures();
    void windowsPathOpens();

    void bufferRules_data();
    void bufferRules();
    void recordConversions();
    void readStream();
    void formatRecord_data();
    void formatRecord();
    void lastErrorRecord();
    void statementsWithoutRows();
    void viewOutlivesDatabaseHandle();

    void columnDefinitions_data();
    void columnDefinitions();
    void traceBufferFlushesLines();
    void comLeftBalanced();
    void libmsiMessagesGoToQtLog();
    void exportedFromProgram();
};

// Stops the run early, naming the expected path, when the fixture was not built.
void TestMsiDatabase::initTestCase()
{
    QVERIFY2(QFile::exists(fixture(QStringLiteral("sample.msi"))), qPrintable(fixture(QStringLiteral("sample.msi"))));
}

// Reads the column information both through the raw calls and through CMSIDBHandler, which must
// decode the type texts the same way. "s72" becomes a 72-character string and "l0" a string of no
// fixed size that is not nullable.
void TestMsiDatabase::propertyTableColumns()
{
    MsiHandle database;
    QCOMPARE(MsiOpenDatabaseW(utf16(fixture(QStringLiteral("sample.msi"))).c_str(), MSIDBOPEN_READONLY, database.put()),
             UINT(ERROR_SUCCESS));
    MsiHandle view;
    QCOMPARE(MsiDatabaseOpenViewW(database.get(), u"SELECT * FROM `Property`", view.put()), UINT(ERROR_SUCCESS));
    MsiHandle names;
    MsiHandle types;
    QCOMPARE(MsiViewGetColumnInfo(view.get(), MSICOLINFO_NAMES, names.put()), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiViewGetColumnInfo(view.get(), MSICOLINFO_TYPES, types.put()), UINT(ERROR_SUCCESS));
    QCOMPARE(recordTexts(names.get()), QStringList({QStringLiteral("Property"), QStringLiteral("Value")}));
    QCOMPARE(recordTexts(types.get()), QStringList({QStringLiteral("s72"), QStringLiteral("l0")}));

    // The second argument true opens for reading; the write tests pass false.
    CMSIDBHandler handler;
    QCOMPARE(handler.open(wide(fixture(QStringLiteral("sample.msi"))), true), 0u);
    MSIView result(L"SELECT * FROM `Property`");
    QCOMPARE(handler.runSQL(result.statement(), result), 0u);
    QCOMPARE(result.columns().size(), size_t(2));
    QCOMPARE(QString::fromStdWString(result.columns()[0].name()), QStringLiteral("Property"));
    QCOMPARE(result.columns()[0].type(), ColumnDef::String);
    QCOMPARE(result.columns()[0].size(), 72);
    QCOMPARE(result.columns()[1].type(), ColumnDef::String);
    QCOMPARE(result.columns()[1].size(), 0);
    QVERIFY(!result.columns()[1].isNullable());
}

void TestMsiDatabase::propertyTableRows()
{
    CMSIDBHandler handler;
    QCOMPARE(handler.open(wide(fixture(QStringLiteral("sample.msi"))), true), 0u);
    // One row per property, ordered by name (UTF-16 order: capitals first).
    QCOMPARE(propertyNames(handler), sampleProperties);

    // rowTexts renders each row as "name=value".
    MSIView view(L"SELECT * FROM Property");
    QCOMPARE(handler.runSQL(view.statement(), view), 0u);
    QVERIFY(rowTexts(view).contains(QStringLiteral("SAMPLEPROP=sample value")));
    QVERIFY(rowTexts(view).contains(QStringLiteral("ProductLanguage=1033")));
}

// The number column is what getPropertyInt makes of the same text: its leading digits, so "1.2.3"
// gives 1, and 0 when the text starts with no digit. Rows that find no row keep both outputs at
// their starting values.
void TestMsiDatabase::readProperty_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");

    QTest::newRow("text") << "SAMPLEPROP" << 0 << "sample value" << 0;
    QTest::newRow("number") << "SAMPLENUMBER" << 0 << "42" << 42;
    QTest::newRow("version") << "ProductVersion" << 0 << "1.2.3" << 1;
    QTest::newRow("guid") << "ProductCode" << 0 << "{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}" << 0;
    // Property names match case-sensitively.
    QTest::newRow("case matters") << "sampleprop" << NoMoreItems << "unchanged" << -7;
    QTest::newRow("missing") << "NOSUCHPROPERTY" << NoMoreItems << "unchanged" << -7;
}

void TestMsiDatabase::readProperty()
{
    QFETCH(QString, name);
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(int, number);

    CMSIDBHandler handler;
    QCOMPARE(handler.open(wide(fixture(QStringLiteral("sample.msi"))), true), 0u);
    // Outputs start as sentinels so a failed lookup can be seen to leave them alone.
    std::wstring value = L"unchanged";
    QCOMPARE(int(handler.getPropertyString(wide(name), value)), result);
    QCOMPARE(QString::fromStdWString(value), text);
    int integer = -7;
    QCOMPARE(int(handler.getPropertyInt(wide(name), integer)), result);
    QCOMPARE(integer, number);
}

// Changes made through a handler opened for writing are visible to that handler at once, but are
// gone after it closes without a commit.
void TestMsiDatabase::writeProperties()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.msi"));
    // Works on a copy so the shared fixture stays untouched.
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), copy));
    {
        CMSIDBHandler handler;
        QCOMPARE(handler.open(wide(copy), false), 0u);
        QCOMPARE(handler.setPropertyString(L"NEWPROP", L"hello"), 0u);
        QCOMPARE(handler.setPropertyString(L"SAMPLEPROP", L"replaced"), 0u);
        QCOMPARE(handler.setPropertyInt(L"SAMPLENUMBER", 77), 0u);
        QCOMPARE(handler.deleteProperty(L"ProductName"), 0u);
        // Deleting a property that is not there still succeeds.
        QCOMPARE(handler.deleteProperty(L"NEVERTHERE"), 0u);
        // An empty value deletes the row.
        QCOMPARE(handler.setPropertyString(L"Manufacturer", L""), 0u);

        std::wstring value;
        QCOMPARE(handler.getPropertyString(L"NEWPROP", value), 0u);
        QCOMPARE(value, std::wstring(L"hello"));
        QCOMPARE(handler.getPropertyString(L"SAMPLEPROP", value), 0u);
        QCOMPARE(value, std::wstring(L"replaced"));
        int number = 0;
        QCOMPARE(handler.getPropertyInt(L"SAMPLENUMBER", number), 0u);
        QCOMPARE(number, 77);
        QCOMPARE(int(handler.getPropertyString(L"ProductName", value)), NoMoreItems);
        QCOMPARE(int(handler.getPropertyString(L"Manufacturer", value)), NoMoreItems);
        // Replacing keeps one row per property.
        QCOMPARE(propertyNames(handler).count(QStringLiteral("SAMPLEPROP")), 1);
        // Closed without a commit.
    }
    CMSIDBHandler reopened;
    QCOMPARE(reopened.open(wide(copy), true), 0u);
    QCOMPARE(propertyNames(reopened), sampleProperties);
    std::wstring value;
    QCOMPARE(reopened.getPropertyString(L"SAMPLEPROP", value), 0u);
    QCOMPARE(value, std::wstring(L"sample value"));
}

// With a handle the test opened in direct mode, the handler's writes last once the test commits
// the database itself.
void TestMsiDatabase::writesPersistAfterCommit()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.msi"));
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), copy));

    MSIHANDLE database = 0;
    QCOMPARE(MsiOpenDatabaseW(utf16(copy).c_str(), MSIDBOPEN_DIRECT, &database), UINT(ERROR_SUCCESS));
    {
        // Statements on a database the caller opened; the object leaves that handle open.
        CMSIDBHandler handler(database);
        QCOMPARE(handler.setPropertyString(L"NEWPROP", L"kept"), 0u);
        QCOMPARE(handler.setPropertyInt(L"SAMPLENUMBER", -5), 0u);
        QCOMPARE(handler.deleteProperty(L"SAMPLEPROP"), 0u);
    }
    // The handler's scope has already ended; it leaves the handle open, so committing and closing
    // are the test's job.
    QCOMPARE(MsiDatabaseCommit(database), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiCloseHandle(database), UINT(ERROR_SUCCESS));

    CMSIDBHandler reopened;
    QCOMPARE(reopened.open(wide(copy), true), 0u);
    std::wstring value;
    QCOMPARE(reopened.getPropertyString(L"NEWPROP", value), 0u);
    QCOMPARE(value, std::wstring(L"kept"));
    int number = 0;
    QCOMPARE(reopened.getPropertyInt(L"SAMPLENUMBER", number), 0u);
    // Negative values are stored and read back unchanged.
    QCOMPARE(number, -5);
    QCOMPARE(int(reopened.getPropertyString(L"SAMPLEPROP", value)), NoMoreItems);
}

// Each name holds an apostrophe, which would end a quoted literal in the handler's SQL.
void TestMsiDatabase::quotedNameRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("apostrophe") << "O'Brien";
    QTest::newRow("lone quote") << "'";
    QTest::newRow("injection") << "x' OR `Property`<>'";
}

// Every handler call refuses such a name with ERROR_BAD_QUERY_SYNTAX before anything is read or
// written. The record stays 0, the outputs keep their sentinels and the Property table keeps all
// its rows. The empty value, which would delete, is refused too.
void TestMsiDatabase::quotedNameRefused()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.msi"));
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), copy));
    CMSIDBHandler handler;
    QCOMPARE(handler.open(wide(copy), false), 0u);

    const unsigned refused = ERROR_BAD_QUERY_SYNTAX;
    std::wstring value = L"unchanged";
    int number = -7;
    MSIHANDLE record = 0;
    QCOMPARE(handler.getProperty(wide(name), record), refused);
    QCOMPARE(record, MSIHANDLE(0));
    QCOMPARE(handler.getPropertyString(wide(name), value), refused);
    QCOMPARE(handler.getPropertyInt(wide(name), number), refused);
    QCOMPARE(handler.setPropertyString(wide(name), L"x"), refused);
    QCOMPARE(handler.setPropertyString(wide(name), L""), refused);
    QCOMPARE(handler.setPropertyInt(wide(name), 1), refused);
    QCOMPARE(handler.deleteProperty(wide(name)), refused);
    QCOMPARE(value, std::wstring(L"unchanged"));
    QCOMPARE(number, -7);
    QCOMPARE(propertyNames(handler), sampleProperties);
}

void TestMsiDatabase::nullValueKeepsOldRow()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.msi"));
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), copy));
    CMSIDBHandler handler;
    QCOMPARE(handler.open(wide(copy), false), 0u);

    // The Property table holds no null values; the old row must not be lost to one.
    const MsiHandle empty(MsiCreateRecord(1));
    // A freshly created record has its field null. Writing that record, writing MSI_NULL_INTEGER,
    // or passing a handle never issued all fail, and the read below shows SAMPLEPROP still holds
    // its old value.
    QCOMPARE(handler.setProperty(L"SAMPLEPROP", empty.get()), unsigned(ERROR_FUNCTION_FAILED));
    QCOMPARE(handler.setPropertyInt(L"SAMPLEPROP", MSI_NULL_INTEGER), unsigned(ERROR_FUNCTION_FAILED));
    QCOMPARE(handler.setProperty(L"SAMPLEPROP", 0xBAD), unsigned(ERROR_INVALID_HANDLE));
    std::wstring value;
    QCOMPARE(handler.getPropertyString(L"SAMPLEPROP", value), 0u);
    QCOMPARE(value, std::wstring(L"sample value"));
}

void TestMsiDatabase::rowOrderAndDuplicates()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.msi"));
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), copy));
    CMSIDBHandler handler;
    QCOMPARE(handler.open(wide(copy), false), 0u);

    // U+1F600 is a surrogate pair (D83D DE00) in UTF-16, so it sorts before U+FF5E there,
    // though not by code point.
    const std::wstring emoji = L"\U0001F600";
    const std::wstring tilde = L"\uFF5E";
    // PA and PC receive the same value, PB a different one.
    QCOMPARE(handler.setPropertyString(L"PA", tilde), 0u);
    QCOMPARE(handler.setPropertyString(L"PB", emoji), 0u);
    QCOMPARE(handler.setPropertyString(L"PC", tilde), 0u);

    MSIView view(L"SELECT `Value` FROM `Property` WHERE `Property`='PA' OR `Property`='PB' OR `Property`='PC'");
    QCOMPARE(handler.runSQL(view.statement(), view), 0u);
    // Three rows match but only two distinct values exist, so the view's records hold two.
    // Identical rows are kept once, and they come out sorted by value with the emoji first.
    QCOMPARE(view.records().size(), size_t(2));
    QCOMPARE(view.records().begin()->getColumn(0).stringValue(), emoji);
    QCOMPARE(std::next(view.records().begin())->getColumn(0).stringValue(), tilde);

    // Integer columns order numerically.
    MSIView numbers(L"SELECT `DiskId`, `LastSequence` FROM `Media`");
    // The inserts yield no rows; numbers only serves as their result holder.
    QCOMPARE(handler.runSQL(L"INSERT INTO `Media` (`DiskId`, `LastSequence`) VALUES (10, 3)", numbers), 0u);
    QCOMPARE(handler.runSQL(L"INSERT INTO `Media` (`DiskId`, `LastSequence`) VALUES (9, 4)", numbers), 0u);
    QCOMPARE(handler.runSQL(numbers.statement(), numbers), 0u);
    // Numeric order puts 9 before 10, where text order would put "10" first; the 1=1 row is the
    // one already in the fixture.
    QCOMPARE(rowTexts(numbers), QStringList({QStringLiteral("1=1"), QStringLiteral("9=4"), QStringLiteral("10=3")}));
}

// A file opens as a patch only when its last suffix is ".msp" in any case; ".msp" in a folder name
// or before another suffix does not count.
void TestMsiDatabase::patchFlagFollowsSuffix_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("isPatch");
    QTest::addColumn<int>("result");

    QTest::newRow("patch .msp") << "update.msp" << true << 0;
    QTest::newRow("patch .MSP") << "update.MSP" << true << 0;
    QTest::newRow("patch .Msp") << "update.Msp" << true << 0;
    // The flag is applied: a package is no patch.
    QTest::newRow("package named .MSP") << "package.MSP" << false << int(ERROR_OPEN_FAILED);
    // ".msp" elsewhere in the path does not make a patch.
    QTest::newRow("folder x.msp.d") << "x.msp.d/a.msi" << false << 0;
    QTest::newRow("folder x.mspack") << "x.mspack/a.msi" << false << 0;
    QTest::newRow("suffix .msp.bak") << "a.msp.bak" << false << 0;
}

// Builds a real patch, or copies the package under the row's name, then opens it. After a failed
// open the handler holds no handle, so the property read fails with ERROR_INVALID_HANDLE. Every
// successful open, patch or package, answers the ProductVersion query.
void TestMsiDatabase::patchFlagFollowsSuffix()
{
    QFETCH(QString, fileName);
    QFETCH(bool, isPatch);
    QFETCH(int, result);

    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QString error;
    if (isPatch)
        QVERIFY2(MsiFixture::makePatch(fixture(QStringLiteral("sample.msi")), path, &error), qPrintable(error));
    else
        QVERIFY2(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), path, &error), qPrintable(error));

    CMSIDBHandler handler;
    QCOMPARE(int(handler.open(wide(path), true)), result);
    std::wstring value;
    QCOMPARE(int(handler.getPropertyString(L"ProductVersion", value)), result == 0 ? 0 : int(ERROR_INVALID_HANDLE));
}

// Each kind is one way for open() to fail: no file, a file that is no database, a folder, a
// Windows path to a file that does not exist, or a path on drive D:.
void TestMsiDatabase::openFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("not a database") << "text";
    QTest::newRow("folder") << "folder";
    QTest::newRow("missing Windows path") << "windows";
    QTest::newRow("other drive") << "drive";
}

void TestMsiDatabase::openFailures()
{
    QFETCH(QString, kind);
    TestMachine machine;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("missing.msi"));
    if (kind == QLatin1String("text")) {
        path = dir.filePath(QStringLiteral("notes.msi"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' cannot be read as a database.
        file.write(QByteArray(4096, 'x'));
    } else if (kind == QLatin1String("folder")) {
        path = dir.path();
    } else if (kind == QLatin1String("windows")) {
        path = QStringLiteral("C:\\ProgramData\\Packages\\missing.msi");
    } else if (kind == QLatin1String("drive")) {
        path = QStringLiteral("D:\\sample.msi");
    }

    CMSIDBHandler handler;
    QCOMPARE(handler.open(wide(path), true), unsigned(ERROR_OPEN_FAILED));
    {
        // The error record carries the code in field 1 and, in field 2, the path exactly as passed
        // to open, Windows form included. The enclosing scope closes the record's handle.
        const MsiHandle error(MsiGetLastErrorRecord());
        QVERIFY(error);
        QCOMPARE(MsiRecordGetInteger(error.get(), 1), int(ERROR_OPEN_FAILED));
        QCOMPARE(recordText(error.get(), 2), path);
    }
    // No handle is kept, so statements fail on it.
    std::wstring value = L"unchanged";
    QCOMPARE(handler.getPropertyString(L"ProductCode", value), unsigned(ERROR_INVALID_HANDLE));
    QCOMPARE(value, std::wstring(L"unchanged"));
    MSIView view;
    QCOMPARE(handler.runSQL(L"SELECT * FROM `Property`", view), unsigned(ERROR_INVALID_HANDLE));
}

// open() accepts a Windows path and finds the file where the machine maps drive C:, under its
// "drive" folder.
void TestMsiDatabase::windowsPathOpens()
{
    TestMachine machine;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    machine.filePath(QStringLiteral("drive/ProgramData/Packages/sample.msi"))));
    CMSIDBHandler handler;
    QCOMPARE(handler.open(L"C:\\ProgramData\\Packages\\sample.msi", true), 0u);
    std::wstring value;
    QCOMPARE(handler.getPropertyString(L"UpgradeCode", value), 0u);
    // The UpgradeCode stored in the fixture.
    QCOMPARE(value, std::wstring(L"{0B7D3E51-2A96-4C48-9F1E-7A3C5D2B8E40}"));
}

// Both calls produce the five characters "hello": once as the string read directly, once as the
// template "he[1]o" with "ll" in field 1. Capacity counts characters with the NUL, so 5 is one
// short and 6 fits. A buffer that is too small is left entirely as it was, seven '#'.
void TestMsiDatabase::bufferRules_data()
{
    QTest::addColumn<bool>("format");
    QTest::addColumn<int>("capacity"); // -1: no buffer
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("buffer");

    for (const bool format : {false, true}) {
        const char *call = format ? "MsiFormatRecordW" : "MsiRecordGetStringW";
        // No buffer at all is a plain size query and succeeds.
        QTest::addRow("%s size query", call) << format << -1 << 0 << "";
        QTest::addRow("%s empty buffer", call) << format << 0 << int(ERROR_MORE_DATA) << "#######";
        QTest::addRow("%s too small", call) << format << 3 << int(ERROR_MORE_DATA) << "#######";
        QTest::addRow("%s no room for NUL", call) << format << 5 << int(ERROR_MORE_DATA) << "#######";
        QTest::addRow("%s fits", call) << format << 6 << 0 << "hello";
    }
}

void TestMsiDatabase::bufferRules()
{
    QFETCH(bool, format);
    QFETCH(int, capacity);
    QFETCH(int, result);
    QFETCH(QString, buffer);

    const MsiHandle record(MsiCreateRecord(1));
    if (format) {
        QCOMPARE(MsiRecordSetStringW(record.get(), 0, u"he[1]o"), UINT(ERROR_SUCCESS));
        QCOMPARE(MsiRecordSetStringW(record.get(), 1, u"ll"), UINT(ERROR_SUCCESS));
    } else {
        QCOMPARE(MsiRecordSetStringW(record.get(), 1, u"hello"), UINT(ERROR_SUCCESS));
    }

    // Seven '#' plus the string's own terminating NUL, so fromUtf16(c_str()) reads up to the NUL
    // the call writes, or all seven '#' when nothing was written.
    std::u16string text(7, u'#');
    // A negative capacity means a null buffer with size 0.
    DWORD size = capacity < 0 ? 0 : DWORD(capacity);
    LPWSTR target = capacity < 0 ? nullptr : text.data();
    const UINT got = format ? MsiFormatRecordW(0, record.get(), target, &size)
                            : MsiRecordGetStringW(record.get(), 1, target, &size);
    QCOMPARE(int(got), result);
    // The count never includes the NUL, whether the text fitted or not.
    QCOMPARE(size, DWORD(5));
    if (capacity >= 0)
        QCOMPARE(QString::fromUtf16(text.c_str()), buffer);
}

// Conversions between field kinds: an integer reads back as decimal text, the text "17" reads as
// 17, and text that is no number reads as MSI_NULL_INTEGER. An empty string or MSI_NULL_INTEGER
// leaves the field null.
void TestMsiDatabase::recordConversions()
{
    const MsiHandle record(MsiCreateRecord(4));
    QCOMPARE(MsiRecordGetFieldCount(record.get()), 4u);
    QCOMPARE(MsiRecordSetInteger(record.get(), 1, 42), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiRecordSetStringW(record.get(), 2, u"17"), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiRecordSetStringW(record.get(), 3, u"abc"), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiRecordSetStringW(record.get(), 4, u""), UINT(ERROR_SUCCESS));

    QCOMPARE(recordText(record.get(), 1), QStringLiteral("42"));
    QCOMPARE(MsiRecordGetInteger(record.get(), 2), 17);
    QCOMPARE(MsiRecordGetInteger(record.get(), 3), MSI_NULL_INTEGER);
    QVERIFY(MsiRecordIsNull(record.get(), 4));
    QVERIFY(!MsiRecordIsNull(record.get(), 3));
    QCOMPARE(MsiRecordGetInteger(record.get(), 4), MSI_NULL_INTEGER);
    QCOMPARE(MsiRecordSetInteger(record.get(), 1, MSI_NULL_INTEGER), UINT(ERROR_SUCCESS));
    QVERIFY(MsiRecordIsNull(record.get(), 1));

    // Beyond the count: null and empty to read, refused to write.
    QVERIFY(MsiRecordIsNull(record.get(), 5));
    QCOMPARE(recordText(record.get(), 5), QString());
    QCOMPARE(MsiRecordSetInteger(record.get(), 5, 1), UINT(ERROR_INVALID_PARAMETER));
    QCOMPARE(MsiRecordSetStringW(record.get(), 5, u"x"), UINT(ERROR_INVALID_PARAMETER));

    // Bad handles.
    QCOMPARE(MsiCreateRecord(65536), MSIHANDLE(0));
    // A record of 65536 fields is refused with handle 0. 0xBAD is a handle value never issued, and
    // calls on it report a count of UINT(-1), MSI_NULL_INTEGER or ERROR_INVALID_HANDLE.
    QCOMPARE(MsiRecordGetFieldCount(0xBAD), UINT(-1));
    QCOMPARE(MsiRecordGetInteger(0xBAD, 1), MSI_NULL_INTEGER);
    DWORD size = 0;
    QCOMPARE(MsiRecordGetStringW(0xBAD, 1, nullptr, &size), UINT(ERROR_INVALID_HANDLE));
    // Closing handle 0 succeeds, while a second close of the same handle fails.
    QCOMPARE(MsiCloseHandle(0), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiCloseHandle(0xBAD), UINT(ERROR_INVALID_HANDLE));
    const MSIHANDLE closed = MsiCreateRecord(1);
    QCOMPARE(MsiCloseHandle(closed), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiCloseHandle(closed), UINT(ERROR_INVALID_HANDLE));
}

// Reads the Binary table's one stream both through the raw calls and through the handler,
// comparing both with the fixture's source file.
void TestMsiDatabase::readStream()
{
    QFile blobFile(QStringLiteral(CORRIMAND_FIXTURE_SOURCE_DIR "/files/sample-blob.bin"));
    QVERIFY(blobFile.open(QIODevice::ReadOnly));
    const QByteArray blob = blobFile.readAll();
    QCOMPARE(blob.size(), 8);

    MsiHandle database;
    QCOMPARE(MsiOpenDatabaseW(utf16(fixture(QStringLiteral("sample.msi"))).c_str(), MSIDBOPEN_READONLY, database.put()),
             UINT(ERROR_SUCCESS));
    MsiHandle view;
    QCOMPARE(MsiDatabaseOpenViewW(database.get(), u"SELECT `Name`, `Data` FROM `Binary`", view.put()), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiViewExecute(view.get(), 0), UINT(ERROR_SUCCESS));
    MsiHandle row;
    QCOMPARE(MsiViewFetch(view.get(), row.put()), UINT(ERROR_SUCCESS));
    QCOMPARE(recordText(row.get(), 1), QStringLiteral("SampleBlob"));

    DWORD size = 0;
    // A null buffer gives the stream's full size.
    QCOMPARE(MsiRecordReadStream(row.get(), 2, nullptr, &size), UINT(ERROR_SUCCESS));
    QCOMPARE(size, DWORD(8));
    // In pieces, each read going on where the last one ended.
    QByteArray read;
    // With 3-byte pieces the 8 bytes come as 3, 3 and 2, and a read at the end succeeds with count
    // 0.
    for (const DWORD expected : {3u, 3u, 2u, 0u}) {
        char piece[3];
        DWORD count = sizeof piece;
        QCOMPARE(MsiRecordReadStream(row.get(), 2, piece, &count), UINT(ERROR_SUCCESS));
        QCOMPARE(count, expected);
        read.append(piece, int(count));
    }
    QCOMPARE(read, blob);
    // A stream call on the string field, or a string call on the stream field, is refused with
    // ERROR_INVALID_DATATYPE.
    QCOMPARE(MsiRecordReadStream(row.get(), 1, nullptr, &size), UINT(ERROR_INVALID_DATATYPE));
    QCOMPARE(MsiRecordGetStringW(row.get(), 2, nullptr, &size), UINT(ERROR_INVALID_DATATYPE));
    QCOMPARE(MsiViewFetch(view.get(), row.put()), UINT(ERROR_NO_MORE_ITEMS));

    // Reuses the open database handle, which stays the test's to close.
    CMSIDBHandler handler(database.get());
    MSIView result(L"SELECT `Name`, `Data` FROM `Binary`");
    QCOMPARE(handler.runSQL(result.statement(), result), 0u);
    QCOMPARE(result.columns().at(1).type(), ColumnDef::Binary);
    QCOMPARE(result.records().size(), size_t(1));
    const ColumnData data = result.records().begin()->getColumn(1);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(data.binaryValue().data()), int(data.binaryValue().size())), blob);
    // toString has no text form for binary data and gives "?".
    QCOMPARE(data.toString(), std::wstring(L"?"));
}

// Formatting rules, row by row. [n] becomes field n, or nothing past the field count. An empty
// template lists every field as "n: value ". [\x] yields x itself and [~] yields a NUL. A property
// reference stays as written with no install session, and an unclosed bracket stays literal.
void TestMsiDatabase::formatRecord_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fields") << "Action [1]: [2]." << QStringList{"12:00:00", "InstallFiles"}
                            << "Action 12:00:00: InstallFiles.";
    QTest::newRow("no template") << "" << QStringList{"1615", "", "x"} << "1: 1615 2:  3: x ";
    QTest::newRow("escaped brackets") << "[\\[]1[\\]]" << QStringList{"a"} << "[1]";
    QTest::newRow("NUL") << "a[~]b" << QStringList{} << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("property stays") << "[PROPERTY] [3]" << QStringList{"a"} << "[PROPERTY] ";
    QTest::newRow("unclosed") << "open [1" << QStringList{"a"} << "open [1";
}

void TestMsiDatabase::formatRecord()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, fields);
    QFETCH(QString, expected);

    // Field 0 holds the template, fields 1 onward the values.
    const MsiHandle record(MsiCreateRecord(UINT(fields.size())));
    QCOMPARE(MsiRecordSetStringW(record.get(), 0, utf16(pattern).c_str()), UINT(ERROR_SUCCESS));
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(MsiRecordSetStringW(record.get(), UINT(i + 1), utf16(fields.at(i)).c_str()), UINT(ERROR_SUCCESS));
    QCOMPARE(formatted(record.get()), expected);

    DWORD size = 0;
    // Any nonzero install handle that is no session is refused.
    QCOMPARE(MsiFormatRecordW(0x1234, record.get(), nullptr, &size), UINT(ERROR_INVALID_HANDLE));
}

// An error record is made only by a failing call, handed out once, and dropped by a later success.
void TestMsiDatabase::lastErrorRecord()
{
    MsiHandle database;
    QCOMPARE(MsiOpenDatabaseW(utf16(fixture(QStringLiteral("sample.msi"))).c_str(), MSIDBOPEN_READONLY, database.put()),
             UINT(ERROR_SUCCESS));
    // A successful open leaves no error record.
    QCOMPARE(MsiGetLastErrorRecord(), MSIHANDLE(0));

    MsiHandle view;
    QCOMPARE(MsiDatabaseOpenViewW(database.get(), u"SELECT * FROM `NoSuchTable`", view.put()),
             UINT(ERROR_BAD_QUERY_SYNTAX));
    // A failed open leaves the view handle at 0.
    QCOMPARE(view.get(), MSIHANDLE(0));
    {
        const MsiHandle error(MsiGetLastErrorRecord());
        QVERIFY(error);
        QCOMPARE(MsiRecordGetInteger(error.get(), 1), int(ERROR_BAD_QUERY_SYNTAX));
        // The formatted text lists the record's fields; field 2 is the statement that failed.
        QVERIFY2(formatted(error.get()).startsWith(QStringLiteral("1: 1615 2: SELECT * FROM `NoSuchTable` 3: ")),
                 qPrintable(formatted(error.get())));
    }
    // Taken once.
    QCOMPARE(MsiGetLastErrorRecord(), MSIHANDLE(0));

    // A later success clears it.
    QCOMPARE(MsiDatabaseOpenViewW(database.get(), u"SELECT * FROM", view.put()), UINT(ERROR_BAD_QUERY_SYNTAX));
    QCOMPARE(MsiDatabaseOpenViewW(database.get(), u"SELECT * FROM `Property`", view.put()), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiGetLastErrorRecord(), MSIHANDLE(0));
}

// A DELETE view has no columns and no rows. The database opens in transaction mode on a copy, so
// the fixture stays untouched.
void TestMsiDatabase::statementsWithoutRows()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.msi"));
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), copy));
    MsiHandle database;
    QCOMPARE(MsiOpenDatabaseW(utf16(copy).c_str(), MSIDBOPEN_TRANSACT, database.put()), UINT(ERROR_SUCCESS));

    MsiHandle view;
    QCOMPARE(MsiDatabaseOpenViewW(database.get(), u"DELETE FROM `Property` WHERE `Property`='SAMPLEPROP'", view.put()),
             UINT(ERROR_SUCCESS));
    MsiHandle row;
    QCOMPARE(MsiViewFetch(view.get(), row.put()), UINT(ERROR_FUNCTION_FAILED)); // not run yet
    QCOMPARE(MsiViewExecute(view.get(), 0), UINT(ERROR_SUCCESS));
    MsiHandle columns;
    QCOMPARE(MsiViewGetColumnInfo(view.get(), MSICOLINFO_NAMES, columns.put()), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiRecordGetFieldCount(columns.get()), 0u);
    // After the DELETE ran, fetching simply finds no rows.
    QCOMPARE(MsiViewFetch(view.get(), row.put()), UINT(ERROR_NO_MORE_ITEMS));
    QCOMPARE(MsiViewClose(view.get()), UINT(ERROR_SUCCESS));

    // Through the object: no columns, no rows, success.
    CMSIDBHandler handler(database.get());
    MSIView result;
    // The handler shares the test's handle, so the deletion made through the raw view is visible
    // to it too.
    QCOMPARE(handler.runSQL(L"DELETE FROM `Property` WHERE `Property`='SAMPLENUMBER'", result), 0u);
    QVERIFY(result.columns().empty());
    QVERIFY(result.records().empty());
    QVERIFY(!propertyNames(handler).contains(QStringLiteral("SAMPLENUMBER")));
    QVERIFY(!propertyNames(handler).contains(QStringLiteral("SAMPLEPROP")));
    // A statement that does not parse fails with ERROR_BAD_QUERY_SYNTAX.
    QCOMPARE(handler.runSQL(L"SELEKT nonsense", result), unsigned(ERROR_BAD_QUERY_SYNTAX));
}

// A view keeps working after its database handle is closed. The handle itself is invalid from then
// on, as the failing commit shows.
void TestMsiDatabase::viewOutlivesDatabaseHandle()
{
    // A raw handle, so the test can close it at a chosen point.
    MSIHANDLE database = 0;
    QCOMPARE(MsiOpenDatabaseW(utf16(fixture(QStringLiteral("sample.msi"))).c_str(), MSIDBOPEN_READONLY, &database),
             UINT(ERROR_SUCCESS));
    MsiHandle view;
    QCOMPARE(MsiDatabaseOpenViewW(database, u"SELECT `Value` FROM `Property` WHERE `Property`=?", view.put()),
             UINT(ERROR_SUCCESS));
    QCOMPARE(MsiCloseHandle(database), UINT(ERROR_SUCCESS));
    QCOMPARE(MsiDatabaseCommit(database), UINT(ERROR_INVALID_HANDLE));

    // Fills the query's ? marker from field 1.
    const MsiHandle parameters(MsiCreateRecord(1));
    MsiRecordSetStringW(parameters.get(), 1, u"ProductLanguage");
    QCOMPARE(MsiViewExecute(view.get(), parameters.get()), UINT(ERROR_SUCCESS));
    MsiHandle row;
    QCOMPARE(MsiViewFetch(view.get(), row.put()), UINT(ERROR_SUCCESS));
    // The value text "1033" reads as an integer.
    QCOMPARE(MsiRecordGetInteger(row.get(), 1), 1033);
}

// The type text's letter picks the kind: s, l and g are strings, i and j integers, v binary and o
// object. Its case sets nullability, upper case being nullable, and the digits give the size. An
// unknown letter or empty text yields Unknown, size 0, not nullable.
void TestMsiDatabase::columnDefinitions_data()
{
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("nullable");

    QTest::newRow("s72") << "s72" << int(ColumnDef::String) << 72 << false;
    QTest::newRow("L255") << "L255" << int(ColumnDef::String) << 255 << true;
    QTest::newRow("g0") << "g0" << int(ColumnDef::String) << 0 << false;
    QTest::newRow("i2") << "i2" << int(ColumnDef::Integer) << 2 << false;
    QTest::newRow("J4") << "J4" << int(ColumnDef::Integer) << 4 << true;
    QTest::newRow("V0") << "V0" << int(ColumnDef::Binary) << 0 << true;
    QTest::newRow("o0") << "o0" << int(ColumnDef::Object) << 0 << false;
    QTest::newRow("unknown letter") << "x5" << int(ColumnDef::Unknown) << 0 << false;
    QTest::newRow("empty") << "" << int(ColumnDef::Unknown) << 0 << false;
}

void TestMsiDatabase::columnDefinitions()
{
    QFETCH(QString, typeText);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(bool, nullable);

    // The column name plays no part in decoding the type.
    const ColumnDef definition(L"Column", wide(typeText));
    QCOMPARE(int(definition.type()), type);
    QCOMPARE(definition.size(), size);
    QCOMPARE(definition.isNullable(), nullable);
}

// The buffer collects text until a flush and hands each non-empty chunk to output() with the
// prefix in front. std::endl writes the newline and flushes, so the first line keeps its "\n".
void TestMsiDatabase::traceBufferFlushesLines()
{
    CapturingBuffer buffer(L"[db] ");
    std::wostream stream(&buffer);
    stream << L"Executing: " << 42;
    // Nothing leaves before the first flush.
    QVERIFY(buffer.lines.empty());
    stream << std::endl;
    stream.flush(); // nothing buffered: nothing goes out
    stream << L"second" << std::flush;
    QCOMPARE(buffer.lines.size(), size_t(2));
    QCOMPARE(buffer.lines[0], std::wstring(L"[db] Executing: 42\n"));
    QCOMPARE(buffer.lines[1], std::wstring(L"[db] second"));
}

// Checks that the handler leaves COM on the calling thread as it found it.
void TestMsiDatabase::comLeftBalanced()
{
    // A thread in the multithreaded apartment keeps it after a handler came and went.
    QCOMPARE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
        CMSIDBHandler handler;
        QCOMPARE(handler.open(wide(fixture(QStringLiteral("sample.msi"))), true), 0u);
    }
    // S_FALSE means the thread is still in the multithreaded apartment the test entered, so the
    // handler did not undo the test's own initialization. The two CoUninitialize calls balance the
    // two successful CoInitializeEx calls.
    QCOMPARE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();

    // A thread outside COM is back outside afterwards.
    {
        // Constructed and destroyed without open().
        CMSIDBHandler handler;
    }
    // S_OK shows the thread had left COM again.
    QCOMPARE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

// Opening a file that is no database makes libmsi complain. With the "corrimand.glib.debug"
// category enabled, that complaint must come through the Qt message handler.
void TestMsiDatabase::libmsiMessagesGoToQtLog()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.msi"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    QLoggingCategory::setFilterRules(QStringLiteral("corrimand.glib.debug=true"));
    capturedMessages.clear();
    // The capturing handler is installed only around the open, and the previous handler and filter
    // rules are restored at once, so later tests log as before.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    MsiHandle database;
    const UINT result = MsiOpenDatabaseW(utf16(path).c_str(), MSIDBOPEN_READONLY, database.put());
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(result, UINT(ERROR_OPEN_FAILED));
    QVERIFY2(!capturedMessages.isEmpty(), "libmsi's complaint did not reach the Qt log");
    QVERIFY2(capturedMessages.join(QLatin1Char('\n')).contains(QStringLiteral("libmsi")),
             qPrintable(capturedMessages.join(QLatin1Char('\n'))));
}

// Lists the defined dynamic symbols of the built program, demangled, and requires the named
// CMSIDBHandler members among them.
void TestMsiDatabase::exportedFromProgram()
{
    const QString program = ProgramProcess::builtProgram(QStringLiteral("Corrimand"));
    QVERIFY2(QFile::exists(program), qPrintable(program));
    QProcess nm;
    // Needs nm on the path; the wait allows up to 60 s.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("-C"), QStringLiteral("--defined-only"), program});
    QVERIFY(nm.waitForFinished(60000));
    QCOMPARE(nm.exitCode(), 0);
    const QString symbols = QString::fromUtf8(nm.readAllStandardOutput());
    // The open entry is only the start of its demangled signature, so it matches by prefix.
    for (const char *member : {"CMSIDBHandler::CMSIDBHandler(unsigned int)", "CMSIDBHandler::~CMSIDBHandler()",
                               "CMSIDBHandler::close()", "CMSIDBHandler::open(std::__cxx11::basic_string<wchar_t"}) {
        QVERIFY2(symbols.contains(QLatin1String(member)), member);
    }
}

QTEST_GUILESS_MAIN(TestMsiDatabase)
#include "tst_msidatabase.moc"
