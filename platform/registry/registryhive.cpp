/*
 * Converts a RegistryHive's key tree to and from the registry export text. Writing walks the tree
 * depth first from the root and picks for each value the quoted, dword: or hex form that reads
 * back to exactly the same type and bytes. Reading decodes the whole input into lines first.
 * HiveTextReader then walks the lines in order: a bracketed line selects the current key, creating
 * it if needed, and each value line after it is stored into that key. The first bad line stops
 * reading and is reported with its 1-based number, and read() then leaves the hive empty.
 */
#include "platform/registry/registryhive.h"

#include "platform/winreg.h"

#include <QTextCodec>
#include <QtEndian>

namespace Platform {

namespace {

// Must be the first line of any text read, compared after trimming, and toText() writes it first.
const QLatin1String kHeader("Windows Registry Editor Version 5.00");
// Counted in characters of one text line; a wrapped line restarts at column 2 after its two-space
// indent.
constexpr int kWrapColumn = 76; // hex data continues on the next line from here on

// ---- writing --------------------------------------------------------------------------

QString quoted(const QString &text)
{
    QString result;
    result.reserve(text.size() + 2);
    result += QLatin1Char('"');
    // Only a quote or a backslash gets a backslash in front, the two escapes readQuoted() accepts,
    // so the text a"b is written as "a\"b".
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            result += QLatin1Char('\\');
        result += c;
    }
    result += QLatin1Char('"');
    return result;
}

// The text of REG_SZ data that the quoted form carries exactly: one terminating NUL and
// nothing the line-based text cannot hold.
bool plainString(const QByteArray &data, QString *text)
{
    // Each UTF-16 unit takes two bytes, so odd-sized or tiny data has no string form; units leaves
    // out the terminating NUL, e.g. 8 bytes give 3 units of text.
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    const int units = data.size() / 2 - 1;
    const QString candidate(reinterpret_cast<const QChar *>(data.constData()), units);
    // The last unit must be the only NUL; data without it, or with NULs inside (checked next),
    // would read back with different bytes.
    if (data.at(data.size() - 1) != 0 || data.at(data.size() - 2) != 0)
        return false;
    // isStorableName() also turns away line breaks and unpaired surrogates, which the line-based
    // UTF-8 text cannot carry.
    if (candidate.contains(QChar(0)) || !RegistryHive::isStorableName(candidate))
        return false;
    *text = candidate;
    return true;
}

// Writes each byte as two lower-case hex digits with commas between; with the start "Blob"=hex:
// (11 characters), the comma after the 22nd byte brings the column to 77, so the 23rd byte begins
// the next line.
QString hexData(const QString &start, const QByteArray &data)
{
    QString line = start;
    int column = line.size();
    for (int i = 0; i < data.size(); ++i) {
        line += QStringLiteral("%1").arg(quint8(data.at(i)), 2, 16, QLatin1Char('0'));
        column += 2;
        if (i + 1 < data.size()) {
            line += QLatin1Char(',');
            ++column;
            if (column >= kWrapColumn) {
                // The wrap comes after the comma, so readData() can chop the backslash and append
                // the trimmed next line without losing a separator.
                line += QStringLiteral("\\\n  ");
                column = 2;
            }
        }
    }
    return line;
}

QString valueLine(const RegistryValue &value)
{
    // The default value, whose name is empty, is written as @; a value actually named "@" is
    // quoted and so stays distinct.
    const QString name = value.name.isEmpty() ? QStringLiteral("@") : quoted(value.name);
    QString text;
    // A REG_SZ that plainString() refuses falls through to hex(1): and keeps its exact bytes.
    if (value.type == REG_SZ && plainString(value.data, &text))
        return name + QLatin1Char('=') + quoted(text);
    if (value.type == REG_DWORD && value.data.size() == 4) {
        // Written as eight hex digits, e.g. bytes 2a 00 00 00 give dword:0000002a; a REG_DWORD of
        // any other size goes to hex(4):.
        const quint32 number = qFromLittleEndian<quint32>(value.data.constData());
        return name + QStringLiteral("=dword:%1").arg(number, 8, 16, QLatin1Char('0'));
    }
    // REG_BINARY uses the bare hex: form; every other type carries its number in hex, e.g. type 11
    // gives hex(b):.
    const QString kind = value.type == REG_BINARY ? QStringLiteral("hex:")
                                               : QStringLiteral("hex(%1):").arg(value.type, 0, 16);
    return hexData(name + QLatin1Char('=') + kind, value.data);
}

// Line by line into UTF-8: the text of a large hive is held once, not also as UTF-16.
void writeKey(QByteArray &out, const RegistryKey &key, const QString &path, bool isRoot)
{
    // The root gets a key line only when it has values, because reading creates the root anyway;
    // any other key gets one even when empty, so empty keys survive a re-read.
    if (!isRoot || !key.values().empty()) {
        // The leading newline puts a blank line before each key block.
        out += "\n[";
        out += path.toUtf8();
        out += "]\n";
        for (const RegistryValue &value : key.values()) {
            out += valueLine(value).toUtf8();
            out += '\n';
        }
    }
    // Subkeys are kept in case-insensitive order, so the text is written in that order.
    for (const auto &subKey : key.subKeys())
        writeKey(out, *subKey, path + QLatin1Char('\\') + subKey->name(), false);
}

// ---- reading --------------------------------------------------------------------------

class HiveTextReader
{
public:
    // Key lines add to the hive's existing tree, which RegistryHive::read() resets beforehand;
    // error may be null.
    HiveTextReader(RegistryHive &hive, RegistryHive::ParseError *error)
        : m_hive(hive)
        , m_error(error)
    {
    }

    bool read(const QByteArray &text);

private:
    // Returns false, so each check can simply return fail(...); m_line is 0-based, hence the +1.
    bool fail(const QString &message)
    {
        if (m_error)
            *m_error = RegistryHive::ParseError{m_line + 1, message};
        return false;
    }
    bool decodeLines(const QByteArray &text);
    bool readKeyLine(const QString &line);
    bool readValueLine(QString line);
    bool readQuoted(const QString &line, int *pos, QString *text);
    bool readData(QString data, DWORD *type, QByteArray *bytes);
    bool readHex(const QString &list, QByteArray *bytes);

    RegistryHive &m_hive;
    RegistryHive::ParseError *m_error;
    // All lines are decoded up front, so continued hex data can pull in the lines that follow it.
    QStringList m_lines;
    // The index in m_lines of the line being read; readData() moves it past continuation lines.
    int m_line = 0;
    // The key named by the latest key line; it is null until the first one, so a value line before
    // that fails.
    RegistryKey *m_key = nullptr;
};

bool HiveTextReader::read(const QByteArray &text)
{
    if (!decodeLines(text))
        return false;
    m_line = 0;
    // Only this line is checked for the header; a UTF-8 byte order mark on it has already been
    // stripped by decodeLines().
    if (m_lines.isEmpty() || m_lines.first().trimmed() != kHeader)
        return fail(QStringLiteral("the first line is not \"%1\"").arg(kHeader));
    for (m_line = 1; m_line < m_lines.size(); ++m_line) {
        const QString line = m_lines.at(m_line);
        const QString trimmed = line.trimmed();
        // Blank lines and lines starting with ';' are comments and are skipped.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        const bool ok = trimmed.startsWith(QLatin1Char('[')) ? readKeyLine(line) : readValueLine(line);
        if (!ok)
            return false;
    }
    return true;
}

bool HiveTextReader::decodeLines(const QByteArray &text)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    const QList<QByteArray> lines = text.split('\n');
    // Lines are split on LF alone and one CR is dropped from each, so CRLF and LF text both read;
    // m_line follows the loop so that a decoding failure reports its own line.
    for (m_line = 0; m_line < lines.size(); ++m_line) {
        QByteArray bytes = lines.at(m_line);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (m_line == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // A fresh state for each line pins an invalid or cut-off UTF-8 sequence to the line that
        // holds it.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString decoded = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
        if (state.invalidChars > 0 || state.remainingChars > 0)
            return fail(QStringLiteral("the line is not valid UTF-8"));
        m_lines.append(decoded);
    }
    return true;
}

bool HiveTextReader::readKeyLine(const QString &line)
{
    // Spaces inside the brackets belong to key names; those outside do not.
    const QString text = line.trimmed();
    // A line of just "]" fails here; "[]" leaves an empty path, whose single empty name then fails
    // the root check.
    if (!text.endsWith(QLatin1Char(']')) || text.size() < 2)
        return fail(QStringLiteral("a key line must end with \"]\""));
    const QString path = text.mid(1, text.size() - 2);
    if (path.startsWith(QLatin1Char('-')))
        return fail(QStringLiteral("key deletions (\"[-...]\") do not belong in a hive file"));
    // E.g. [HKEY_CURRENT_USER\Software\Example] gives three names, and the first must match the
    // hive's root name, ignoring case.
    const QStringList names = path.split(QLatin1Char('\\'));
    if (!RegistryKey::sameName(names.first(), m_hive.rootName()))
        return fail(QStringLiteral("the key is not below %1").arg(m_hive.rootName()));
    // Each key line starts again from the root and creates missing keys on the way, so parents
    // need no line of their own, and repeating a key line adds to the same key.
    m_key = &m_hive.root();
    for (int i = 1; i < names.size(); ++i) {
        // A doubled or trailing backslash gives an empty name, which is refused.
        if (names.at(i).isEmpty())
            return fail(QStringLiteral("the key path has an empty name"));
        m_key = m_key->addSubKey(names.at(i));
    }
    return true;
}

bool HiveTextReader::readValueLine(QString line)
{
    if (!m_key)
        return fail(QStringLiteral("a value comes before the first key line"));
    line = line.trimmed();
    QString name;
    int pos = 0;
    // @ stands for the default value, so name stays empty.
    if (line.startsWith(QLatin1Char('@'))) {
        pos = 1;
    } else if (line.startsWith(QLatin1Char('"'))) {
        if (!readQuoted(line, &pos, &name))
            return false;
    } else {
        return fail(QStringLiteral("expected a key line, a value name in quotes or @"));
    }
    // The '=' must follow the name directly; spaces are allowed only after it, since the data is
    // trimmed.
    if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
        return fail(QStringLiteral("expected \"=\" after the value name"));

    DWORD type = 0;
    QByteArray bytes;
    if (!readData(line.mid(pos + 1).trimmed(), &type, &bytes))
        return false;
    // A later line for the same name replaces the data but keeps the first line's place and name
    // case.
    m_key->setValue(name, type, bytes);
    return true;
}

// Reads a quoted text starting at *pos; only \\ and \" are escapes.
bool HiveTextReader::readQuoted(const QString &line, int *pos, QString *text)
{
    text->clear();
    // *pos points at the opening quote and on success moves just past the closing one, e.g.
    // "a\"b"= gives the text a"b and pos 6.
    for (int i = *pos + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            *pos = i + 1;
            return true;
        }
        if (c == QLatin1Char('\\')) {
            // Any other backslash sequence is refused, so every accepted text is exactly what
            // quoted() would write back.
            if (i + 1 >= line.size()
                || (line.at(i + 1) != QLatin1Char('\\') && line.at(i + 1) != QLatin1Char('"')))
                return fail(QStringLiteral("a backslash in quotes must be written \\\\ (or \\\" for a quote)"));
            ++i;
        }
        *text += line.at(i);
    }
    return fail(QStringLiteral("the text in quotes has no closing quote"));
}

bool HiveTextReader::readData(QString data, DWORD *type, QByteArray *bytes)
{
    if (data.startsWith(QLatin1Char('"'))) {
        int pos = 0;
        QString text;
        if (!readQuoted(data, &pos, &text))
            return false;
        // Only the quoted text may follow the '='; anything after the closing quote fails.
        if (pos != data.size())
            return fail(QStringLiteral("unexpected text after the closing quote"));
        // The stored bytes end in a NUL unit, so "x" becomes four bytes, the last two zero.
        text += QChar(0);
        *type = REG_SZ;
        *bytes = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = data.mid(6);
        bool ok = false;
        const quint32 number = digits.toUInt(&ok, 16);
        // The extra checks keep the form to 1 to 8 hex digits with no sign; e.g. dword:2a gives
        // 42, stored as four little-endian bytes.
        if (!ok || digits.isEmpty() || digits.size() > 8 || digits.startsWith(QLatin1Char('+')))
            return fail(QStringLiteral("dword: needs 1 to 8 hexadecimal digits"));
        *type = REG_DWORD;
        bytes->resize(4);
        qToLittleEndian(number, bytes->data());
        return true;
    }
    if (!data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive))
        return fail(QStringLiteral("unknown value data (expected \"text\", dword:, hex: or hex(type):)"));

    *type = REG_BINARY;
    int colon = data.indexOf(QLatin1Char(':'));
    // hex(...) carries the type in hex, e.g. hex(b): is type 11, and the ')' must come directly
    // before the first ':'; plain hex: needs its colon at index 3 and keeps REG_BINARY.
    if (data.size() > 3 && data.at(3) == QLatin1Char('(')) {
        const int close = data.indexOf(QLatin1Char(')'));
        bool ok = false;
        // close > 4 demands at least one digit; hex() leaves digits empty, which toUInt rejects.
        const QString digits = close > 4 ? data.mid(4, close - 4) : QString();
        *type = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 8 || close + 1 != colon)
            return fail(QStringLiteral("hex(type): needs a hexadecimal type number"));
    } else if (colon != 3) {
        return fail(QStringLiteral("unknown value data (expected \"text\", dword:, hex: or hex(type):)"));
    }
    QString list = data.mid(colon + 1).trimmed();
    // Each trailing backslash joins the next line, trimmed, and advances m_line so the main loop
    // skips it; a list can span any number of lines.
    while (list.endsWith(QLatin1Char('\\'))) {
        list.chop(1);
        // Reported at the file's last line, which is the one that promises more.
        if (m_line + 1 >= m_lines.size())
            return fail(QStringLiteral("the hex data continues past the end of the file"));
        list += m_lines.at(++m_line).trimmed();
    }
    return readHex(list, bytes);
}

bool HiveTextReader::readHex(const QString &list, QByteArray *bytes)
{
    bytes->clear();
    // An empty list is valid: hex: alone stores zero bytes.
    if (list.trimmed().isEmpty())
        return true;
    // Each comma-separated part must be one or two hex digits; an empty part, such as one left by
    // a trailing comma, fails.
    const QStringList parts = list.split(QLatin1Char(','));
    bytes->reserve(parts.size());
    for (const QString &part : parts) {
        const QString digits = part.trimmed();
        bool ok = false;
        const uint byte = digits.toUInt(&ok, 16);
        if (!ok || digits.isEmpty() || digits.size() > 2 || digits.startsWith(QLatin1Char('+')))
            return fail(QStringLiteral("\"%1\" is not a hexadecimal byte").arg(digits));
        bytes->append(char(byte));
    }
    return true;
}

} // namespace

// The root key starts empty and carries the root name that every key line must begin with.
RegistryHive::RegistryHive(const QString &rootName)
    : m_rootName(rootName)
    , m_root(std::make_unique<RegistryKey>(rootName))
{
}

bool RegistryHive::read(const QByteArray &text, ParseError *error)
{
    // Reading into a fresh root keeps nothing from before, and its keys get new identities, which
    // adoptIdentities() can carry over from the old tree.
    m_root = std::make_unique<RegistryKey>(m_rootName);
    HiveTextReader reader(*this, error);
    if (reader.read(text))
        return true;
    // A failed read discards the keys read before the bad line.
    m_root = std::make_unique<RegistryKey>(m_rootName);
    return false;
}

QByteArray RegistryHive::toText() const
{
    QByteArray out(kHeader.data(), kHeader.size());
    out += '\n';
    writeKey(out, *m_root, m_rootName, true);
    return out;
}

bool RegistryHive::isStorableName(const QString &name)
{
    // A line break would split the name across lines of the text.
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        return false;
    // Unpaired surrogates have no UTF-8 form.
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A high surrogate followed by a low one is a valid pair, and both units are stepped over;
        // any other surrogate is unpaired.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace Platform
