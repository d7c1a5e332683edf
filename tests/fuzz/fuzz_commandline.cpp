// The program's command line. The input is split at NUL bytes into arguments after the
// program's own name. Whatever the arguments, reading them ends with a known UI level, and
// only a value switch left without its value at the end refuses the command line.

#include "fuzzsupport.h"

#include "app/commandline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialise();
    const QList<QByteArray> parts = FuzzSupport::bytes(data, size).split('\0');
    QStringList arguments{QStringLiteral("Corrimand.exe")};
    for (const QByteArray &part : parts)
        arguments.append(QString::fromUtf8(part));

    CStartupState state;
    const bool complete = CommandLine::apply(arguments, state);
    static const QStringList valueSwitches{QStringLiteral("--infile"), QStringLiteral("--adminfile"),
                                           QStringLiteral("--outfile"), QStringLiteral("--outdir"),
                                           QStringLiteral("--file")};
    if (!complete)
        FUZZ_CHECK(valueSwitches.contains(arguments.constLast()));

    const int base = UiLevel::base(state.uiLevel);
    FUZZ_CHECK(base == UiLevel::None || base == UiLevel::Basic || base == UiLevel::Reduced || base == UiLevel::Full);
    FUZZ_CHECK((state.uiLevel & ~(UiLevel::BaseMask | UiLevel::HideCancel | UiLevel::ProgressOnly | UiLevel::EndDialog)) == 0);
    // A property name is the text before the first "=" of its argument: never empty of one.
    for (auto it = state.propertyMap.constBegin(); it != state.propertyMap.constEnd(); ++it)
        FUZZ_CHECK(!it.key().contains(QLatin1Char('=')));
    return 0;
}
