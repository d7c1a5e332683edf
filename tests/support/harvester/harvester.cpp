// The test usage harvester. Each entry point appends one line to "harvester.log" in the
// machine folder ($CORRIMAND_MACHINE):
//   LogSessionConfigStr2 send=<0|1> text=<session text>
//   _runHarvester@4 <argument>
//   ShutdownUsageTracking_Enabled
//   ShutdownUsageTracking_Disabled
// A file "harvester.wait" in the machine folder holding a number of milliseconds makes the
// session call wait that long before it writes its line.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define HARVESTER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex logLock;

std::string machineFile(const char *name)
{
    const char *machine = std::getenv("CORRIMAND_MACHINE");
    if (!machine || !*machine)
        return std::string();
    return std::string(machine) + "/" + name;
}

// The log is never written through a link: a symbolic link at its name is not followed, and
// a file with a second name (a hard link) may be someone else's file; the line is then left
// out and the reason goes to stderr.
void appendLine(const std::string &line)
{
    const std::string path = machineFile("harvester.log");
    if (path.empty())
        return;
    std::lock_guard<std::mutex> locker(logLock);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "harvester: %s cannot be written: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        std::fprintf(stderr, "harvester: %s is not a file of its own name; nothing is written\n", path.c_str());
        ::close(fd);
        return;
    }
    const std::string text = line + '\n';
    const char *data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= size_t(written);
    }
    ::close(fd);
}

// UTF-16 (zero-terminated) to UTF-8.
std::string utf8(const char16_t *text)
{
    std::string out;
    for (const char16_t *p = text; p && *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

long sessionWaitMs()
{
    const std::string path = machineFile("harvester.wait");
    if (path.empty())
        return 0;
    std::ifstream in(path);
    long milliseconds = 0;
    if (in >> milliseconds)
        return milliseconds;
    return 0;
}

} // namespace

HARVESTER_EXPORT void LogSessionConfigStr2(const char16_t *text, int send)
{
    const long wait = sessionWaitMs();
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    appendLine("LogSessionConfigStr2 send=" + std::to_string(send) + " text=" + utf8(text));
}

// Exported as "_runHarvester@4": the placeholder below is renamed after linking.
HARVESTER_EXPORT void runHarvester(int argument) __asm__("_runHarvesteq_v");
void runHarvester(int argument)
{
    appendLine("_runHarvester@4 " + std::to_string(argument));
}

HARVESTER_EXPORT void ShutdownUsageTracking_Enabled()
{
    appendLine("ShutdownUsageTracking_Enabled");
}

HARVESTER_EXPORT void ShutdownUsageTracking_Disabled()
{
    appendLine("ShutdownUsageTracking_Disabled");
}
