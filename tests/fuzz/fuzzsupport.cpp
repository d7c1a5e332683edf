/*
 * Holds the helpers the fuzz targets share. initialise runs its setup once per process: it mutes
 * Qt's message output unless CORRIMAND_FUZZ_VERBOSE is set, and it creates the scratch folder.
 * scratchFolder returns the path of that same folder on every call. writeFile and fail abort the
 * process when something goes wrong, so the fuzzer records a crash instead of a run that tested
 * nothing.
 */
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace FuzzSupport {

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

QTemporaryDir &scratch()
{
    // Made on first use and kept for the rest of the process; at exit the unique_ptr destroys the
    // QTemporaryDir, which deletes the folder. /dev/shm is used only when it is a writable
    // directory, otherwise the system temporary path.
    static std::unique_ptr<QTemporaryDir> folder = [] {
        const QFileInfo memory(QStringLiteral("/dev/shm"));
        const QString base = memory.isDir() && memory.isWritable() ? memory.absoluteFilePath() : QDir::tempPath();
        auto made = std::make_unique<QTemporaryDir>(base + QStringLiteral("/corrimand-fuzz-XXXXXX"));
        if (!made->isValid()) {
            std::fprintf(stderr, "cannot make a scratch folder below %s\n", qPrintable(base));
            std::abort();
        }
        return made;
    }();
    return *folder;
}

} // namespace

void initialise()
{
    // The static's initialiser runs once, so calling initialise for every input costs only a check
    // after the first.
    static const bool done = [] {
        if (!qEnvironmentVariableIsSet("CORRIMAND_FUZZ_VERBOSE"))
            qInstallMessageHandler(dropMessage);
        scratch();
        return true;
    }();
    Q_UNUSED(done);
}

QString scratchFolder()
{
    return scratch().path();
}

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Any of three things counts as failure: the open fails, fewer bytes are written than given,
    // or the flush fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        std::abort();
    }
}

void removeTree(const QString &folder)
{
    QDir(folder).removeRecursively();
}

void fail(const char *file, int line, const char *expression)
{
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, expression);
    std::abort();
}

} // namespace FuzzSupport
