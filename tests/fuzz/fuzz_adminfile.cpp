// The admin file an administrator places beside the program: an XML document of
// properties, read through the bounded XML reader. A published file adds at least one
// property; markers ("$...") never become properties; a property set before the file was
// read keeps its place unless the file names it.

#include "fuzzsupport.h"

#include "app/adminfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialise();
    const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/admin.xml");
    FuzzSupport::writeFile(path, FuzzSupport::bytes(data, size));

    QMap<QString, QString> properties;
    properties.insert(QStringLiteral("PRESET_BY_COMMAND_LINE"), QStringLiteral("1"));
    const bool loaded = loadAdminFile(path, properties);
    if (loaded)
        FUZZ_CHECK(properties.size() > 1);
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        FUZZ_CHECK(!it.key().startsWith(QLatin1Char('$')));
    return 0;
}
