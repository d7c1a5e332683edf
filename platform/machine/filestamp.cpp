#include "platform/machine/filestamp.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace Platform {

namespace {

FileStamp stampOf(const struct stat &info)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    // Nanoseconds since the epoch: 2 s and 500 ns give 2000000500, so two writes within the same
    // second still differ.
    stamp.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

FileStamp FileStamp::of(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileStamp();
    return stampOf(info);
}

FileStamp FileStamp::at(int folderFd, const QString &name)
{
    struct stat info {};
    if (::fstatat(folderFd, QFile::encodeName(name).constData(), &info, 0) != 0)
        return FileStamp();
    return stampOf(info);
}

bool FileStamp::operator==(const FileStamp &other) const
{
    // Two failed stats compare equal on every field, so a file that stays missing counts as
    // unchanged.
    return exists == other.exists && device == other.device && inode == other.inode
        && size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

} // namespace Platform
