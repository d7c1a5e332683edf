#include "bench/startup/firstwindow.h"

#include <QElapsedTimer>

#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

struct FirstWindowTimer::Connection
{
    xcb_connection_t *connection = nullptr;
    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

FirstWindowTimer::FirstWindowTimer() = default;

FirstWindowTimer::~FirstWindowTimer()
{
    m_connection.reset();
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

bool FirstWindowTimer::start(QString *error)
{
    // -displayfd: the server picks a free display and writes its number to our pipe.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        *error = QStringLiteral("no pipe");
        return false;
    }
    m_server.setProgram(QStringLiteral("Xvfb"));
    m_server.setArguments({QStringLiteral("-displayfd"), QString::number(pipeFds[1]), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.start();
    ::close(pipeFds[1]);
    if (!m_server.waitForStarted(5000)) {
        ::close(pipeFds[0]);
        *error = QStringLiteral("Xvfb does not start");
        return false;
    }
    QByteArray number;
    pollfd waiting{pipeFds[0], POLLIN, 0};
    char byte = 0;
    while (::poll(&waiting, 1, 10000) > 0 && ::read(pipeFds[0], &byte, 1) == 1 && byte != '\n')
        number += byte;
    ::close(pipeFds[0]);
    if (number.isEmpty()) {
        *error = QStringLiteral("Xvfb names no display");
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number);

    m_connection = std::make_unique<Connection>();
    m_connection->connection = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(m_connection->connection)) {
        *error = QStringLiteral("cannot connect to %1").arg(m_display);
        return false;
    }
    // Map events of the root window's children: the programs' top-level windows.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection->connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection->connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection->connection);
    return true;
}

Bench::Sample FirstWindowTimer::timeToWindow(const QString &program, const QStringList &arguments)
{
    Bench::Sample result;
    xcb_connection_t *connection = m_connection->connection;
    // Events of an earlier run are not this run's.
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
        std::free(event);

    qputenv("DISPLAY", m_display.toLatin1());
    // A desktop session has its message bus; this display has none. Without an address the
    // accessibility bridge of both programs would try to start a bus (and wait for that);
    // with a dead one it learns at once that there is none.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QElapsedTimer timer;
    const pid_t pid = pid_t(Bench::startProcess(program, arguments, timer));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (pid < 0)
        return result;

    bool mapped = false;
    const int fd = xcb_get_file_descriptor(connection);
    while (!mapped && timer.elapsed() < 30000) {
        pollfd waiting{fd, POLLIN, 0};
        ::poll(&waiting, 1, 100);
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY && !mapped) {
                const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
                // Menus and tooltips are no window of their own.
                if (!map->override_redirect) {
                    result.seconds = double(timer.nsecsElapsed()) / 1e9;
                    mapped = true;
                }
            }
            std::free(event);
        }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    result.peakKiB = usage.ru_maxrss;
    result.ok = mapped;
    result.exitStatus = mapped ? 0 : -1;
    return result;
}
