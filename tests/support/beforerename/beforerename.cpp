// A fault of our own for tests, loaded into a child process with LD_PRELOAD: the first time
// the child is about to rename an entry whose name holds a given text, it is killed there
// (SIGKILL, as a crash or a power cut would stop it), or a folder is moved away and a link
// to it left at its place (as another program could do at that very moment), and the
// rename goes on. The moment is chosen exactly, where a test that watches from outside
// could only hope to be quick enough.
//
//   CORRIMAND_BEFORE_RENAME_NAME   the text the renamed entry's name holds
//   CORRIMAND_BEFORE_RENAME_MOVE   "FOLDER\nWHERE": move FOLDER to WHERE and link it; kill when not set
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using RenameAt = int (*)(int, const char *, int, const char *);
using RenameAt2 = int (*)(int, const char *, int, const char *, unsigned int);

std::atomic<bool> done{false};

RenameAt realRenameAt()
{
    static const auto real = reinterpret_cast<RenameAt>(::dlsym(RTLD_NEXT, "renameat"));
    return real;
}

void beforeRename(const char *name)
{
    const char *wanted = std::getenv("CORRIMAND_BEFORE_RENAME_NAME");
    if (!wanted || !*wanted || !name || !std::strstr(name, wanted))
        return;
    if (done.exchange(true))
        return;
    const char *move = std::getenv("CORRIMAND_BEFORE_RENAME_MOVE");
    if (!move || !*move) {
        ::kill(::getpid(), SIGKILL);
        return;
    }
    const std::string both(move);
    const std::size_t split = both.find('\n');
    if (split == std::string::npos)
        return;
    const std::string folder = both.substr(0, split);
    const std::string where = both.substr(split + 1);
    if (realRenameAt()(AT_FDCWD, folder.c_str(), AT_FDCWD, where.c_str()) == 0)
        ::symlinkat(where.c_str(), AT_FDCWD, folder.c_str());
}

} // namespace

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    beforeRename(from);
    return realRenameAt()(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    static const auto real = reinterpret_cast<RenameAt2>(::dlsym(RTLD_NEXT, "renameat2"));
    beforeRename(from);
    return real(fromFolder, from, toFolder, to, flags);
}
