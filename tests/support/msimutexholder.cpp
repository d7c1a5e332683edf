// Another installation, as far as the installation page can see it: holds
// "Global\_MSIExecute" of the machine folder in $CORRIMAND_MACHINE until its standard
// input closes or the given milliseconds have passed. Prints "held" once it owns the mutex.
#include "platform/winsync.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    const int holdMs = argc > 1 ? std::atoi(argv[1]) : 60000;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\_MSIExecute");
    if (!mutex || WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "msimutexholder: the mutex is not free\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);

    pollfd input{0, POLLIN, 0};
    poll(&input, 1, holdMs);

    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}
