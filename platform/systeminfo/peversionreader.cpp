/*
 * Pulls the VS_VERSIONINFO block out of a PE file using only bounds-checked reads. read() opens
 * the file, and readHeaders() walks the DOS and PE headers to record the section table and the
 * resource directory's RVA. fileOffsetOf() turns RVAs into file offsets through that table, and
 * findEntry() descends the resource tree by type, then name, then language. Every failure goes
 * through fail(), which stores a Windows error and empties the version data, so versionInfo()
 * holds data only after a read() that returned true.
 */
#include "platform/systeminfo/peversionreader.h"

#include "platform/systeminfo/versioninfoblock.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace Platform {

namespace {

constexpr quint64 DosHeaderSize = 64;
constexpr quint64 NewHeaderPointer = 0x3C;           // e_lfanew
constexpr quint64 PeHeaderSize = 4 + 20;             // "PE\0\0" and the COFF file header
constexpr quint64 SectionHeaderSize = 40;
constexpr quint16 Pe32Magic = 0x10B;
constexpr quint16 Pe32PlusMagic = 0x20B;
constexpr quint32 ResourceDirectoryIndex = 2;
constexpr quint32 DataDirectorySize = 8;
constexpr quint32 ResourceDirectoryHeaderSize = 16;
constexpr quint32 ResourceEntrySize = 8;
constexpr quint32 ResourceDataEntrySize = 16;
constexpr quint32 NamedEntryBit = 0x80000000;
constexpr quint32 SubdirectoryBit = 0x80000000;
constexpr quint32 RtVersion = 16;
constexpr quint32 VersionInfoId = 1;
// A data entry claiming more than this is read only this far; validLength then checks the block's
// own length within what was read.
constexpr quint32 MaxVersionInfoSize = 0xFFFF; // its length field is one WORD

quint16 word(const BYTE *data)
{
    return qFromLittleEndian<quint16>(data);
}

quint32 dword(const BYTE *data)
{
    return qFromLittleEndian<quint32>(data);
}

} // namespace

PeVersionReader::PeVersionReader(const QString &localPath)
    : m_file(localPath)
{
}

// Returns false so that each error path can be written as a single return fail(code).
bool PeVersionReader::fail(DWORD error)
{
    m_error = error;
    m_versionInfo.clear();
    return false;
}

bool PeVersionReader::readAt(quint64 offset, void *buffer, quint64 size)
{
    // size is compared first so that m_fileSize - size cannot wrap. Example: with a 100-byte file,
    // offset 90 and size 20 fail because 90 > 80.
    if (size > m_fileSize || offset > m_fileSize - size)
        return false;
    // An empty read succeeds without seeking, even at the very end of the file.
    if (size == 0)
        return true;
    if (!m_file.seek(qint64(offset)))
        return false;
    return m_file.read(static_cast<char *>(buffer), qint64(size)) == qint64(size);
}

bool PeVersionReader::read()
{
    const QFileInfo info(m_file.fileName());
    // A missing file gives ERROR_FILE_NOT_FOUND when its folder exists and ERROR_PATH_NOT_FOUND
    // when it does not.
    if (!info.exists())
        return fail(info.dir().exists() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    // A folder and a file that cannot be opened for reading both give ERROR_ACCESS_DENIED.
    if (!info.isFile() || !m_file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: the file whose version resource is read
        return fail(ERROR_ACCESS_DENIED);
    // A negative size is clamped to 0, so readAt then refuses every non-empty read.
    m_fileSize = quint64(std::max<qint64>(m_file.size(), 0));

    quint32 resourceRva = 0;
    if (!readHeaders(resourceRva))
        return false;

    quint64 sectionEnd = 0;
    // The resource root must have room for its 16-byte directory header inside one section.
    // m_resourceSize then bounds every later directory and entry offset by the end of that
    // section's data in the file.
    if (!fileOffsetOf(resourceRva, ResourceDirectoryHeaderSize, m_resourceOffset, sectionEnd))
        return fail(ERROR_BAD_FORMAT);
    m_resourceSize = sectionEnd - m_resourceOffset;

    // Three levels: type, name, language.
    quint32 nameDirectory = 0;
    // The type level must hold RT_VERSION (16) itself. The name level takes id 1, else its first
    // entry, and the language level takes id 0, else its first entry, so a version resource in any
    // language is found.
    if (!findEntry(0, RtVersion, false, nameDirectory))
        return false;
    // The high bit marks an offset that points to a subdirectory, and it is stripped before the
    // offset is used. Type and name entries must point to subdirectories; the language entry must
    // point to a data entry.
    if (!(nameDirectory & SubdirectoryBit))
        return fail(ERROR_BAD_FORMAT);
    quint32 languageDirectory = 0;
    if (!findEntry(nameDirectory & ~SubdirectoryBit, VersionInfoId, true, languageDirectory))
        return false;
    if (!(languageDirectory & SubdirectoryBit))
        return fail(ERROR_BAD_FORMAT);
    quint32 dataEntry = 0;
    if (!findEntry(languageDirectory & ~SubdirectoryBit, 0, true, dataEntry))
        return false;
    if (dataEntry & SubdirectoryBit)
        return fail(ERROR_BAD_FORMAT);

    // A resource data entry begins with the data's RVA and then its size, two DWORDs of its 16
    // bytes.
    if (quint64(dataEntry) + ResourceDataEntrySize > m_resourceSize)
        return fail(ERROR_BAD_FORMAT);
    BYTE entry[ResourceDataEntrySize];
    if (!readAt(m_resourceOffset + dataEntry, entry, sizeof(entry)))
        return fail(ERROR_BAD_FORMAT);
    const quint32 dataRva = dword(entry);
    const quint32 dataSize = std::min(dword(entry + 4), MaxVersionInfoSize);

    quint64 dataOffset = 0;
    // The version data must lie whole within one section's file data.
    if (!fileOffsetOf(dataRva, dataSize, dataOffset, sectionEnd))
        return fail(ERROR_BAD_FORMAT);
    QByteArray data(int(dataSize), '\0');
    if (!readAt(dataOffset, data.data(), dataSize))
        return fail(ERROR_BAD_FORMAT);
    // The bytes read are cut to the block's own length word. Example: 1024 bytes read with a
    // length word of 876 keeps 876.
    const std::size_t length =
        VersionInfoBlock::validLength(reinterpret_cast<const BYTE *>(data.constData()), dataSize);
    if (length == 0)
        return fail(ERROR_BAD_FORMAT);

    m_versionInfo = data.left(int(length));
    m_error = ERROR_SUCCESS;
    return true;
}

// Checks "MZ", follows the DWORD at 0x3C to "PE\0\0", then takes the section count (COFF offset 2)
// and the optional header size (COFF offset 16).
bool PeVersionReader::readHeaders(quint32 &resourceRva)
{
    BYTE dos[DosHeaderSize];
    if (!readAt(0, dos, sizeof(dos)) || dos[0] != 'M' || dos[1] != 'Z')
        return fail(ERROR_BAD_FORMAT);
    const quint64 peOffset = dword(dos + NewHeaderPointer);

    BYTE pe[PeHeaderSize];
    if (!readAt(peOffset, pe, sizeof(pe)) || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
        return fail(ERROR_BAD_FORMAT);
    const quint32 sectionCount = word(pe + 4 + 2);
    const quint32 optionalSize = word(pe + 4 + 16);

    // The optional header must hold at least its magic word. The magic decides where
    // NumberOfRvaAndSizes sits: 92 in PE32, 108 in PE32+, with the data directories right after
    // it.
    std::vector<BYTE> optional(optionalSize);
    if (optionalSize < 2 || !readAt(peOffset + PeHeaderSize, optional.data(), optionalSize))
        return fail(ERROR_BAD_FORMAT);
    quint32 directoryCountOffset = 0;
    switch (word(optional.data())) {
    case Pe32Magic:
        directoryCountOffset = 92;
        break;
    case Pe32PlusMagic:
        directoryCountOffset = 108;
        break;
    default:
        return fail(ERROR_BAD_FORMAT);
    }
    const quint32 directoriesOffset = directoryCountOffset + 4;
    if (optionalSize < directoriesOffset)
        return fail(ERROR_BAD_FORMAT);

    // Each 40-byte section header gives VirtualAddress at 12, SizeOfRawData at 16 and
    // PointerToRawData at 20; only these three are kept, so mapping uses raw sizes.
    std::vector<BYTE> sections(sectionCount * SectionHeaderSize);
    if (!readAt(peOffset + PeHeaderSize + optionalSize, sections.data(), sections.size()))
        return fail(ERROR_BAD_FORMAT);
    m_sections.clear();
    for (quint32 i = 0; i < sectionCount; ++i) {
        const BYTE *header = sections.data() + i * SectionHeaderSize;
        m_sections.push_back({ dword(header + 12), dword(header + 16), dword(header + 20) });
    }

    const quint32 directoryCount = dword(optional.data() + directoryCountOffset);
    // The resource directory is data directory 2, so in PE32 its entry starts at 96 + 2 * 8 = 112.
    // A missing or empty entry means the file has no version resource, not that it is malformed.
    const quint32 resourceEntry = directoriesOffset + ResourceDirectoryIndex * DataDirectorySize;
    if (directoryCount <= ResourceDirectoryIndex || resourceEntry + DataDirectorySize > optionalSize)
        return fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    resourceRva = dword(optional.data() + resourceEntry);
    if (resourceRva == 0 || dword(optional.data() + resourceEntry + 4) == 0)
        return fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return true;
}

bool PeVersionReader::fileOffsetOf(quint32 rva, quint32 size, quint64 &offset, quint64 &sectionEnd) const
{
    // The first section whose raw data covers [rva, rva + size) is used. Example: VirtualAddress
    // 0x3000, raw size 0x800 and raw offset 0x1400 map rva 0x3100, size 0x10 to offset 0x1500.
    for (const Section &section : m_sections) {
        if (rva < section.virtualAddress)
            continue;
        const quint64 start = rva - section.virtualAddress;
        if (start + size > section.rawSize)
            continue;
        offset = quint64(section.rawOffset) + start;
        // A truncated file holds less than its section table claims.
        sectionEnd = std::min(quint64(section.rawOffset) + section.rawSize, m_fileSize);
        // When the file is cut short inside the matching section, the call fails here rather than
        // trying a later section.
        return offset + size <= sectionEnd;
    }
    return false;
}

bool PeVersionReader::findEntry(quint32 directoryOffset, quint32 id, bool orFirst, quint32 &data)
{
    BYTE header[ResourceDirectoryHeaderSize];
    if (quint64(directoryOffset) + sizeof(header) > m_resourceSize
        || !readAt(m_resourceOffset + directoryOffset, header, sizeof(header)))
        return fail(ERROR_BAD_FORMAT);
    // Named and id entries are counted together, since both kinds follow the 16-byte header as
    // 8-byte records.
    const quint64 entryCount = quint64(word(header + 12)) + word(header + 14);
    const quint64 entriesSize = entryCount * ResourceEntrySize;
    if (directoryOffset + sizeof(header) + entriesSize > m_resourceSize)
        return fail(ERROR_BAD_FORMAT);
    // An empty directory means the resource is absent, not that the file is malformed.
    if (entryCount == 0)
        return fail(ERROR_RESOURCE_TYPE_NOT_FOUND);

    std::vector<BYTE> entries(entriesSize);
    if (!readAt(m_resourceOffset + directoryOffset + sizeof(header), entries.data(), entriesSize))
        return fail(ERROR_BAD_FORMAT);
    for (quint64 i = 0; i < entryCount; ++i) {
        const BYTE *entry = entries.data() + i * ResourceEntrySize;
        const quint32 name = dword(entry);
        // Entries with the high bit set are named and never match a numeric id.
        if (!(name & NamedEntryBit) && name == id) {
            data = dword(entry + 4);
            return true;
        }
    }
    if (!orFirst)
        return fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    // With orFirst, the fallback is the first entry's data, whether that entry is named or not.
    data = dword(entries.data() + 4);
    return true;
}

} // namespace Platform
