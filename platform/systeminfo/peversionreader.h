// Finds the version resource (RT_VERSION) of a PE file, 32-bit or 64-bit: DOS header,
// PE header, section table, then the resource directory tree. Every offset and count
// read from the file is checked against the file, so a truncated or hostile file
// fails cleanly.
#pragma once

#include "platform/windefs.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

namespace Platform {

class PeVersionReader
{
public:
    explicit PeVersionReader(const QString &localPath);

    // Reads the VS_VERSIONINFO block. On failure error() tells why: the file cannot be
    // opened, it is no PE file (ERROR_BAD_FORMAT) or it has no version resource
    // (ERROR_RESOURCE_TYPE_NOT_FOUND).
    bool read();

    QByteArray versionInfo() const { return m_versionInfo; }
    DWORD error() const { return m_error; }

private:
    struct Section
    {
        quint32 virtualAddress;
        quint32 rawSize;
        quint32 rawOffset;
    };

    bool fail(DWORD error);
    bool readAt(quint64 offset, void *buffer, quint64 size);
    bool readHeaders(quint32 &resourceRva);
    // File offset of size bytes at rva, which must lie in one section's file data;
    // sectionEnd receives the file offset where that section's data ends.
    bool fileOffsetOf(quint32 rva, quint32 size, quint64 &offset, quint64 &sectionEnd) const;
    // The data field of the entry with the given numeric id in the resource directory
    // at directoryOffset (relative to the resource root). With orFirst, a directory
    // without that id gives its first entry.
    bool findEntry(quint32 directoryOffset, quint32 id, bool orFirst, quint32 &data);

    QFile m_file;
    quint64 m_fileSize = 0;
    std::vector<Section> m_sections;
    quint64 m_resourceOffset = 0; // file offset of the resource root
    quint64 m_resourceSize = 0;   // bytes from the root to the end of its section
    QByteArray m_versionInfo;
    DWORD m_error = ERROR_SUCCESS;
};

} // namespace Platform
