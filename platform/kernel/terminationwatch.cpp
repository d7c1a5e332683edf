#include "platform/terminationwatch.h"

#include <QString>
#include <QtGlobal>

#include <atomic>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace Platform {

namespace {

// A signal handler reaches nothing but what lives at file scope: the pipe's writing end of
// the one watch, and the first signal received (0: none yet). Both are lock-free atomics,
// which a handler may use.
std::atomic<int> s_writeFd{-1};
std::atomic<int> s_received{0};

void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (!s_received.compare_exchange_strong(none, signal)) {
        // Asked again while the first request is handled: end now. Both signals are blocked
        // while this handler runs, so the raised one arrives as soon as it returns.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        errno = savedErrno;
        return;
    }
    const unsigned char number = static_cast<unsigned char>(signal);
    const int fd = s_writeFd.load();
    if (fd >= 0) {
        // The pipe cannot be full: it only ever receives this one byte.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

// Ends the process by `signal` as its default action would have, from a thread that does
// not block it.
[[noreturn]] void endBy(int signal)
{
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Not reached unless something ignores the signal regardless: the same status.
    ::_exit(TerminationWatch::exitStatusOf(signal));
}

} // namespace

TerminationWatch::TerminationWatch(Ending ending)
    : m_ending(std::move(ending))
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        qWarning("Cannot watch for SIGINT and SIGTERM: %s", qPrintable(qt_error_string(errno)));
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    s_received.store(0);
    s_writeFd.store(m_writeFd);
    m_thread = std::thread(&TerminationWatch::watch, this);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_previousInterrupt);
    ::sigaction(SIGTERM, &action, &m_previousTerminate);
}

TerminationWatch::~TerminationWatch()
{
    if (!m_thread.joinable())
        return;
    ::sigaction(SIGINT, &m_previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &m_previousTerminate, nullptr);
    // A signal received by now is being handled and ends the process; otherwise the byte 0
    // tells the thread to stop.
    int none = 0;
    if (s_received.compare_exchange_strong(none, -1)) {
        const unsigned char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_writeFd, &stop, 1);
    }
    m_thread.join();
    s_writeFd.store(-1);
    ::close(m_readFd);
    ::close(m_writeFd);
}

const char *TerminationWatch::signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "a signal";
    }
}

void TerminationWatch::watch()
{
    unsigned char number = 0;
    ssize_t got = 0;
    do {
        got = ::read(m_readFd, &number, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1 || number == 0)
        return;
    if (m_ending)
        m_ending(number);
    endBy(number);
}

} // namespace Platform
