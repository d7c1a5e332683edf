// journal.log: one line per side effect the real platform would carry out
// (restart, restore point, process started through the shell, ...).
#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

class Journal
{
public:
    // Appends "<ISO time> <line>" and flushes; safe across threads and processes.
    static void append(const QString &line);
    // The journal's lines without their time stamps, for tests and the demo.
    static QStringList entries();
};

} // namespace Platform
