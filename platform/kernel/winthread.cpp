#include "platform/winthread.h"

#include <sys/types.h>
#include <unistd.h>

DWORD GetCurrentThreadId()
{
    // The kernel's thread id is what a Windows thread id is to Windows: a small
    // number that tells the threads of all processes apart.
    return static_cast<DWORD>(::gettid());
}
