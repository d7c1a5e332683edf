/*
 * Maps failures from file calls to Windows error codes and their standard messages. An errno value
 * maps through one shared table. A reason text maps when it ends with a table entry's wording, in
 * either SecureFile's form or the C library's. shownReason() turns a detail into text a user may
 * see: the Windows message when one is known, otherwise the detail itself, unless it names the
 * machine folder or a /proc path.
 */
#include "platform/systemerror.h"

#include "platform/machinefolder.h"
#include "platform/securefile.h"

#include <cerrno>
#include <cstring>

namespace Platform {

namespace {

// The errno values a file call meets, each with its Windows error code.
const struct
{
    int errorNumber;
    DWORD code;
} ErrnoCodes[] = {
    {ENOSPC, ERROR_DISK_FULL},           {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},            {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},        {EROFS, ERROR_ACCESS_DENIED},
    {ENOENT, ERROR_PATH_NOT_FOUND},      {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}, {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES}, {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},  {EIO, ERROR_IO_DEVICE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},   {EEXIST, ERROR_ALREADY_EXISTS},
};

// Compares against the trimmed detail with one trailing full stop dropped, so "open: <text>."
// still matches <text>. An empty text never matches; otherwise it would match every detail.
bool endsWith(const QString &detail, const QString &text)
{
    if (text.isEmpty())
        return false;
    QString end = detail.trimmed();
    if (end.endsWith(QLatin1Char('.')))
        end.chop(1);
    return end.endsWith(text);
}

} // namespace

DWORD SystemError::fromErrno(int errorNumber)
{
    // Several errno values share a code, so the map runs one way only: ENOSPC, EDQUOT and EFBIG
    // all give ERROR_DISK_FULL. An unlisted value gives 0.
    for (const auto &entry : ErrnoCodes) {
        if (entry.errorNumber == errorNumber)
            return entry.code;
    }
    return 0;
}

DWORD SystemError::fromDetail(const QString &detail)
{
    // Reasons carry the text through Qt's wording or the C library's (GLib's reasons).
    for (const auto &entry : ErrnoCodes) {
        // Entries are tried in table order, and the first whose wording ends the detail wins.
        if (endsWith(detail, SecureFile::errorText(entry.errorNumber))
            || endsWith(detail, QString::fromLocal8Bit(std::strerror(entry.errorNumber)))) {
            return entry.code;
        }
    }
    return 0;
}

QString SystemError::text(DWORD code)
{
    switch (code) {
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("The system cannot find the path specified.");
    case ERROR_TOO_MANY_OPEN_FILES:
        return QStringLiteral("The system cannot open the file.");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("Access is denied.");
    case ERROR_NOT_ENOUGH_MEMORY:
        return QStringLiteral("Not enough memory resources are available to process this command.");
    case ERROR_SHARING_VIOLATION:
        return QStringLiteral("The process cannot access the file because it is being used by another process.");
    case ERROR_DISK_FULL:
        return QStringLiteral("There is not enough space on the disk.");
    case ERROR_ALREADY_EXISTS:
        return QStringLiteral("Cannot create a file when that file already exists.");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("The filename or extension is too long.");
    case ERROR_IO_DEVICE:
        return QStringLiteral("The request could not be performed because of an I/O device error.");
    case ERROR_INSTALL_ALREADY_RUNNING:
        return QStringLiteral("Another installation is already in progress. Complete that installation before "
                              "proceeding with this install.");
    // Any other code, 0 included, gives an empty string, which shownReason() reads as no known
    // message.
    default:
        return QString();
    }
}

QString SystemError::shownReason(const QString &detail)
{
    const QString known = text(fromDetail(detail));
    if (!known.isEmpty())
        return known;
    // A raw detail naming the machine folder or a /proc path is held back, and an empty reason is
    // shown instead.
    if (detail.contains(MachineFolder::root()) || detail.contains(QLatin1String("/proc/")))
        return QString();
    return detail;
}

} // namespace Platform
