// How little a download may receive before it counts as stalled. A server that drips a
// byte now and then never trips the inactivity time-out, and would keep an unattended run
// going for ever: a transfer that receives fewer than `minimumBytes` within any `window`
// fails with a time-out instead.
//
// The limits are fixed for the program; tests shorten them with the environment variable
// CORRIMAND_TEST_DOWNLOAD_PROGRESS="<seconds>:<bytes>" (fewer than <bytes> in <seconds>
// fail the transfer).
#pragma once

#include <QString>
#include <QtGlobal>

namespace QtDownloader {

struct ProgressLimit
{
    static constexpr const char *TestVariable = "CORRIMAND_TEST_DOWNLOAD_PROGRESS";

    // Five minutes below four bytes a second on average.
    int windowMs = 5 * 60 * 1000;
    qint64 minimumBytes = 5 * 60 * 4;

    // The program's limits, or the test setting's when it is set and well-formed.
    static ProgressLimit fromEnvironment();
    // "<seconds>:<bytes>" with seconds of at least 1 and bytes of at least 1; false otherwise.
    static bool parse(const QString &text, ProgressLimit *limit);
};

} // namespace QtDownloader
