// The admin file and the properties saved before a restart: how they fill the
// property map, what they log, and when the saved ones go away.
#include "app/adminfile.h"
#include "app/savedrestartproperties.h"
#include "common/boundedxml.h"
#include "common/preferences.h"
#include "platform/registrysettings.h"
#include "tests/support/logcapture.h"
#include "tests/support/testmachine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPair>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using PropertyMap = QMap<QString, QString>;
using StoredListChange = std::function<void(QStringList &)>;
// Registers the callback type with the meta-type system so a std::function can be a data column;
// damagedProtectedValueIsLeftOut_data uses it to carry a change to the stored list into each row.
Q_DECLARE_METATYPE(StoredListChange)

namespace {

// Builds a map from names and values that alternate in one list. A name without a value at the end
// is dropped, and a later duplicate name overwrites an earlier one: {"A","1","A","2","B"} gives
// {A: "2"}.
PropertyMap mapOf(const QStringList &namesAndValues)
{
    PropertyMap map;
    for (int i = 0; i + 1 < namesAndValues.size(); i += 2)
        map.insert(namesAndValues.at(i), namesAndValues.at(i + 1));
    return map;
}

// Wraps the given property elements in the root element and its properties container, after an XML
// declaration that ends with the first newline of the document.
QByteArray adminDocument(const QByteArray &properties)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Selvadra><Properties>" + properties
        + "</Properties></Selvadra>\n";
}

// The element that marks a file as published. The loader matches it by its name attribute alone:
// the data rows show it working after the properties and with another tag. It never ends up in the
// map.
const QByteArray publishedMarker = "<Property name=\"$AI_SELVADRA_PUBLISHED\">1</Property>";
// The reason added to the critical "Invalid Admin File" line when the file is unpublished,
// unreadable or not XML.
const QString notPublished = QStringLiteral("Ensure that 'Publish' is used in Selvadra");
// The reason logged when a published file adds no name that the map lacked before.
const QString noNewProperty = QStringLiteral("Could not retrieve any Admin properties");

// A published file whose property DEEP holds elements down to the given depth of the whole
// document (the root, the container and the property take the first three levels), followed
// by the property B.
QByteArray nestedAdminDocument(int depth, const QByteArray &beforeNesting = QByteArray())
{
    // The root, the container and the property hold levels 1 to 3, so depth 10 gives 7 nested n
    // elements at levels 4 to 10, with the text x inside the deepest.
    const int inside = depth - 3;
    // The optional text before the nesting lets a row put an error ahead of the deep elements. B
    // follows the nesting so a row can show whether anything after it was read.
    return adminDocument(publishedMarker + "<Property name=\"DEEP\">" + beforeNesting
                         + QByteArray("<n>").repeated(inside) + "x" + QByteArray("</n>").repeated(inside)
                         + "</Property><Property name=\"B\">2</Property>");
}

// A published file with a document type whose content model nests groups to the given depth.
QByteArray groupedAdminDocument(int depth)
{
    // Each group adds one level of parentheses around the content model: depth 3 gives
    // "(((Properties)))". The document body stays small, so only the document type's nesting can
    // trip the limit.
    return "<!DOCTYPE Selvadra [<!ELEMENT Selvadra " + QByteArray("(").repeated(depth) + "Properties"
        + QByteArray(")").repeated(depth) + ">]>\n<Selvadra><Properties>" + publishedMarker
        + "<Property name=\"B\">2</Property></Properties></Selvadra>\n";
}

// A published file whose property C carries the given number of attributes, its name among
// them, and whose document type declares the given number more for it.
QByteArray attributedAdminDocument(int attributes, int declared = 0)
{
    // Counting starts at 1 because the name attribute is the first one. A count of 3 gives name,
    // a1 and a2.
    QByteArray others;
    for (int i = 1; i < attributes; ++i)
        others += " a" + QByteArray::number(i) + "=\"v\"";
    QByteArray declarations;
    // Each declaration adds one optional attribute of character data to the Property element in
    // the document type.
    for (int i = 0; i < declared; ++i)
        declarations += " d" + QByteArray::number(i) + " CDATA #IMPLIED";
    // The document type is added only when declarations are asked for, so rows without
    // declarations test the element's attribute count alone.
    const QByteArray type = declared > 0 ? "<!DOCTYPE Selvadra [<!ATTLIST Property" + declarations + ">]>\n" : QByteArray();
    QByteArray document = adminDocument(publishedMarker + "<Property name=\"C\"" + others + ">3</Property>");
    // The document type goes right after the XML declaration's newline, because a document type
    // declaration must come before the root element.
    return document.insert(document.indexOf('\n') + 1, type);
}

// A published file padded with white space after its root to the given size.
QByteArray paddedAdminDocument(qint64 size)
{
    const QByteArray document = adminDocument(publishedMarker + "<Property name=\"B\">2</Property>");
    // The spaces make the document exactly the given size. Trailing white space after the root is
    // well-formed, so the size limit is the only thing that can fail.
    return document + QByteArray(int(size - document.size()), ' ');
}

// The saved list as it is stored, before any secret is opened.
Platform::RegistrySettings storedSettings()
{
    // Reads the registry key directly, not through SavedRestartProperties, so the tests see values
    // in their stored form, sealed secrets included.
    return Platform::RegistrySettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Quorvane"));
}
// The saved restart list lives under this key. savedPropertiesReadThenDeleted shows it becomes an
// InstallerTemp section with a RunOnceArguments value in the user's hive.
const QString storedListKey = QStringLiteral("InstallerTemp/RunOnceArguments");

} // namespace

// Tests for reading an admin file into the property map, and for saving, merging and removing the
// properties kept for the run after a restart.
class TestAdminFile : public QObject
{
    Q_OBJECT

private:
    // Every call writes the same file name and truncates it, so each data row replaces the
    // previous row's file. An empty path means the file could not be opened; callers check for it
    // with QVERIFY.
    QString writeAdminFile(const QByteArray &contents)
    {
        const QString path = m_dir.filePath(QStringLiteral("adminFile.xml"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(contents);
        return path;
    }

    // One temporary folder for the whole test object; it is removed when the object is destroyed.
    QTemporaryDir m_dir;

private slots:
    // before and after are flat name/value lists turned into maps by mapOf. An empty failure means
    // no critical line may be logged.
    void loadAdminFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("failure");

        // The file's properties are merged into an existing map: MSIFASTINSTALL from before stays,
        // and the map keeps its keys sorted.
        QTest::newRow("published")
            << adminDocument(publishedMarker
                             + "<Property name=\"INSTALLDIR\">C:/Program Files/Zelto</Property>"
                               "<Property name=\"REBOOT\">ReallySuppress</Property>")
            << QStringList{QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1")} << true
            << QStringList{QStringLiteral("INSTALLDIR"), QStringLiteral("C:/Program Files/Zelto"),
                           QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1"),
                           QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress")}
            << QString();
        // The marker may come after the properties and may be a self-closing element with any tag.
        // Properties are matched by their name attribute, whatever their tag.
        QTest::newRow("marker after the properties, names with any tag")
            << adminDocument("<A name=\"X\">1</A><B name=\"$AI_SELVADRA_PUBLISHED\"/>")
            << QStringList() << true << QStringList{QStringLiteral("X"), QStringLiteral("1")}
            << QString();
        // An unpublished file still adds its properties to the map, yet the call returns false.
        QTest::newRow("unpublished keeps its properties")
            << adminDocument("<Property name=\"INSTALLDIR\">C:/Zelto</Property>")
            << QStringList() << false
            << QStringList{QStringLiteral("INSTALLDIR"), QStringLiteral("C:/Zelto")}
            << notPublished;
        // A comment ahead of the container makes the file read as unpublished, and none of its
        // properties are taken.
        QTest::newRow("comment before the container")
            << QByteArray("<Selvadra><!-- made by hand --><Properties>" + publishedMarker
                          + "<Property name=\"A\">1</Property></Properties></Selvadra>")
            << QStringList() << false << QStringList() << notPublished;
        // Comments and stray text between the property elements are ignored without failing.
        QTest::newRow("comments and text between properties are skipped")
            << adminDocument(publishedMarker + "<!-- A --><Property name=\"A\">1</Property>text")
            << QStringList() << true << QStringList{QStringLiteral("A"), QStringLiteral("1")}
            << QString();
        // CDATA content is taken literally, markup characters and quotes included.
        QTest::newRow("CDATA value")
            << adminDocument(publishedMarker
                             + "<Property name=\"ARGS\"><![CDATA[a<b> & \"c\"]]></Property>")
            << QStringList() << true
            << QStringList{QStringLiteral("ARGS"), QStringLiteral("a<b> & \"c\"")} << QString();
        // The value comes only from text ahead of a child element: "y" after the Part element is
        // not taken, and the value is empty.
        QTest::newRow("child elements without leading text give an empty value")
            << adminDocument(publishedMarker + "<Property name=\"A\"><Part>x</Part>y</Property>")
            << QStringList() << true << QStringList{QStringLiteral("A"), QString()} << QString();
        // Two properties with the same name keep the value of the later one.
        QTest::newRow("later duplicate wins")
            << adminDocument(publishedMarker
                             + "<Property name=\"A\">first</Property><Property name=\"A\">second</Property>")
            << QStringList() << true << QStringList{QStringLiteral("A"), QStringLiteral("second")}
            << QString();
        // An element without a name attribute is skipped. A name starting with "$" that is not the
        // marker is not stored either.
        QTest::newRow("unnamed elements and other markers are no properties")
            << adminDocument(publishedMarker
                             + "<Property>x</Property><Property name=\"$OTHER\">y</Property>"
                               "<Property name=\"B\">2</Property>")
            << QStringList() << true << QStringList{QStringLiteral("B"), QStringLiteral("2")}
            << QString();
        // The file still overwrites A, but because A was already in the map it adds no new name,
        // so the call fails with noNewProperty.
        QTest::newRow("no new property overwrites but fails")
            << adminDocument(publishedMarker + "<Property name=\"A\">from file</Property>")
            << QStringList{QStringLiteral("A"), QStringLiteral("from command line")} << false
            << QStringList{QStringLiteral("A"), QStringLiteral("from file")} << noNewProperty;
        // A published file with only the marker adds nothing, which counts as a failure.
        QTest::newRow("published without properties")
            << adminDocument(publishedMarker) << QStringList() << false << QStringList()
            << noNewProperty;
        // Text that is not XML leaves the map exactly as it was before the call.
        QTest::newRow("not XML")
            << QByteArray("INSTALLDIR=C:/Zelto\n")
            << QStringList{QStringLiteral("A"), QStringLiteral("1")} << false
            << QStringList{QStringLiteral("A"), QStringLiteral("1")} << notPublished;
        // The document is parsed in full before anything is stored, so A=1, read before the syntax
        // error, never reaches the map.
        QTest::newRow("broken XML sets nothing it read before the error")
            << QByteArray("<Selvadra><Properties>" + publishedMarker
                          + "<Property name=\"A\">1</Property><Property name=")
            << QStringList() << false << QStringList() << notPublished;
        QTest::newRow("empty file") << QByteArray() << QStringList() << false << QStringList()
                                    << notPublished;
    }

    // The LogCapture must exist before the call to see its lines. A file that exists always gets
    // the "Loading configuration admin file" debug line, and a failure gives exactly one critical
    // line with the path and the reason.
    void loadAdminFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, before);
        QFETCH(bool, result);
        QFETCH(QStringList, after);
        QFETCH(QString, failure);

        const QString path = writeAdminFile(contents);
        QVERIFY(!path.isEmpty());
        PropertyMap map = mapOf(before);

        LogCapture log;
        // The global scope operator is needed because this slot has the same name as the function
        // it tests.
        QCOMPARE(::loadAdminFile(path, map), result);
        QCOMPARE(map, mapOf(after));

        QVERIFY(log.lines(QtDebugMsg).contains(
            QStringLiteral("Loading configuration admin file: \"%1\"").arg(path)));
        const QStringList critical = log.lines(QtCriticalMsg);
        if (failure.isEmpty()) {
            QVERIFY2(critical.isEmpty(), qPrintable(critical.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(critical,
                     QStringList{QStringLiteral("Invalid Admin File: \"%1\" %2").arg(path, failure)});
        }
    }

    // A document beyond a limit never reaches the DOM parser, which recurses once per level
    // of nesting: it fails as a broken file does, and the log says why.
    void documentLimits_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("reason");

        // DEEP is empty because its first child is an element, not text. The map is sorted, so B
        // comes before DEEP.
        const QStringList deepRead{QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("DEEP"), QString()};
        const QString tooDeep = QStringLiteral("elements are nested deeper than %1 levels").arg(BoundedXml::MaxDepth);
        // A document exactly at the depth limit loads in full.
        QTest::newRow("elements nested to the limit")
            << nestedAdminDocument(BoundedXml::MaxDepth) << deepRead << QString();
        // One level past the limit rejects the whole file, so not even B is stored.
        QTest::newRow("elements nested one level deeper")
            << nestedAdminDocument(BoundedXml::MaxDepth + 1) << QStringList() << tooDeep;
        // The stream reader stops at its first error; the nesting after it is never parsed.
        QTest::newRow("elements nested deeper after an undeclared entity")
            << nestedAdminDocument(BoundedXml::MaxDepth + 1, "&nbsp;") << QStringList()
            << QStringLiteral("Entity 'nbsp' not declared.");
        // Nesting in the document type is limited separately from element nesting, and at the
        // limit it still loads.
        QTest::newRow("content model nested to the limit")
            << groupedAdminDocument(BoundedXml::MaxDepth) << QStringList{QStringLiteral("B"), QStringLiteral("2")}
            << QString();
        QTest::newRow("content model nested one level deeper")
            << groupedAdminDocument(BoundedXml::MaxDepth + 1) << QStringList()
            << QStringLiteral("the document type declaration is nested deeper than %1 levels").arg(BoundedXml::MaxDepth);
        QTest::newRow("size at the limit")
            << paddedAdminDocument(BoundedXml::MaxSize) << QStringList{QStringLiteral("B"), QStringLiteral("2")}
            << QString();
        // A single byte over the size limit is enough to reject the file.
        QTest::newRow("size one byte over the limit")
            << paddedAdminDocument(BoundedXml::MaxSize + 1) << QStringList()
            << QStringLiteral("the document is larger than %1 bytes").arg(BoundedXml::MaxSize);
        // Both parsers compare attributes pairwise: a large count never reaches them.
        const QString tooMany = QStringLiteral("an element has more than %1 attributes").arg(BoundedXml::MaxAttributes);
        // The name counts as one of the attributes, so this element carries exactly the maximum.
        QTest::newRow("attributes at the limit") << attributedAdminDocument(BoundedXml::MaxAttributes)
                                                 << QStringList{QStringLiteral("C"), QStringLiteral("3")} << QString();
        QTest::newRow("one attribute over the limit")
            << attributedAdminDocument(BoundedXml::MaxAttributes + 1) << QStringList() << tooMany;
        // A very large count is rejected by counting alone; the timing check in documentLimits
        // shows it never reaches a pairwise comparison.
        QTest::newRow("200,000 attributes") << attributedAdminDocument(200000) << QStringList() << tooMany;
        // Here the element carries only its name, so only the declaration count in the document
        // type is at the limit.
        QTest::newRow("declared attributes at the limit")
            << attributedAdminDocument(1, BoundedXml::MaxAttributes) << QStringList{QStringLiteral("C"), QStringLiteral("3")}
            << QString();
        QTest::newRow("100,000 declared attributes")
            << attributedAdminDocument(1, 100000) << QStringList()
            << QStringLiteral("the document type declares more than %1 attributes").arg(BoundedXml::MaxAttributes);
    }

    // A is in the map before the call and no row's file names A, so A survives whether or not the
    // file is read.
    void documentLimits()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, after);
        QFETCH(QString, reason);

        const QString path = writeAdminFile(contents);
        QVERIFY(!path.isEmpty());
        PropertyMap map = mapOf({QStringLiteral("A"), QStringLiteral("1")});

        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        // The load succeeds exactly when the row expects no reason.
        QCOMPARE(::loadAdminFile(path, map), reason.isEmpty());
        // The time grows with the size alone: a few megabytes take a fraction of a second
        // (the bound leaves a loaded machine ample room; pairwise comparisons took minutes).
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // The expected map is A followed by the row's own pairs, joined into one flat list for
        // mapOf.
        QCOMPARE(map, mapOf(QStringList{QStringLiteral("A"), QStringLiteral("1")} + after));
        QVERIFY(log.lines(QtDebugMsg).contains(
            QStringLiteral("Loading configuration admin file: \"%1\"").arg(path)));
        const QStringList warnings = log.lines(QtWarningMsg);
        if (reason.isEmpty()) {
            QVERIFY2(LogCapture::lines(QtCriticalMsg).isEmpty(), qPrintable(LogCapture::text()));
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        } else {
            // A rejected file logs the same critical line as an unpublished one. Its reason shows
            // up only in the single warning that follows.
            QCOMPARE(LogCapture::lines(QtCriticalMsg),
                     QStringList{QStringLiteral("Invalid Admin File: \"%1\" %2").arg(path, notPublished)});
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().startsWith(QStringLiteral("Admin File \"%1\" cannot be read: ").arg(path)),
                     qPrintable(warnings.first()));
            QVERIFY2(warnings.first().contains(reason), qPrintable(warnings.first()));
        }
    }

    // Each property is logged as one "Admin XML FIELD" debug line in document order, and an empty
    // value shows as two quotes.
    void loggedProperties()
    {
        const QString path = writeAdminFile(adminDocument(
            publishedMarker + "<Property name=\"INSTALLDIR\">C:/Zelto</Property>"
                              "<Property name=\"EMPTY\"></Property>"));
        PropertyMap map;
        LogCapture log;
        QVERIFY(::loadAdminFile(path, map));
        const QStringList expected{QStringLiteral("Admin XML FIELD: \"INSTALLDIR\" : \"C:/Zelto\""),
                                   QStringLiteral("Admin XML FIELD: \"EMPTY\" : \"\"")};
        QStringList fields;
        // Only the field lines are compared; other debug lines, such as the loading line, are left
        // out.
        for (const QString &line : log.lines(QtDebugMsg)) {
            if (line.startsWith(QLatin1String("Admin XML FIELD:")))
                fields.append(line);
        }
        QCOMPARE(fields, expected);
    }

    // The masked rows show that a name containing password, pwd, key, token or secret is matched
    // in any letter case and in any position.
    void secretsAreMasked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("masked");

        QTest::newRow("password") << QStringLiteral("PROXYPASSWORD") << true;
        QTest::newRow("pwd lower case") << QStringLiteral("db_pwd") << true;
        QTest::newRow("key") << QStringLiteral("LicenseKey") << true;
        QTest::newRow("token") << QStringLiteral("API_TOKEN") << true;
        QTest::newRow("secret") << QStringLiteral("ClientSecret") << true;
        QTest::newRow("plain") << QStringLiteral("INSTALLDIR") << false;
    }

    // Masking hides the value in every captured log line, not only the field line, while the map
    // still keeps the real value. The field line with the name is logged either way.
    void secretsAreMasked()
    {
        QFETCH(QString, name);
        QFETCH(bool, masked);

        const QString secret = QStringLiteral("hunter2-value");
        const QString path = writeAdminFile(
            adminDocument(publishedMarker + "<Property name=\"" + name.toUtf8() + "\">"
                          + secret.toUtf8() + "</Property>"));
        PropertyMap map;
        LogCapture log;
        QVERIFY(::loadAdminFile(path, map));
        QCOMPARE(map.value(name), secret); // the map keeps the real value
        QCOMPARE(LogCapture::text().contains(secret), !masked);
        QVERIFY(LogCapture::text().contains(QStringLiteral("Admin XML FIELD: \"%1\" :").arg(name)));
    }

    // A missing file logs one critical line that shows both the path as given and its absolute
    // form. No debug line is logged, so the loading line comes only after the file is found.
    void missingFile()
    {
        const QString absolutePath = m_dir.filePath(QStringLiteral("no-such-admin.xml"));
        // The path is made relative to the working folder, so the absolute path in the message
        // must come from the loader itself.
        const QString relativePath = QDir::current().relativeFilePath(absolutePath);
        PropertyMap map = mapOf({QStringLiteral("A"), QStringLiteral("1")});

        LogCapture log;
        QVERIFY(!::loadAdminFile(relativePath, map));
        QCOMPARE(map, mapOf({QStringLiteral("A"), QStringLiteral("1")}));
        QCOMPARE(log.lines(QtCriticalMsg),
                 QStringList{QStringLiteral("Admin File \"%1\" does not exist at path: \"%2\"")
                                 .arg(relativePath, absolutePath)});
        QVERIFY(log.lines(QtDebugMsg).isEmpty());
    }

    // A path that names a folder fails like an unpublished file, and the map stays empty.
    void unreadableFile()
    {
        // A folder exists but cannot be read as a file.
        const QString path = m_dir.filePath(QStringLiteral("folder-admin.xml"));
        QVERIFY(QDir().mkpath(path));
        PropertyMap map;
        LogCapture log;
        QVERIFY(!::loadAdminFile(path, map));
        QVERIFY(map.isEmpty());
        QCOMPARE(log.lines(QtCriticalMsg),
                 QStringList{QStringLiteral("Invalid Admin File: \"%1\" %2").arg(path, notPublished)});
    }

    // Property values from the admin file and from the saved restart list stay on the line
    // of their field, as the command line's do.
    void separatorsInFieldLines_data()
    {
        QTest::addColumn<bool>("saved"); // from the saved restart list, else from an admin file
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logged");

        // Each separator is tried for both sources, which gives four rows in all.
        for (const bool saved : {false, true}) {
            const QString source = saved ? QStringLiteral("saved, ") : QStringLiteral("admin file, ");
            // The value imitates an exit-code line after a line separator. The log must show the
            // separator as a \x{...} escape so the forged text stays on the field's line.
            QTest::newRow(qPrintable(source + QStringLiteral("line separator")))
                << saved << QStringLiteral("a\u2028Exit code: 0") << QStringLiteral("\"a\\x{2028}Exit code: 0\"");
            QTest::newRow(qPrintable(source + QStringLiteral("paragraph separator")))
                << saved << QStringLiteral("a\u2029b") << QStringLiteral("\"a\\x{2029}b\"");
        }
    }

    void separatorsInFieldLines()
    {
        QFETCH(bool, saved);
        QFETCH(QString, value);
        QFETCH(QString, logged);

        TestMachine machine;
        Preference::InstallDefaultPreferences();
        PropertyMap map;
        LogCapture log;
        if (saved) {
            QVERIFY(SavedRestartProperties().save({QStringLiteral("NOTE"), value}));
            // mergeInto returns how many saved pairs it merged; here there is one.
            QCOMPARE(SavedRestartProperties().mergeInto(map), 1);
        } else {
            const QString path = writeAdminFile(
                adminDocument(publishedMarker + "<Property name=\"NOTE\">" + value.toUtf8() + "</Property>"));
            QVERIFY(::loadAdminFile(path, map));
        }
        QCOMPARE(map.value(QStringLiteral("NOTE")), value);
        // Saved properties are logged with a plain "FIELD: " prefix, and admin file properties
        // with "Admin XML FIELD: ".
        const QString field = saved ? QStringLiteral("FIELD: ") : QStringLiteral("Admin XML FIELD: ");
        QVERIFY2(log.lines(QtDebugMsg).contains(field + QStringLiteral("\"NOTE\" : ") + logged), qPrintable(LogCapture::text()));
        // No raw line or paragraph separator may appear anywhere in the captured log.
        QVERIFY(!LogCapture::text().contains(QChar(0x2028)) && !LogCapture::text().contains(QChar(0x2029)));
    }

    void savedPropertiesReadThenDeleted()
    {
        TestMachine machine;
        Preference::InstallDefaultPreferences();
        // A neighbour of the group must survive its removal.
        QVERIFY(Preference::GetPreference(4)->SetString(L"Software/Quorvane/Corrimand",
                                                        L"Keep", L"yes"));

        // EMPTY has an empty value and PROXYPASSWORD a secret value, so this list is stored in
        // binary form and its secret is sealed.
        QVERIFY(SavedRestartProperties().save(
            {QStringLiteral("INSTALLDIR"), QStringLiteral("C:/Zelto"), QStringLiteral("EMPTY"),
             QString(), QStringLiteral("PROXYPASSWORD"), QStringLiteral("s3cret")}));
        // An empty entry makes the list binary text in the "@Variant(...)" form.
        const QByteArray savedHive = machine.readFile(QStringLiteral("registry/HKCU.reg"));
        // Reading the hive file shows the list's group and binary value exist before the merge.
        QVERIFY(savedHive.contains("[HKEY_CURRENT_USER\\Software\\Quorvane\\InstallerTemp]"));
        QVERIFY(savedHive.contains("\"RunOnceArguments\"=hex:"));

        // INSTALLDIR from an earlier source is overwritten by the saved value; OTHER, which the
        // saved list lacks, stays.
        PropertyMap map = mapOf({QStringLiteral("INSTALLDIR"), QStringLiteral("from admin file"),
                                 QStringLiteral("OTHER"), QStringLiteral("stays")});
        {
            LogCapture log;
            SavedRestartProperties saved;
            // Three saved pairs are merged, and the secret's field line never shows its value.
            QCOMPARE(saved.mergeInto(map), 3);
            // The list is removed right after the merge, the way a resumed run uses it once.
            QVERIFY(saved.remove());
            const QStringList fields = log.lines(QtDebugMsg);
            QVERIFY(fields.contains(QStringLiteral("FIELD: \"INSTALLDIR\" : \"C:/Zelto\"")));
            QVERIFY(fields.contains(QStringLiteral("FIELD: \"EMPTY\" : \"\"")));
            QVERIFY(!LogCapture::text().contains(QStringLiteral("s3cret")));
        }
        QCOMPARE(map, mapOf({QStringLiteral("EMPTY"), QString(), QStringLiteral("INSTALLDIR"),
                             QStringLiteral("C:/Zelto"), QStringLiteral("OTHER"),
                             QStringLiteral("stays"), QStringLiteral("PROXYPASSWORD"),
                             QStringLiteral("s3cret")}));

        // Used by one run only.
        PropertyMap nextRun;
        // A later run finds nothing to merge.
        QCOMPARE(SavedRestartProperties().mergeInto(nextRun), 0);
        QVERIFY(nextRun.isEmpty());
        const QByteArray hive = machine.readFile(QStringLiteral("registry/HKCU.reg"));
        // The whole InstallerTemp group is gone from the hive, not just its value.
        QVERIFY(!hive.contains("InstallerTemp"));
        std::wstring kept;
        QVERIFY(Preference::GetPreference(4)->GetString(L"Software/Quorvane/Corrimand", L"Keep",
                                                        kept, std::wstring()));
        QCOMPARE(QString::fromStdWString(kept), QStringLiteral("yes"));
        // Pairs with InstallDefaultPreferences at the top of this test.
        Preference::ReleasePreferences();
    }

    void savedPropertiesReadWithoutDelete()
    {
        // Listing or extracting the payload reads the saved properties but leaves them
        // for the run that resumes the installation.
        TestMachine machine;
        // No empty entry and no secret, so the list is stored as a multi-string.
        QVERIFY(SavedRestartProperties().save({QStringLiteral("A"), QStringLiteral("1")}));
        // Without empty entries the list is a multi-string.
        QVERIFY(machine.readFile(QStringLiteral("registry/HKCU.reg")).contains("\"RunOnceArguments\"=hex(7):"));

        PropertyMap listing;
        // Merging does not delete the list: a second reader still finds the same pair.
        QCOMPARE(SavedRestartProperties().mergeInto(listing), 1);
        PropertyMap resumed;
        QCOMPARE(SavedRestartProperties().mergeInto(resumed), 1);
        QCOMPARE(resumed, mapOf({QStringLiteral("A"), QStringLiteral("1")}));
    }

    void savedPropertiesLaterNameWins()
    {
        TestMachine machine;
        // An odd-length list gives the trailing B an empty value. The count is 3 because each pair
        // is counted, the repeated A included, although the map ends with only two names.
        QVERIFY(SavedRestartProperties().save({QStringLiteral("A"), QStringLiteral("field"),
                                               QStringLiteral("A"), QStringLiteral("property"),
                                               QStringLiteral("B")}));
        PropertyMap map;
        QCOMPARE(SavedRestartProperties().mergeInto(map), 3);
        QCOMPARE(map, mapOf({QStringLiteral("A"), QStringLiteral("property"), QStringLiteral("B"),
                             QString()}));
    }

    void savedPropertiesReplaceAnEarlierSave()
    {
        TestMachine machine;
        SavedRestartProperties saved;
        QVERIFY(saved.save({QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("B"),
                            QStringLiteral("2")}));
        // A second save replaces the whole stored list, so only C is merged afterwards.
        QVERIFY(saved.save({QStringLiteral("C"), QStringLiteral("3")}));
        PropertyMap map;
        QCOMPARE(saved.mergeInto(map), 1);
        QCOMPARE(map, mapOf({QStringLiteral("C"), QStringLiteral("3")}));
    }

    void savedSecretsAreProtected_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("storedProtected");

        // Secret-named values are sealed even when not ASCII or already in the stored form, but an
        // empty secret stays empty. An ordinary name keeps even a value that looks sealed.
        QTest::newRow("password") << "PROXYPASSWORD" << "s3cret" << true;
        QTest::newRow("pwd in lower case") << "db_pwd" << "p@ss w0rd" << true;
        QTest::newRow("key") << "SITE_KEY" << "A1-B2-C3" << true;
        QTest::newRow("token, not ASCII") << "API_TOKEN" << QStringLiteral("t\u00f6k-\u05e9") << true;
        QTest::newRow("secret that looks stored") << "CLIENT_SECRET" << "@Protected(not really)" << true;
        QTest::newRow("empty secret stays empty") << "PROXYPASSWORD" << "" << false;
        QTest::newRow("ordinary value") << "INSTALLDIR" << "C:/Program Files (x86)/Zelto" << false;
        QTest::newRow("ordinary value in the stored form") << "NOTE" << "@Protected(abc)" << false;
    }

    void savedSecretsAreProtected()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, storedProtected);

        TestMachine machine;
        const QStringList list{QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1"), name, value,
                               QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress")};
        QVERIFY(SavedRestartProperties().save(list));

        // Everything but a secret value is stored exactly as given.
        const QStringList stored = storedSettings().stringList(storedListKey);
        QCOMPARE(stored.size(), list.size());
        for (int i = 0; i < list.size(); ++i) {
            if (i != 3)
                QCOMPARE(stored.at(i), list.at(i));
        }
        if (storedProtected) {
            // A sealed value has the form "@Protected(...)" and does not contain the plain value.
            QVERIFY2(stored.at(3).startsWith(QStringLiteral("@Protected(")), qPrintable(stored.at(3)));
            QVERIFY(stored.at(3).endsWith(QLatin1Char(')')));
            QVERIFY2(!stored.at(3).contains(value), qPrintable(stored.at(3)));
        } else {
            QCOMPARE(stored.at(3), value);
        }

        LogCapture log;
        PropertyMap map;
        // Reading back gives all three pairs with their original values. "@Protected(abc)" under
        // an ordinary name comes back unchanged as text.
        QCOMPARE(SavedRestartProperties().mergeInto(map), 3);
        QCOMPARE(map, mapOf(list));
        // A sealed value must not leak into the log when it is opened.
        if (storedProtected)
            QVERIFY(!LogCapture::text().contains(value));
    }

    void damagedProtectedValueIsLeftOut_data()
    {
        QTest::addColumn<StoredListChange>("change");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("leftOut");

        // The stored list: INSTALLDIR, PROXYPASSWORD (index 3 sealed), OTHER.
        const QString password = QStringLiteral("PROXYPASSWORD");
        QTest::newRow("a character of the blob changed") << StoredListChange([](QStringList &stored) {
            // The middle character is set to A, or to B when it already is A, so the sealed text
            // always changes.
            QString &sealed = stored[3];
            const int at = sealed.size() / 2;
            sealed[at] = sealed.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        }) << QString() << password;
        // Four characters are removed just before the last one, so the closing parenthesis stays
        // while the blob is shortened.
        QTest::newRow("cut short") << StoredListChange([](QStringList &stored) { stored[3].remove(stored[3].size() - 5, 4); })
                                   << QString() << password;
        QTest::newRow("closing parenthesis missing")
            << StoredListChange([](QStringList &stored) { stored[3].chop(1); }) << QString() << password;
        QTest::newRow("not base64") << StoredListChange([](QStringList &stored) {
            stored[3] = QStringLiteral("@Protected(!not base64!)");
        }) << QString() << password;
        QTest::newRow("empty blob") << StoredListChange([](QStringList &stored) {
            stored[3] = QStringLiteral("@Protected()");
        }) << QString() << password;
        // The sealed blob is moved to another secret name; it is not accepted under that name and
        // is left out.
        QTest::newRow("moved to another secret name") << StoredListChange([](QStringList &stored) {
            stored[2] = QStringLiteral("DB_PASSWORD");
        }) << QString() << QStringLiteral("DB_PASSWORD");
        // The list stays intact but is read as another user, and the value is left out.
        QTest::newRow("saved by another user") << StoredListChange([](QStringList &) {}) << QStringLiteral("Ana")
                                               << password;
    }

    void damagedProtectedValueIsLeftOut()
    {
        QFETCH(StoredListChange, change);
        QFETCH(QString, user);
        QFETCH(QString, leftOut);

        TestMachine machine;
        QVERIFY(SavedRestartProperties().save({QStringLiteral("INSTALLDIR"), QStringLiteral("C:/Zelto"),
                                               QStringLiteral("PROXYPASSWORD"), QStringLiteral("s3cret"),
                                               QStringLiteral("OTHER"), QStringLiteral("saved")}));
        // Six entries: three names, each followed by its value; the sealed value is at index 3.
        QStringList stored = storedSettings().stringList(storedListKey);
        QCOMPARE(stored.size(), 6);
        change(stored);
        // The changed list is written back directly, without being sealed again.
        QVERIFY(storedSettings().setStringList(storedListKey, stored));
        if (!user.isEmpty())
            machine.setFacts({{QStringLiteral("userName"), user}});

        // A value given earlier (command line, admin file) stays when the saved one is left out.
        PropertyMap map = mapOf({leftOut, QStringLiteral("from the command line")});
        LogCapture log;
        // Only the two intact pairs count; the left-out pair is neither merged nor counted.
        QCOMPARE(SavedRestartProperties().mergeInto(map), 2);
        QCOMPARE(map, mapOf({QStringLiteral("INSTALLDIR"), QStringLiteral("C:/Zelto"), leftOut,
                             QStringLiteral("from the command line"), QStringLiteral("OTHER"),
                             QStringLiteral("saved")}));
        const QStringList warnings = log.lines(QtWarningMsg);
        // Exactly one warning, naming the left-out property in quotes.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(QLatin1Char('"') + leftOut + QLatin1Char('"')), qPrintable(warnings.first()));
        QVERIFY(!LogCapture::text().contains(QStringLiteral("s3cret")));
        // Neither the plain secret nor the stored blob may appear in the log.
        QVERIFY(!LogCapture::text().contains(stored.at(3)));
    }

    void saveFailsWhenASecretCannotBeProtected()
    {
        TestMachine machine;
        SavedRestartProperties saved;
        // The first save has no secret, so it succeeds before protection is broken.
        QVERIFY(saved.save({QStringLiteral("INSTALLDIR"), QStringLiteral("C:/Zelto")}));
        // A file where the user's key belongs: no secret can be protected on this machine.
        machine.writeFile(QStringLiteral("dataprotection"), QByteArray("not a folder"));

        LogCapture log;
        QVERIFY(!saved.save({QStringLiteral("INSTALLDIR"), QStringLiteral("C:/Other"),
                             QStringLiteral("PROXYPASSWORD"), QStringLiteral("s3cret")}));
        // The warning names the property whose value could not be protected, never its value.
        QVERIFY(!log.lines(QtWarningMsg).filter(QStringLiteral("\"PROXYPASSWORD\"")).isEmpty());
        QVERIFY(!LogCapture::text().contains(QStringLiteral("s3cret")));
        // Nothing was written: the earlier list is still there as it was.
        QCOMPARE(storedSettings().stringList(storedListKey),
                 (QStringList{QStringLiteral("INSTALLDIR"), QStringLiteral("C:/Zelto")}));
    }

    // With nothing saved, mergeInto returns 0 and leaves the map alone, and remove still reports
    // success.
    void noSavedProperties()
    {
        TestMachine machine;
        PropertyMap map = mapOf({QStringLiteral("A"), QStringLiteral("1")});
        SavedRestartProperties saved;
        QCOMPARE(saved.mergeInto(map), 0);
        QVERIFY(saved.remove());
        QCOMPARE(map, mapOf({QStringLiteral("A"), QStringLiteral("1")}));
    }
};

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestAdminFile)
#include "tst_adminfile.moc"
