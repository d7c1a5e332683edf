// The layout of a VS_VERSIONINFO block: a header (length, value length, type), the
// key "VS_VERSION_INFO", then the VS_FIXEDFILEINFO on a 32-bit boundary, then children.
// All fields are little-endian.
#pragma once

#include "platform/windefs.h"
#include "platform/winversion.h"

#include <QByteArray>

#include <cstddef>

namespace Platform {

class VersionInfoBlock
{
public:
    static constexpr DWORD FixedFileInfoSignature = 0xFEEF04BD;

    // The block's own length (its first word) when the available bytes hold a whole
    // block with the key "VS_VERSION_INFO"; 0 otherwise.
    static std::size_t validLength(const BYTE *data, std::size_t available);

    // Offset of the fixed file information inside a block of the given length, or 0
    // when the block has none or its signature is wrong.
    static std::size_t fixedFileInfoOffset(const BYTE *block, std::size_t length);

    // A block holding only the given fixed file information.
    static QByteArray build(const VS_FIXEDFILEINFO &info);
};

} // namespace Platform
