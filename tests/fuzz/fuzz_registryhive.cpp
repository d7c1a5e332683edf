// The registry hive files of the machine folder, in the registry export text format. A text
// that reads is written back so that it reads again to the same tree: every key, value name,
// type and byte survives, and a second write gives the same text as the first.

#include "fuzzsupport.h"

#include "platform/registry/registryhive.h"

using Platform::RegistryHive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialise();
    const QByteArray text = FuzzSupport::bytes(data, size);
    for (const QString &root : {QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("HKEY_CURRENT_USER")}) {
        RegistryHive hive(root);
        RegistryHive::ParseError error;
        if (!hive.read(text, &error)) {
            // A failed read names a line of the text and leaves the hive empty.
            FUZZ_CHECK(error.line >= 1 && error.line <= text.count('\n') + 1);
            FUZZ_CHECK(!error.message.isEmpty());
            FUZZ_CHECK(hive.root().subKeys().empty() && hive.root().values().empty());
            continue;
        }
        const QByteArray written = hive.toText();
        RegistryHive again(root);
        RegistryHive::ParseError againError;
        FUZZ_CHECK(again.read(written, &againError));
        FUZZ_CHECK(again.toText() == written);
    }
    return 0;
}
