// A registry hive (the tree below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER) and its text
// form, the registry export format:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Example]
//   @="default value"
//   "Text"="C:\\Path with \"quotes\""
//   "Number"=dword:0000002a
//   "Big"=hex(b):2a,00,00,00,00,00,00,00
//   "Expand"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00
//   "List"=hex(7):61,00,00,00,00,00
//   "Blob"=hex:01,02,03
//
// Every value reads back with exactly its type and bytes: a REG_SZ or REG_DWORD whose
// bytes the short forms cannot carry (no terminating NUL, odd size, ...) is written as
// hex(1): or hex(4):.
#pragma once

#include "platform/registry/registrykey.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace Platform {

class RegistryHive
{
public:
    struct ParseError
    {
        int line = 0; // 1-based
        QString message;
    };

    // rootName: "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER", the first part of every key line.
    explicit RegistryHive(const QString &rootName);

    QString rootName() const { return m_rootName; }
    RegistryKey &root() { return *m_root; }
    const RegistryKey &root() const { return *m_root; }

    // Replaces the contents by those of the text; on failure the hive is left empty and
    // the error names the first bad line.
    bool read(const QByteArray &text, ParseError *error);
    QByteArray toText() const;

    // Whether a key or value name survives a write and read of the text as it is.
    static bool isStorableName(const QString &name);

private:
    QString m_rootName;
    std::unique_ptr<RegistryKey> m_root;
};

} // namespace Platform
