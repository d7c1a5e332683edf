#include "platform/winmemory.h"

#include <cstdlib>
#include <cstring>

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    void *block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT)
        std::memset(block, 0, bytes == 0 ? 1 : bytes);
    return block;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    std::free(memory);
    return nullptr;
}
