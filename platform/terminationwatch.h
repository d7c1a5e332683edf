// Lets the program say how it ends when SIGINT (Ctrl+C) or SIGTERM (kill, a shutdown) asks
// it to end. The signal handler only writes the signal's number into a pipe, which is all a
// handler may safely do while any thread may hold any lock; a thread of this object reads
// it, calls `ending` there, where logging is safe, and then ends the process by the same
// signal with its default action, so that whoever started the program sees that signal (a
// shell: 128 + its number), and nothing is cleaned up that a kill would not leave either.
// A second such signal while `ending` runs ends the process at once.
#pragma once

#include <functional>
#include <thread>

#include <csignal>

namespace Platform {

class TerminationWatch
{
public:
    using Ending = std::function<void(int signal)>;

    // Takes over SIGINT and SIGTERM for as long as it lives; one at a time in a process.
    explicit TerminationWatch(Ending ending);
    // Gives both signals back their earlier actions, then stops and joins the thread.
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch &) = delete;
    TerminationWatch &operator=(const TerminationWatch &) = delete;

    bool isActive() const { return m_thread.joinable(); }

    // "SIGINT" or "SIGTERM".
    static const char *signalName(int signal);
    // The exit status a shell reports for a process the signal ended.
    static int exitStatusOf(int signal) { return 128 + signal; }

private:
    void watch();

    Ending m_ending;
    int m_readFd = -1;
    int m_writeFd = -1;
    struct sigaction m_previousInterrupt = {};
    struct sigaction m_previousTerminate = {};
    std::thread m_thread;
};

} // namespace Platform
