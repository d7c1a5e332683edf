// A full disk for this test process: while the limit stands, no file may grow past the
// given size, and a write beyond it fails with EFBIG instead of raising SIGXFSZ. The limit
// and the signal's handling are restored when it goes out of scope.
#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Whether the limit was set; a test goes on only if it was.
    bool isSet() const { return m_set; }

private:
    struct rlimit m_previous {};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_read = false;
    bool m_set = false;
};
