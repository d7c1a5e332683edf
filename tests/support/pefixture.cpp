/*
 * Builds small PE images byte by byte in one fixed layout: image writes the headers, one section
 * header and the section data, and withVersion first assembles a resource section whose one-entry
 * directories lead to a version block made of nested versionNode records. Every field goes in
 * little-endian through putWord and putDword, at offsets that the header constants and both offset
 * helpers share with tests, so a test can patch a chosen field afterwards.
 */
#include "tests/support/pefixture.h"

#include <QString>
#include <QtEndian>

namespace {

constexpr int FileAlignment = 0x200;

void padTo4(QByteArray &data)
{
    while (data.size() % 4)
        data.append('\0');
}

// One node of a version resource tree: header, key, value, children.
QByteArray versionNode(const QString &key, quint16 type, const QByteArray &value,
                       quint16 valueLength, const QByteArray &children)
{
    QByteArray node(6, '\0');
    // Each key character goes out low byte first, then two zero bytes end the key: "Translation"
    // gives 6 + 22 + 2 = 30 bytes, padded to 32 before the value. The 6 header bytes are filled
    // last, once the total length is known.
    for (const QChar c : key)
        node.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    node.append(2, '\0');
    padTo4(node);
    node += value;
    if (!children.isEmpty()) {
        padTo4(node);
        node += children;
    }
    // Traced through versionInfo: Translation is 32 + 4 = 36 bytes, VarFileInfo 32 + 36 = 68, and
    // VS_VERSION_INFO 40 + 52 + 68 = 160; its 40-byte head is why FixedFileInfo sits at
    // VersionInfo + 40.
    PeFixture::putWord(node, 0, quint16(node.size()));
    PeFixture::putWord(node, 2, valueLength);
    PeFixture::putWord(node, 4, type);
    return node;
}

} // namespace

void PeFixture::putWord(QByteArray &data, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, data.data() + offset);
}

void PeFixture::putDword(QByteArray &data, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, data.data() + offset);
}

int PeFixture::sectionTableOffset(Format format)
{
    return OptionalHeaderOffset + (format == Format::Pe32 ? 224 : 240);
}

int PeFixture::resourceDirectoryEntryOffset(Format format)
{
    return OptionalHeaderOffset + (format == Format::Pe32 ? 96 : 112) + 2 * 8;
}

QByteArray PeFixture::versionInfo(const QVector<quint16> &fileVersion,
                                  const QVector<quint16> &productVersion)
{
    QByteArray fixed(52, '\0');
    putDword(fixed, 0, 0xFEEF04BD);
    putDword(fixed, 4, 0x00010000);
    // Each pair of numbers is packed high then low: file version {1, 2, 3, 4} gives 0x00010002
    // here and 0x00030004 below. QVector::value yields 0 for a missing number.
    putDword(fixed, 8, quint32(fileVersion.value(0)) << 16 | fileVersion.value(1));
    putDword(fixed, 12, quint32(fileVersion.value(2)) << 16 | fileVersion.value(3));
    putDword(fixed, 16, quint32(productVersion.value(0)) << 16 | productVersion.value(1));
    putDword(fixed, 20, quint32(productVersion.value(2)) << 16 | productVersion.value(3));
    putDword(fixed, 24, 0x3F);
    putDword(fixed, 32, 0x00040004);
    putDword(fixed, 36, 1);

    QByteArray translation(4, '\0');
    putWord(translation, 0, 0x0409);
    putWord(translation, 2, 0x04B0);
    const QByteArray var = versionNode(QStringLiteral("Translation"), 0, translation, 4, QByteArray());
    const QByteArray varFileInfo = versionNode(QStringLiteral("VarFileInfo"), 1, QByteArray(), 0, var);
    return versionNode(QStringLiteral("VS_VERSION_INFO"), 0, fixed, 52, varFileInfo);
}

QByteArray PeFixture::withVersion(const QVector<quint16> &fileVersion,
                                  const QVector<quint16> &productVersion, Format format)
{
    const QByteArray block = versionInfo(fileVersion, productVersion);
    // The directories and the data entry fill the first VersionInfo bytes, all zeroed, so only
    // counts, ids and offsets need writing; the version block follows directly.
    QByteArray resources(VersionInfo, '\0');
    // Type directory: one id entry, RT_VERSION (16).
    putWord(resources, TypeDirectory + 14, 1);
    putDword(resources, TypeDirectory + 16, 16);
    // Each directory is 0x18 bytes, with its one entry at +16. The high bit marks an entry that
    // leads to another directory; the language entry leaves it clear because it leads to the data
    // entry.
    putDword(resources, TypeDirectory + 20, 0x80000000u | NameDirectory);
    // Name directory: one id entry, 1.
    putWord(resources, NameDirectory + 14, 1);
    putDword(resources, NameDirectory + 16, 1);
    putDword(resources, NameDirectory + 20, 0x80000000u | LanguageDirectory);
    // Language directory: one id entry, US English, pointing at a data entry.
    putWord(resources, LanguageDirectory + 14, 1);
    putDword(resources, LanguageDirectory + 16, 0x0409);
    putDword(resources, LanguageDirectory + 20, DataEntry);
    // The data entry holds a virtual address, not a section offset: 0x1000 + 0x58 = 0x1058.
    putDword(resources, DataEntry, SectionVirtualAddress + VersionInfo);
    putDword(resources, DataEntry + 4, quint32(block.size()));
    resources += block;
    return image(format, QByteArrayLiteral(".rsrc"), resources, true);
}

QByteArray PeFixture::withoutResources(Format format)
{
    return image(format, QByteArrayLiteral(".text"), QByteArray(16, '\xC3'), false);
}

QByteArray PeFixture::image(Format format, const QByteArray &sectionName,
                            const QByteArray &sectionData, bool isResource)
{
    const bool pe32 = format == Format::Pe32;
    // Section data is rounded up to FileAlignment: 16 bytes of code and the 88 + 160 = 248
    // resource bytes both take 0x200, so either file is 0x400 bytes.
    const int rawSize = (sectionData.size() + FileAlignment - 1) / FileAlignment * FileAlignment;
    QByteArray file(SectionDataOffset + rawSize, '\0');

    file[0] = 'M';
    file[1] = 'Z';
    putDword(file, 0x3C, PeHeaderOffset);
    file.replace(PeHeaderOffset, 4, QByteArray("PE\0\0", 4));
    putWord(file, PeHeaderOffset + 4, pe32 ? 0x014C : 0x8664);
    putWord(file, SectionCountOffset, 1);
    putWord(file, OptionalHeaderSizeOffset, pe32 ? 224 : 240);
    putWord(file, PeHeaderOffset + 22, pe32 ? 0x0102 : 0x0022);

    const int optional = OptionalHeaderOffset;
    putWord(file, optional, pe32 ? 0x10B : 0x20B);
    if (pe32)
        putDword(file, optional + 28, 0x00400000);
    else
        putDword(file, optional + 24, 0x00400000);
    putDword(file, optional + 32, 0x1000);
    putDword(file, optional + 36, FileAlignment);
    putWord(file, optional + 40, 6);
    putWord(file, optional + 48, 6);
    putDword(file, optional + 56, SectionVirtualAddress + 0x1000);
    putDword(file, optional + 60, SectionDataOffset);
    putWord(file, optional + 68, 2); // GUI subsystem
    putDword(file, optional + (pe32 ? 92 : 108), 16);
    if (isResource) {
        // Only the resource image fills this directory entry, at 0x58 + 96 + 16 = 0xC8 for PE32;
        // the other image leaves it zero.
        putDword(file, resourceDirectoryEntryOffset(format), SectionVirtualAddress);
        putDword(file, resourceDirectoryEntryOffset(format) + 4, quint32(sectionData.size()));
    }

    // The section table follows the optional header, at 0x138 for PE32 and 0x148 for PE32+; the
    // name keeps zero padding past its bytes.
    const int section = sectionTableOffset(format);
    file.replace(section, sectionName.size(), sectionName);
    putDword(file, section + 8, quint32(sectionData.size()));
    putDword(file, section + 12, SectionVirtualAddress);
    putDword(file, section + 16, quint32(rawSize));
    putDword(file, section + 20, SectionDataOffset);
    putDword(file, section + 36, isResource ? 0x40000040 : 0x60000020);

    file.replace(SectionDataOffset, sectionData.size(), sectionData);
    return file;
}
