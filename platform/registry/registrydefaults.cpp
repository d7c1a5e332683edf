/*
 * Builds the starting contents of a new registry hive from fixed tables of values, one for
 * HKEY_LOCAL_MACHINE covering both the native and WOW6432Node paths and one for HKEY_CURRENT_USER.
 * Each entry's key path is created under the hive root, and its data is encoded into the bytes
 * that setValue stores.
 */
#include "platform/registry/registrydefaults.h"

#include "platform/winreg.h"

#include <QtEndian>

namespace Platform {

namespace {

// One value to set: `key` is a backslash-separated path below the hive root, and `isDword` chooses
// whether `number` or `text` is used.
struct DefaultValue
{
    const char *key;
    const char *name;
    bool isDword;
    const char *text; // REG_SZ
    quint32 number;   // REG_DWORD
};

// Physical paths: the 32-bit program's view of HKLM\SOFTWARE is SOFTWARE\WOW6432Node.
const DefaultValue machineValues[] = {
    {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", false, "C:\\Program Files", 0},
    {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", false,
     "C:\\Program Files\\Common Files", 0},
    {"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", false,
     "C:\\Program Files (x86)", 0},
    {"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", false,
     "C:\\Program Files (x86)\\Common Files", 0},
    {"SOFTWARE\\Microsoft\\Internet Explorer", "svcVersion", false, "11.0.19041.1", 0},
    {"SOFTWARE\\Microsoft\\Internet Explorer", "Version", false, "9.11.19041.0", 0},
    {"SOFTWARE\\WOW6432Node\\Microsoft\\Internet Explorer", "svcVersion", false, "11.0.19041.1", 0},
    {"SOFTWARE\\WOW6432Node\\Microsoft\\Internet Explorer", "Version", false, "9.11.19041.0", 0},
};

// ProxyEnable is stored as a DWORD of 0.
const DefaultValue userValues[] = {
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "ProxyEnable", true, nullptr, 0},
};

template<std::size_t N>
void fill(RegistryHive &hive, const DefaultValue (&values)[N])
{
    for (const DefaultValue &value : values) {
        // Walks down from the root one path part at a time, calling addSubKey for each, so that
        // the value lands at the deepest key.
        RegistryKey *key = &hive.root();
        for (const QString &name : QString::fromLatin1(value.key).split(QLatin1Char('\\')))
            key = key->addSubKey(name);
        QByteArray data;
        if (value.isDword) {
            // A DWORD is four bytes, lowest byte first: 0 gives 00 00 00 00.
            data.resize(4);
            qToLittleEndian(value.number, data.data());
            key->setValue(QLatin1String(value.name), REG_DWORD, data);
        } else {
            // REG_SZ data is UTF-16 with a terminating zero: "C:\Program Files" has 16 characters,
            // so 17 units and 34 bytes are stored.
            const QString text = QString::fromLatin1(value.text) + QChar(0);
            data = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            key->setValue(QLatin1String(value.name), REG_SZ, data);
        }
    }
}

} // namespace

void RegistryDefaults::fillMachine(RegistryHive &hive)
{
    fill(hive, machineValues);
}

void RegistryDefaults::fillUser(RegistryHive &hive)
{
    fill(hive, userValues);
}

} // namespace Platform
