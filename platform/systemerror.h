// Windows' words for a failed file call. The stand-in's file calls fail with an errno and
// build their reasons with the system's text for it ("Cannot move "<local path>" to
// "<local path>": Operation not permitted."): such a reason is the local detail, for the
// debug log. What the user is shown is what Windows says for the same failure: the Windows
// error code of the errno, and that code's system text. The one table of those texts;
// FormatMessageW reads it too.
#pragma once

#include "platform/windefs.h"

#include <QString>

namespace Platform {

class SystemError
{
public:
    // The Windows error code of a failed file call's errno (ENOSPC, EDQUOT and EFBIG:
    // ERROR_DISK_FULL; EACCES, EPERM and EROFS: ERROR_ACCESS_DENIED; ...); 0 for an errno
    // with no Windows counterpart here.
    static DWORD fromErrno(int errorNumber);
    // The code of the errno whose system text ends `detail` (a final "." aside); 0 when it
    // ends with none.
    static DWORD fromDetail(const QString &detail);
    // The system text of a Windows error code, as FormatMessage gives it but without the
    // line end ("There is not enough space on the disk."); empty for a code not in the table.
    static QString text(DWORD code);
    // What a message to the user may say of a failure whose local detail is `detail`: the
    // system text of the failure that ends it; else `detail` itself when it names nothing
    // on this computer's own file system (the machine folder, a /proc path), as the
    // engine's own reasons with Windows paths do; else empty.
    static QString shownReason(const QString &detail);
};

} // namespace Platform
