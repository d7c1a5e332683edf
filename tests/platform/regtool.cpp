// A second process for the registry tests: sets or reads values of the stand-in machine
// that $CORRIMAND_MACHINE names.
//
//   regtool set HKCU|HKLM <key> <value name> <type> <hex bytes>
//   regtool get HKCU|HKLM <key> <value name>        prints "<type> <hex bytes>"
//   regtool setmany HKCU|HKLM <key> <name prefix> <count>
//
// Prints "error <code>" and exits with 1 when a registry call fails.
#include "platform/winreg.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

// Returns a pointer into the QString's own UTF-16 buffer, so it stays valid only while that string
// lives unchanged. Each caller passes a string that outlives the registry call it feeds.
LPCWSTR wide(const QString &text)
{
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

// Prints the code on stdout as "error <code>" and hands back 1, which main returns as the exit
// status.
int fail(LONG error)
{
    std::printf("error %d\n", int(error));
    return 1;
}

// RegCreateKeyExW opens the key if it exists and creates it otherwise, asking only for the right
// to set values. The first failing code is returned, and the handle is closed whether or not the
// write succeeds.
LONG setValue(HKEY root, const QString &key, const QString &name, DWORD type, const QByteArray &data)
{
    HKEY handle = nullptr;
    LONG result = RegCreateKeyExW(root, wide(key), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result = RegSetValueExW(handle, wide(name), 0, type,
                            reinterpret_cast<const BYTE *>(data.constData()), DWORD(data.size()));
    RegCloseKey(handle);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name, so args[0] is the command and args[1] the root.
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: regtool set|get|setmany HKCU|HKLM key name ...\n");
        return 2;
    }
    // Any root text other than exactly "HKLM" selects HKCU.
    const HKEY root = args.at(1) == QLatin1String("HKLM") ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const QString &command = args.at(0);
    const QString &key = args.at(2);
    const QString &name = args.at(3);

    if (command == QLatin1String("set") && args.size() == 6) {
        // The type must be a decimal number; text that does not parse gives type 0.
        const LONG result = setValue(root, key, name, args.at(4).toUInt(),
                                     QByteArray::fromHex(args.at(5).toLatin1()));
        return result == ERROR_SUCCESS ? 0 : fail(result);
    }
    if (command == QLatin1String("setmany") && args.size() == 5) {
        // A count that is not a number becomes 0, so nothing is written and the tool exits with 0.
        const int count = args.at(4).toInt();
        for (int i = 0; i < count; ++i) {
            // REG_SZ data is the UTF-16 text with its terminating NUL, two bytes per unit: for i =
            // 12 the value is "12" plus NUL, 3 units and 6 bytes.
            const QString text = QString::number(i) + QChar(0);
            const QByteArray data(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            const LONG result = setValue(root, key, name + QString::number(i), REG_SZ, data);
            if (result != ERROR_SUCCESS)
                return fail(result);
        }
        return 0;
    }
    if (command == QLatin1String("get") && args.size() == 4) {
        HKEY handle = nullptr;
        LONG result = RegOpenKeyExW(root, wide(key), 0, KEY_QUERY_VALUE, &handle);
        if (result != ERROR_SUCCESS)
            return fail(result);
        DWORD type = 0;
        DWORD size = 0;
        // The first query passes no buffer and only learns the size. The second query fills a
        // buffer of exactly that size.
        result = RegQueryValueExW(handle, wide(name), nullptr, &type, nullptr, &size);
        QByteArray data(int(size), '\0');
        if (result == ERROR_SUCCESS)
            result = RegQueryValueExW(handle, wide(name), nullptr, &type,
                                      reinterpret_cast<BYTE *>(data.data()), &size);
        RegCloseKey(handle);
        if (result != ERROR_SUCCESS)
            return fail(result);
        // Prints the type in decimal and the data in lowercase hex, the same form that "set"
        // takes.
        std::printf("%u %s\n", unsigned(type), data.toHex().constData());
        return 0;
    }
    std::fprintf(stderr, "regtool: unknown command or wrong argument count\n");
    return 2;
}
