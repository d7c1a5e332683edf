/*
 * Checks and builds VS_VERSIONINFO blocks as raw little-endian bytes. validLength checks the
 * length word and the "VS_VERSION_INFO" key. fixedFileInfoOffset builds on validLength and also
 * checks the value length and the fixed information's signature. build writes a block holding only
 * the header, the key and the fixed information; fixedFileInfoOffset accepts it when
 * info.dwSignature is FixedFileInfoSignature.
 */
#include "platform/systeminfo/versioninfoblock.h"

#include <QtEndian>


namespace Platform {

namespace {

constexpr std::size_t HeaderSize = 3 * sizeof(WORD); // wLength, wValueLength, wType
const char16_t RootKey[] = u"VS_VERSION_INFO";
// 16 UTF-16 units make 32 bytes. With the 6-byte header that gives 38, aligned up to 40, so the
// fixed information starts at 40 and build's block is 40 + 52 = 92 bytes.
constexpr std::size_t RootKeySize = sizeof(RootKey); // with its terminating NUL
constexpr std::size_t FixedFileInfoSize = 13 * sizeof(DWORD);
static_assert(sizeof(VS_FIXEDFILEINFO) == FixedFileInfoSize, "VS_FIXEDFILEINFO must be 13 DWORDs");

constexpr std::size_t alignedTo4(std::size_t offset)
{
    // Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
    return (offset + 3) & ~std::size_t(3);
}

constexpr std::size_t FixedFileInfoOffset = alignedTo4(HeaderSize + RootKeySize);

WORD wordAt(const BYTE *data, std::size_t offset)
{
    return qFromLittleEndian<quint16>(data + offset);
}

bool hasRootKey(const BYTE *data)
{
    // The terminating zero is compared too, so a longer key that starts the same way fails.
    for (std::size_t i = 0; i < RootKeySize / 2; ++i) {
        if (wordAt(data, HeaderSize + 2 * i) != RootKey[i])
            return false;
    }
    return true;
}

} // namespace

std::size_t VersionInfoBlock::validLength(const BYTE *data, std::size_t available)
{
    if (!data || available < HeaderSize + RootKeySize)
        return 0;
    const std::size_t length = wordAt(data, 0);
    // The length word must cover at least the header and key and fit in the available bytes.
    // Example: with 92 bytes available, 38 passes and 100 fails.
    if (length < HeaderSize + RootKeySize || length > available)
        return 0;
    return hasRootKey(data) ? length : 0;
}

std::size_t VersionInfoBlock::fixedFileInfoOffset(const BYTE *block, std::size_t length)
{
    if (validLength(block, length) == 0)
        return 0;
    // wValueLength (offset 2) must be at least 52, and the block must reach 40 + 52 bytes. A
    // 38-byte block that has only the key therefore gives 0; 0 can mean "none" because the real
    // offset is 40.
    if (wordAt(block, 2) < FixedFileInfoSize || FixedFileInfoOffset + FixedFileInfoSize > length)
        return 0;
    if (qFromLittleEndian<quint32>(block + FixedFileInfoOffset) != FixedFileInfoSignature)
        return 0;
    return FixedFileInfoOffset;
}

QByteArray VersionInfoBlock::build(const VS_FIXEDFILEINFO &info)
{
    const std::size_t length = FixedFileInfoOffset + FixedFileInfoSize;
    QByteArray block(int(length), '\0');
    BYTE *data = reinterpret_cast<BYTE *>(block.data());
    qToLittleEndian<quint16>(quint16(length), data);
    qToLittleEndian<quint16>(quint16(FixedFileInfoSize), data + 2);
    // A type of 0 marks the value as binary.
    qToLittleEndian<quint16>(0, data + 4); // binary value
    for (std::size_t i = 0; i < RootKeySize / 2; ++i)
        qToLittleEndian<quint16>(RootKey[i], data + HeaderSize + 2 * i);
    const DWORD fields[] = {
        info.dwSignature, info.dwStrucVersion, info.dwFileVersionMS, info.dwFileVersionLS,
        info.dwProductVersionMS, info.dwProductVersionLS, info.dwFileFlagsMask, info.dwFileFlags,
        info.dwFileOS, info.dwFileType, info.dwFileSubtype, info.dwFileDateMS, info.dwFileDateLS,
    };
    for (std::size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i)
        qToLittleEndian<quint32>(fields[i], data + FixedFileInfoOffset + 4 * i);
    return block;
}

} // namespace Platform
