/*
 * Writes a line to standard output or standard error: the text in the local 8-bit encoding, plus a
 * newline, flushed at once.
 */
#include "app/consoleoutput.h"

#include <cstdio>

namespace {

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

namespace ConsoleOutput {

void printOut(const QString &text)
{
    write(stdout, text);
}

void printError(const QString &text)
{
    write(stderr, text);
}

} // namespace ConsoleOutput
