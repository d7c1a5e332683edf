/*
 * Builds JSON text step by step, either straight into a byte array or into a device through a 64
 * KiB staging piece. Each begin, name or value call first has nextItem or beginValue write the
 * separator and indentation its position needs. Those come from a stack of open levels and from
 * the flag that name() sets. end pops a level and writes the close. With a device, pass sends the
 * piece on after each finished value or close, and finish must be called last to write the rest
 * and report any failure.
 */
#include "platform/msiengine/msijsonwriter.h"

#include <QIODevice>

namespace Platform {

namespace {

// A threshold, not a cap: pass sends the piece only once it holds at least this many bytes, so
// each device write is about this size plus the last item.
constexpr int kPieceBytes = 64 * 1024;

} // namespace

MsiJsonWriter::MsiJsonWriter(QByteArray *out, Format format)
    : m_out(out)
    , m_compact(format == Format::Compact)
{
}

MsiJsonWriter::MsiJsonWriter(QIODevice *device, Format format)
    : m_device(device)
    , m_out(&m_piece)
    , m_compact(format == Format::Compact)
{
    // The extra quarter lets the item that crosses the threshold usually fit without growing the
    // buffer; one longer string still grows it.
    m_piece.reserve(kPieceBytes + kPieceBytes / 4);
}

void MsiJsonWriter::pass()
{
    // Does nothing for a byte-array writer, and nothing until the piece reaches the threshold.
    // After a failed write, later pieces are dropped rather than retried, but they are still
    // cleared so memory stays bounded.
    if (!m_device || m_piece.size() < kPieceBytes)
        return;
    if (!m_failed && m_device->write(m_piece) != m_piece.size())
        m_failed = true;
    m_piece.resize(0);
}

bool MsiJsonWriter::finish()
{
    // Needed after the last end, since anything under 64 KiB is still held. Failure is sticky: one
    // earlier refused write makes this return false too.
    if (m_device && !m_failed && !m_piece.isEmpty() && m_device->write(m_piece) != m_piece.size())
        m_failed = true;
    m_piece.resize(0);
    return !m_failed;
}

void MsiJsonWriter::indent(int depth)
{
    if (!m_compact)
        m_out->append(QByteArray(4 * depth, ' '));
}

void MsiJsonWriter::nextItem()
{
    Level &level = m_levels.back();
    if (!level.empty)
        m_out->append(m_compact ? "," : ",\n");
    level.empty = false;
    // Depth is the count of open levels, so a member of the top object is indented 4 spaces and an
    // element of an array inside it 8.
    indent(int(m_levels.size()));
}

void MsiJsonWriter::beginValue()
{
    // After name() the separator and indentation are already written, so the value follows the
    // colon directly; at top level, with no open container, nothing comes before it.
    if (m_afterName)
        m_afterName = false;
    else if (!m_levels.empty())
        nextItem();
}

void MsiJsonWriter::name(const char *name)
{
    nextItem();
    m_out->append('"');
    m_out->append(name);
    m_out->append(m_compact ? "\":" : "\": ");
    m_afterName = true;
}

void MsiJsonWriter::beginObject()
{
    beginValue();
    m_out->append(m_compact ? "{" : "{\n");
    m_levels.push_back(Level{true});
}

void MsiJsonWriter::beginArray()
{
    beginValue();
    m_out->append(m_compact ? "[" : "[\n");
    m_levels.push_back(Level{false});
}

void MsiJsonWriter::end(char close)
{
    // Indented trace: an empty top-level array gives "[\n]\n", while one holding 1 gives "[\n
    // 1\n]\n".
    const bool empty = m_levels.back().empty;
    m_levels.pop_back();
    // Even an empty container ends on a line of its own.
    if (!m_compact && !empty)
        m_out->append('\n');
    indent(int(m_levels.size()));
    m_out->append(close);
    if (m_levels.empty() && !m_compact)
        m_out->append('\n');
    pass();
}

void MsiJsonWriter::endObject()
{
    end('}');
}

void MsiJsonWriter::endArray()
{
    end(']');
}

void MsiJsonWriter::value(const QString &text)
{
    beginValue();
    appendString(m_out, text);
    pass();
}

void MsiJsonWriter::value(qint64 number)
{
    beginValue();
    m_out->append(QByteArray::number(number));
    pass();
}

void MsiJsonWriter::value(bool flag)
{
    beginValue();
    m_out->append(flag ? "true" : "false");
    pass();
}

void MsiJsonWriter::appendString(QByteArray *out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const auto escapeUnit = [out](ushort unit) {
        const char escaped[] = {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF],
                                hex[unit & 0xF]};
        out->append(escaped, sizeof escaped);
    };
    out->append('"');
    const ushort *unit = text.utf16();
    const ushort *const end = unit + text.size();
    while (unit != end) {
        const ushort u = *unit++;
        if (u < 0x80) {
            switch (u) {
            case '"': out->append("\\\""); break;
            case '\\': out->append("\\\\"); break;
            case '\b': out->append("\\b"); break;
            case '\f': out->append("\\f"); break;
            case '\n': out->append("\\n"); break;
            case '\r': out->append("\\r"); break;
            case '\t': out->append("\\t"); break;
            default:
                if (u < 0x20)
                    escapeUnit(u);
                else
                    out->append(char(u));
            }
        } else if (u < 0x800) {
            out->append(char(0xC0 | (u >> 6)));
            out->append(char(0x80 | (u & 0x3F)));
        } else if (!QChar::isSurrogate(u)) {
            out->append(char(0xE0 | (u >> 12)));
            out->append(char(0x80 | ((u >> 6) & 0x3F)));
            out->append(char(0x80 | (u & 0x3F)));
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            // A valid pair is joined into one code point, and the low half is consumed: U+1F600
            // becomes F0 9F 98 80.
            const uint code = QChar::surrogateToUcs4(u, *unit++);
            out->append(char(0xF0 | (code >> 18)));
            out->append(char(0x80 | ((code >> 12) & 0x3F)));
            out->append(char(0x80 | ((code >> 6) & 0x3F)));
            out->append(char(0x80 | (code & 0x3F)));
        } else {
            // A surrogate without its pair has no UTF-8 form: it stays itself as an escape.
            escapeUnit(u);
        }
    }
    out->append('"');
}

} // namespace Platform
