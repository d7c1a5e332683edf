// corrimand-payload: copies a program file and appends a folder of packages to the copy as
// its payload. Names inside the folder become the entry names; virtual folders add entries
// that describe packages the program obtains elsewhere, without carrying them.

#include "install/selfextract.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>


namespace {

// A payload of thousands of files logs several lines per file: they go to the standard
// error output in large writes, warnings and errors at once, the rest at exit.
void bufferedMessageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fputc('\n', stderr);
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fflush(stderr);
}

int failWith(const QString &message)
{
    QTextStream(stderr) << "corrimand-payload: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything is written to the standard error output.
    static char errorBuffer[65536];
    std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof(errorBuffer));
    qInstallMessageHandler(bufferedMessageOutput);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corrimand-payload"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes OUTPUT: a copy of PROGRAM with the files of PACKAGES appended as its payload."));
    parser.addHelpOption();
    const QCommandLineOption virtualOption(
        QStringList{QStringLiteral("virtual")},
        QStringLiteral("Describes the files of FOLDER by virtual entries (name, size and properties, no data). "
                       "May be given more than once."),
        QStringLiteral("FOLDER"));
    parser.addOption(virtualOption);
    parser.addPositionalArgument(QStringLiteral("PROGRAM"), QStringLiteral("The program file to copy."));
    parser.addPositionalArgument(QStringLiteral("PACKAGES"), QStringLiteral("The folder of files to carry."));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"), QStringLiteral("The file to write."));
    parser.process(application);

    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 3)
        return failWith(QStringLiteral("expected PROGRAM, PACKAGES and OUTPUT; see --help"));

    const QFileInfo program(arguments.at(0));
    const QFileInfo packages(arguments.at(1));
    const QString output = arguments.at(2);
    if (!program.isFile())
        return failWith(QStringLiteral("the program \"%1\" is not a file").arg(program.filePath()));
    if (!packages.exists())
        return failWith(QStringLiteral("the packages \"%1\" do not exist").arg(packages.filePath()));

    QList<CSelfExtract::PayloadSource> virtualSources;
    for (const QString &folder : parser.values(virtualOption)) {
        const QFileInfo source(folder);
        if (!source.exists())
            return failWith(QStringLiteral("the virtual packages \"%1\" do not exist").arg(folder));
        virtualSources.append(CSelfExtract::PayloadSource(source));
    }

    CSelfExtract writer(program.filePath());
    if (!writer.writePayload({CSelfExtract::PayloadSource(packages)}, virtualSources, output))
        return failWith(writer.lastError());
    return 0;
}
