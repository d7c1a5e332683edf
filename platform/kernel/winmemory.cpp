/*
 * Implements GlobalAlloc and GlobalFree on top of malloc and free. Platform::globalCopy uses them
 * to duplicate a QString as a nul-terminated UTF-16 block, which the caller later frees with
 * GlobalFree.
 */
#include "platform/winmemory.h"

#include <QString>

#include <cstdlib>
#include <cstring>

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    // A zero-byte request is raised to one byte, because malloc(0) may return null, which would
    // read as running out of memory.
    void *block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT)
        std::memset(block, 0, bytes == 0 ? 1 : bytes);
    // The returned handle is the block pointer itself, so no locking step is needed to reach the
    // memory.
    return block;
}

// Returns null, which Windows callers read as success.
HGLOBAL GlobalFree(HGLOBAL memory)
{
    std::free(memory);
    return nullptr;
}

LPWSTR Platform::globalCopy(const QString &text)
{
    // Empty text yields null rather than an empty string.
    if (text.isEmpty())
        return nullptr;
    // For "abc": (3 + 1) * 2 = 8 bytes. GPTR zero-fills the block, so only 6 bytes are copied and
    // the last unit stays as the terminator.
    const std::size_t bytes = (std::size_t(text.size()) + 1) * sizeof(WCHAR);
    auto *copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, bytes));
    if (copy)
        std::memcpy(copy, text.utf16(), bytes - sizeof(WCHAR));
    return copy;
}
