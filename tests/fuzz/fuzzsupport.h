// Shared by the fuzz targets: a quiet Qt, a scratch folder per process and the check that
// turns a broken promise of the code under test into a crash the fuzzer records.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace FuzzSupport {

// Silences Qt's messages (the readers log every entry; printing them would slow a fuzzing
// run down a hundredfold) and makes the scratch folder. Safe to call on every input.
void initialise();
// A folder of this process only, removed at exit; on a memory file system where there is one.
QString scratchFolder();
QByteArray bytes(const uint8_t *data, size_t size);
// Writes data to path, replacing it; aborts when that fails, since the run would test nothing.
void writeFile(const QString &path, const QByteArray &data);
// Removes everything below folder and the folder itself.
void removeTree(const QString &folder);
// Reports the broken expectation and aborts.
[[noreturn]] void fail(const char *file, int line, const char *expression);

} // namespace FuzzSupport

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            FuzzSupport::fail(__FILE__, __LINE__, #condition);                                     \
    } while (false)
