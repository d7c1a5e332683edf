// Formatted text of a package (the Registry table's values, a shortcut's target and
// arguments): "[Property]", "[#File]" and "[!File]" (the file's installed path),
// "[$Component]" (the component's folder), "[%NAME]" (an environment variable), "[\x]"
// (the character x) and "[~]" (a NUL, separating the entries of a multi-string).
// A property no package, command line or folder sets is asked of the installer's own
// (VersionNT, ProgramFilesFolder, ...); unknown names read as empty, as the installer reads them.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace Platform {

class MsiFormatter
{
public:
    void setProperty(const QString &name, const QString &value) { m_properties.insert(name, value); }
    void setFilePath(const QString &file, const QString &windowsPath) { m_files.insert(file, windowsPath); }
    void setComponentFolder(const QString &component, const QString &windowsPath)
    {
        m_components.insert(component, windowsPath);
    }

    bool hasProperty(const QString &name) const { return m_properties.contains(name); }

    QString format(const QString &text) const;
    // Adds the files ("[#File]", "[!File]") and components ("[$Component]") the text names:
    // only those need a path set, where a package may have many thousand of each.
    static void addReferences(const QString &text, QSet<QString> *files, QSet<QString> *components);

private:
    QString resolve(const QString &name) const;

    QHash<QString, QString> m_properties;
    QHash<QString, QString> m_files;
    QHash<QString, QString> m_components;
};

} // namespace Platform
