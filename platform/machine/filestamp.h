// Identity of one version of a file: changes whenever the file is replaced or rewritten,
// also within the same millisecond (an atomic save gives a new inode). The change time is
// part of it because a writer can set the modification time back, but not the change time.
#pragma once

#include <QString>

#include <cstdint>

namespace Platform {

struct FileStamp
{
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    // The later of the two times: how recently this version was written.
    std::int64_t latestNs() const { return modifiedNs > changedNs ? modifiedNs : changedNs; }

    static FileStamp of(const QString &path);
    // The same for the entry `name` of the open folder `folderFd` (a link at the name is followed).
    static FileStamp at(int folderFd, const QString &name);
    bool operator==(const FileStamp &other) const;
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

} // namespace Platform
