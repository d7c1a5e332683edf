// The product record's file in installer/products: written item by item, it must be byte
// for byte what QJsonDocument writes for the same object, since stored records and their
// readers know that form.
#include "platform/msiengine/msijsonwriter.h"
#include "platform/msiengine/msiproductrecord.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <climits>

using Platform::MsiProductRecord;
using Platform::MsiRegistryItem;

// Registering the record as a metatype lets QTest::addColumn and QFETCH carry whole records as row
// data.
Q_DECLARE_METATYPE(MsiProductRecord)

namespace {

// Keeps the list's order, with one toJson() object per registry item; an empty list yields an
// empty array.
QJsonArray itemArray(const QList<MsiRegistryItem> &items)
{
    QJsonArray array;
    for (const MsiRegistryItem &item : items)
        array.append(item.toJson());
    return array;
}

// The record as the JSON object its file holds: the form fromJson() reads.
QJsonObject storedForm(const MsiProductRecord &record)
{
    QJsonArray patches;
    for (const Platform::MsiPatchRecord &patch : record.patches) {
        patches.append(QJsonObject{{QStringLiteral("patchCode"), patch.patchCode},
                                   {QStringLiteral("package"), patch.package},
                                   {QStringLiteral("appliedOn"), patch.appliedOn}});
    }
    // Nested under "laid": the three path lists become arrays of strings, and the value and key
    // lists become arrays of item objects.
    const QJsonObject laid{{QStringLiteral("files"), QJsonArray::fromStringList(record.laid.files)},
                           {QStringLiteral("shortcuts"), QJsonArray::fromStringList(record.laid.shortcuts)},
                           {QStringLiteral("folders"), QJsonArray::fromStringList(record.laid.folders)},
                           {QStringLiteral("values"), itemArray(record.laid.values)},
                           {QStringLiteral("keys"), itemArray(record.laid.keys)}};
    // QJsonObject keeps its keys sorted, so the expected text lists "installDate",
    // "installLocation", … "version" in alphabetical order and not in the order given here; the
    // writer must emit that same order.
    return QJsonObject{{QStringLiteral("productCode"), record.productCode},
                       {QStringLiteral("upgradeCode"), record.upgradeCode},
                       {QStringLiteral("version"), record.version},
                       {QStringLiteral("name"), record.name},
                       {QStringLiteral("publisher"), record.publisher},
                       {QStringLiteral("language"), record.language},
                       {QStringLiteral("installLocation"), record.installLocation},
                       {QStringLiteral("installSource"), record.installSource},
                       {QStringLiteral("packageName"), record.packageName},
                       {QStringLiteral("installDate"), record.installDate},
                       {QStringLiteral("state"), record.state},
                       {QStringLiteral("patches"), patches},
                       {QStringLiteral("laid"), laid}};
}

// Fills every text field and the language, but leaves state, patches and laid items at their
// defaults for each case to add.
MsiProductRecord plainRecord()
{
    MsiProductRecord record;
    record.productCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000100}");
    record.upgradeCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-00000000AA01}");
    record.version = QStringLiteral("1.0.0");
    record.name = QStringLiteral("Engine App");
    record.publisher = QStringLiteral("Engine Maker");
    record.language = 1033;
    record.installLocation = QStringLiteral("C:\\Program Files (x86)\\Engine Maker\\Engine App\\");
    record.installSource = QStringLiteral("C:\\Packages\\");
    record.packageName = QStringLiteral("engine-app-1.0.msi");
    record.installDate = QStringLiteral("20261214");
    return record;
}

// Units 1 to 0x1F plus DEL (0x7F), 32 characters in all; NUL is tried separately in the "control
// characters" row.
QString everyControlCharacter()
{
    QString text;
    for (ushort unit = 1; unit < 0x20; ++unit)
        text += QChar(unit);
    return text + QChar(0x7F);
}

} // namespace

class TestMsiProductRecord : public QObject
{
    Q_OBJECT

private slots:
    void fileIsWhatQtWrites_data();
    void fileIsWhatQtWrites();
    void refusedWriteIsReported();
};

void TestMsiProductRecord::fileIsWhatQtWrites_data()
{
    QTest::addColumn<MsiProductRecord>("record");

    // Only productCode is set, so every other text is empty and every list is empty, and empty
    // strings and arrays must come out as Qt writes them.
    MsiProductRecord empty;
    empty.productCode = QStringLiteral("{E0A1B2C3-0000-4000-8000-000000000100}");
    QTest::newRow("nothing laid, no patches, empty texts") << empty;

    MsiProductRecord laid = plainRecord();
    laid.laid.files = QStringList{laid.installLocation + QStringLiteral("app.exe"),
                                  laid.installLocation + QStringLiteral("Data\\lesson 1.txt")};
    laid.laid.shortcuts = QStringList{QStringLiteral("C:\\ProgramData\\Start Menu\\Engine App.lnk")};
    laid.laid.folders = QStringList{laid.installLocation, laid.installLocation + QStringLiteral("Data\\")};
    laid.laid.values = QList<MsiRegistryItem>{{QStringLiteral("HKLM"), false, QStringLiteral("Software\\Engine Maker"), QString()},
                                              {QStringLiteral("HKCU"), true, QStringLiteral("Software\\Engine Maker\\App"), QStringLiteral("Path")}};
    laid.laid.keys = QList<MsiRegistryItem>{{QStringLiteral("HKLM"), true, QStringLiteral("Software\\Engine Maker"), QString()}};
    QTest::newRow("laid items of every kind") << laid;

    MsiProductRecord patched = laid;
    patched.patches = QList<Platform::MsiPatchRecord>{
        {QStringLiteral("{E0A1B2C3-0000-4000-8000-0000000000F1}"), QStringLiteral("C:\\Packages\\fix 1.msp"), QStringLiteral("20261201")},
        {QStringLiteral("{E0A1B2C3-0000-4000-8000-0000000000F2}"), QStringLiteral("\\\\server\\share\\fix \"2\".msp"), QString()}};
    QTest::newRow("patches") << patched;

    MsiProductRecord quoted = plainRecord();
    quoted.name = QStringLiteral("Say \"hello\" \\ to C:\\Path\\ \"\"");
    // These are a lone backslash, a lone quote, and a run that mixes the two, so each character
    // must be escaped on its own.
    quoted.laid.files = QStringList{QStringLiteral("\\"), QStringLiteral("\""), QStringLiteral("\\\"\\\\\"")};
    quoted.laid.values = QList<MsiRegistryItem>{{QStringLiteral("HKLM"), false, QStringLiteral("A\\\"B\""), QStringLiteral("\\")}};
    QTest::newRow("quotes and backslashes") << quoted;

    MsiProductRecord control = plainRecord();
    control.publisher = everyControlCharacter();
    // QString(QChar(0)) keeps the NUL as a real unit at the start of the string.
    control.laid.files = QStringList{QStringLiteral("tab\there\nline\rreturn\bback\fform"), QString(QChar(0)) + QStringLiteral("nul")};
    control.laid.keys = QList<MsiRegistryItem>{{QStringLiteral("HKCU"), true, everyControlCharacter(), QString(QChar(0x1F))}};
    QTest::newRow("control characters") << control;

    MsiProductRecord foreign = plainRecord();
    foreign.name = QStringLiteral("Zürich Æble ñ 日本語 € ẞ K Ω Å");
    foreign.publisher = QStringLiteral("line") + QChar(0x2028) + QStringLiteral("paragraph") + QChar(0x2029) + QStringLiteral("end");
    // The BOM, the noncharacters FFFE and FFFF, and the edges of UTF-8 lengths: 0x80 and 0x7FF are
    // the first and last two-byte code points, 0x800 is the first three-byte one, and 0xE000 is
    // the first after the surrogate range.
    foreign.installLocation = QString(QChar(0xFEFF)) + QStringLiteral("C:\\") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0x80)
                              + QChar(0x7FF) + QChar(0x800) + QChar(0xE000);
    // fromUcs4 turns each code point above 0xFFFF into a surrogate pair; U+10FFFF is the highest
    // code point.
    foreign.laid.files = QStringList{QString::fromUcs4(U"C:\\\U0001F600\U00010400\U0010FFFF.txt")};
    QTest::newRow("non-ASCII, separators, pairs") << foreign;

    MsiProductRecord lone = plainRecord();
    lone.name = QString(QChar(0xD800)) + QStringLiteral("high alone");
    lone.publisher = QStringLiteral("low alone") + QChar(0xDC00);
    lone.installLocation = QStringLiteral("ends high") + QChar(0xDBFF);
    // A low unit before a high one, then two highs followed by a low, so that only the second high
    // has its pair.
    lone.laid.files = QStringList{QString(QChar(0xDC00)) + QChar(0xD800), QString(QChar(0xD800)) + QChar(0xD800) + QChar(0xDC00)};
    QTest::newRow("surrogates without their pair") << lone;

    // Both int fields take each edge value, including INT_MIN, whose text carries a minus sign and
    // ten digits.
    for (const auto &[number, name] : {std::pair<int, const char *>{0, "zero"}, {-1, "minus one"}, {1000000, "a million"},
                                       {INT_MAX, "largest"}, {INT_MIN, "smallest"}}) {
        MsiProductRecord numbers = plainRecord();
        numbers.language = number;
        numbers.state = number;
        // The row name is built from the text so that every row of the loop has a distinct tag.
        QTest::newRow(qPrintable(QStringLiteral("numbers: %1").arg(QLatin1String(name)))) << numbers;
    }

    // More than a piece of the writer: the text goes to the device in several writes.
    MsiProductRecord large = plainRecord();
    for (int i = 0; i < 3000; ++i) {
        large.laid.files.append(QStringLiteral("C:\\Lessons\\\"%1\"\\ü %1\t.txt").arg(i));
        // i % 2 == 0 makes the flag alternate, true for even i.
        large.laid.values.append({QStringLiteral("HKLM"), i % 2 == 0, QStringLiteral("Software\\K"), QStringLiteral("value %1").arg(i)});
    }
    QTest::newRow("many items") << large;
}

void TestMsiProductRecord::fileIsWhatQtWrites()
{
    QFETCH(MsiProductRecord, record);

    // A QBuffer made without a byte array holds its own, and data() returns what was written to
    // it.
    QBuffer file;
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(record.writeJson(&file));
    // The default toJson() format is the indented one, so the writer has to match its indentation
    // and line breaks as well as its escapes.
    const QByteArray expected = QJsonDocument(storedForm(record)).toJson();
    QCOMPARE(file.data(), expected);

    // And it reads back as the same record.
    QJsonParseError error{};
    const QJsonDocument read = QJsonDocument::fromJson(file.data(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // fromJson gives an empty optional when it rejects the object, and the check below fails in
    // that case.
    const std::optional<MsiProductRecord> again = MsiProductRecord::fromJson(read.object());
    QVERIFY(again.has_value());
    // The two are compared in stored form, so every field the file holds must survive the round
    // trip.
    QCOMPARE(storedForm(*again), storedForm(record));
}

// A device that takes no more (a full disk) is reported, not taken for a written record.
void TestMsiProductRecord::refusedWriteIsReported()
{
    MsiProductRecord record = plainRecord();
    // 2000 paths make the text larger than 64 KiB, as the check at the end of this test confirms
    // on a device that accepts writes.
    for (int i = 0; i < 2000; ++i)
        record.laid.files.append(QStringLiteral("C:\\Lessons\\lesson %1.txt").arg(i));
    QBuffer full;
    // Read-only: every write is refused.
    QVERIFY(full.open(QIODevice::ReadOnly));
    // writeJson must return false when the device refuses the text.
    QVERIFY(!record.writeJson(&full));

    QByteArray text;
    // This buffer writes into text, so its size can be checked after the write.
    QBuffer small(&text);
    QVERIFY(small.open(QIODevice::WriteOnly));
    QVERIFY(record.writeJson(&small));
    QVERIFY(text.size() > 64 * 1024);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMsiProductRecord)
#include "tst_msiproductrecord.moc"
