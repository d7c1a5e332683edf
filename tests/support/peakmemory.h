// How much memory this test process has needed at most: tests that bound the memory of a
// large transfer compare it before and after.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The peak resident memory of this process so far, in KiB.
qint64 peakResidentKiB();

// Runs `program` with `arguments` to its end, in this process's environment, and gives the
// peak resident memory of that process alone, in KiB; -1 when it could not start or did not
// exit. `exitCode` (may be null) receives its exit code.
qint64 peakResidentKiBOfRun(const QString &program, const QStringList &arguments, int *exitCode);
