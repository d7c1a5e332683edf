/*
 * Lowers this process's file-size soft limit with SIGXFSZ ignored, and the destructor restores
 * both, but only when the old limit could be read.
 */
#include "tests/support/filesizelimit.h"

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
        return;
    m_read = true;
    m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = m_previous;
    full.rlim_cur = rlim_t(bytes);
    m_set = ::setrlimit(RLIMIT_FSIZE, &full) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_read)
        return;
    if (m_set)
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
    ::signal(SIGXFSZ, m_previousHandler);
}
