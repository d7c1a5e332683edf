// The ".md5sum.txt" file beside a package. Its first line decides: the package passes only
// when that line begins with the package's whole digest.

#include "fuzzsupport.h"

#include "common/md5sumfile.h"

#include <QCryptographicHash>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialise();
    const QString package = FuzzSupport::scratchFolder() + QStringLiteral("/package.msi");
    static const QByteArray contents = QByteArrayLiteral("package contents");
    static const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(contents, QCryptographicHash::Md5).toHex());
    static const bool written = (FuzzSupport::writeFile(package, contents), true);
    Q_UNUSED(written);

    const QByteArray text = FuzzSupport::bytes(data, size);
    FuzzSupport::writeFile(Md5SumFile::sumFilePath(package), text);
    QString line;
    FUZZ_CHECK(Md5SumFile::readSumLine(package, &line));
    FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
    const bool matches = Md5SumFile::matchesSum(digest, line);
    // The digest's own bytes at the very start let the package pass.
    const QByteArray ascii = digest.toLatin1();
    if (text.startsWith(ascii))
        FUZZ_CHECK(matches);
    // Otherwise only text that reads as the digest does. Text mode drops every carriage
    // return first, wherever it stands, even inside a byte-order mark; then the mark, if
    // any, decides the width and order of the code units.
    if (matches) {
        QByteArray read = text;
        read.replace('\r', QByteArray());
        int start = 0;
        int width = 1;
        bool bigEndian = false;
        if (read.startsWith(QByteArray("\xFF\xFE\0\0", 4))) {
            start = 4, width = 4;
        } else if (read.startsWith(QByteArray("\0\0\xFE\xFF", 4))) {
            start = 4, width = 4, bigEndian = true;
        } else if (read.startsWith("\xFF\xFE")) {
            start = 2, width = 2;
        } else if (read.startsWith("\xFE\xFF")) {
            start = 2, width = 2, bigEndian = true;
        } else if (read.startsWith("\xEF\xBB\xBF")) {
            start = 3;
        }
        FUZZ_CHECK(read.size() >= start + ascii.size() * width);
        for (int i = 0; i < ascii.size(); ++i) {
            quint32 unit = 0;
            for (int b = 0; b < width; ++b) {
                const int at = start + i * width + (bigEndian ? b : width - 1 - b);
                unit = (unit << 8) | quint8(read.at(at));
            }
            FUZZ_CHECK(unit == quint32(quint8(ascii.at(i))));
        }
    }
    // A partial or an empty digest never passes.
    FUZZ_CHECK(!Md5SumFile::matchesSum(digest.left(31), line));
    FUZZ_CHECK(!Md5SumFile::matchesSum(QString(), line));
    return 0;
}
