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
    // The digest's own bytes at the very start let the package pass. Otherwise only text
    // that reads as the digest does: carriage returns (text mode) and a byte-order mark
    // are not part of the line.
    const QByteArray ascii = digest.toLatin1();
    if (text.startsWith(ascii))
        FUZZ_CHECK(matches);
    if (matches && !text.startsWith("\xFF\xFE") && !text.startsWith("\xFE\xFF")) {
        QByteArray read = text;
        read.replace('\r', QByteArray());
        if (read.startsWith("\xEF\xBB\xBF"))
            read.remove(0, 3);
        FUZZ_CHECK(read.startsWith(ascii));
    }
    // A partial or an empty digest never passes.
    FUZZ_CHECK(!Md5SumFile::matchesSum(digest.left(31), line));
    FUZZ_CHECK(!Md5SumFile::matchesSum(QString(), line));
    return 0;
}
