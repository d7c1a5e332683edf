// The payload appended to the program file: the locator, the table and every entry's record,
// and the extraction of what the table lists (stored and compressed data). The input is the
// whole program file. Whatever it holds, extraction writes nothing outside its destination,
// and a successful extraction leaves the last entry's file with the size the table gives.

#include "fuzzsupport.h"

#include "install/selfextract.h"
#include "platform/windowspath.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

// Every file below the scratch folder is the program file or lies inside destination.
void checkNothingOutside(const QString &scratch, const QString &program, const QString &destination)
{
    const QString inside = QFileInfo(destination).canonicalFilePath() + QLatin1Char('/');
    QDirIterator it(scratch, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == program || path == destination)
            continue;
        FUZZ_CHECK(QFileInfo(path).canonicalFilePath().startsWith(inside));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialise();
    const QString scratch = FuzzSupport::scratchFolder();
    const QString program = scratch + QStringLiteral("/program.exe");
    const QString destination = scratch + QStringLiteral("/out");
    FuzzSupport::writeFile(program, FuzzSupport::bytes(data, size));
    FuzzSupport::removeTree(destination);

    QList<PayloadFileEntry> table;
    {
        CSelfExtract payload(program);
        if (!payload.readFileList(table)) {
            FUZZ_CHECK(!payload.extractAll(QDir(destination)));
        } else {
            for (const PayloadFileEntry &entry : qAsConst(table)) {
                FUZZ_CHECK(entry.offset >= 0 && entry.storedSize >= 0 && entry.size >= 0);
                FUZZ_CHECK(entry.offset + entry.storedSize <= qint64(size));
            }
            if (payload.extractAll(QDir(destination))) {
                for (int i = table.size() - 1; i >= 0; --i) {
                    const PayloadFileEntry &last = table.at(i);
                    if (last.isVirtual)
                        continue;
                    const QFileInfo written(destination + QLatin1Char('/') + Platform::WindowsPath::toSlashes(last.name));
                    FUZZ_CHECK(written.isFile() && written.size() == last.size);
                    break;
                }
            }
        }
    }
    checkNothingOutside(scratch, program, destination);

    // One entry by name, without its path, as the program takes single files.
    if (!table.isEmpty()) {
        FuzzSupport::removeTree(destination);
        CSelfExtract payload(program);
        payload.extractFileByName(table.constLast().name, QDir(destination), false);
        checkNothingOutside(scratch, program, destination);
    }
    FuzzSupport::removeTree(destination);
    return 0;
}
