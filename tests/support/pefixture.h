// Minimal Windows executables (PE32 or PE32+) written by tests: headers, one section,
// and optionally a resource section holding a VS_VERSIONINFO with the given file and
// product versions. The layout is fixed, so tests can damage chosen fields.
#pragma once

#include <QByteArray>
#include <QVector>

class PeFixture
{
public:
    enum class Format { Pe32, Pe32Plus };

    // File offsets of the fixed layout.
    static constexpr int PeHeaderOffset = 0x40;          // "PE\0\0"
    static constexpr int SectionCountOffset = 0x46;
    static constexpr int OptionalHeaderSizeOffset = 0x54;
    static constexpr int OptionalHeaderOffset = 0x58;
    static constexpr int SectionDataOffset = 0x200;      // the one section's data
    static constexpr int SectionVirtualAddress = 0x1000;
    // Offsets inside the resource section.
    static constexpr int TypeDirectory = 0x00;
    static constexpr int NameDirectory = 0x18;
    static constexpr int LanguageDirectory = 0x30;
    static constexpr int DataEntry = 0x48;
    static constexpr int VersionInfo = 0x58;
    static constexpr int FixedFileInfo = VersionInfo + 40;

    // versions are four numbers each.
    static QByteArray withVersion(const QVector<quint16> &fileVersion,
                                  const QVector<quint16> &productVersion,
                                  Format format = Format::Pe32);
    // A valid executable with a code section and no resources at all.
    static QByteArray withoutResources(Format format = Format::Pe32);

    static int sectionTableOffset(Format format);
    // Offset of the resource entry of the data directories.
    static int resourceDirectoryEntryOffset(Format format);

    static void putWord(QByteArray &data, int offset, quint16 value);
    static void putDword(QByteArray &data, int offset, quint32 value);

private:
    static QByteArray image(Format format, const QByteArray &sectionName,
                            const QByteArray &sectionData, bool isResource);
    static QByteArray versionInfo(const QVector<quint16> &fileVersion,
                                  const QVector<quint16> &productVersion);
};
