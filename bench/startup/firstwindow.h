// The time from starting a program to its first top-level window being mapped, on a private
// X server (Xvfb on a display it picks itself). The benchmark listens on the server's root
// window for map events, so the moment is the server's own, not a poll.
#pragma once

#include "bench/common/benchrun.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class FirstWindowTimer
{
public:
    FirstWindowTimer();
    ~FirstWindowTimer();
    FirstWindowTimer(const FirstWindowTimer &) = delete;
    FirstWindowTimer &operator=(const FirstWindowTimer &) = delete;

    // Starts the server and connects to it; false with the reason when it cannot.
    bool start(QString *error);
    // Starts program with arguments on the server and waits (up to 30 s) for its first
    // mapped top-level window; then ends the program. The sample's seconds run from the
    // start to the map; ok when the window came.
    Bench::Sample timeToWindow(const QString &program, const QStringList &arguments);

private:
    struct Connection;
    QProcess m_server;
    QString m_display;
    std::unique_ptr<Connection> m_connection;
};
