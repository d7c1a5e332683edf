// Global memory blocks of the stand-in, for texts that platform calls hand over to the
// caller (the caller frees them with GlobalFree, as on Windows).
#pragma once

#include "platform/windefs.h"

#include <cstddef>

class QString;

using HGLOBAL = HANDLE;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Only fixed blocks exist here: the handle is the block's address. Null on failure.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// Null on success; the block itself on failure, as on Windows. Null is accepted.
HGLOBAL GlobalFree(HGLOBAL memory);

namespace Platform {
// A copy of the text with its terminating null in a global block, which the caller frees with
// GlobalFree; null for an empty text or when no memory is left.
LPWSTR globalCopy(const QString &text);
} // namespace Platform
