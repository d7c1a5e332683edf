// Windows paths ("C:\Program Files (x86)\Zelto\...") are what the program shows, logs and
// passes to packages. This helper maps them to the machine folder's drive/ and back at the
// point of file access. Qt's native-separator helpers do nothing with "\" on Linux.
#pragma once

#include <QHash>
#include <QString>

namespace Platform {

class WindowsPathNames;

class WindowsPath
{
public:
    // "C:\a\b" -> "<machine>/drive/a/b". A relative Windows path ("a\b") only has its
    // separators turned. Other drive letters than C: are not mapped and give an empty path.
    static QString toLocal(const QString &windowsPath);
    // The same, with the names of the drive's folders looked up in `names`, which lists each
    // folder once however many paths into it are mapped.
    static QString toLocal(const QString &windowsPath, WindowsPathNames *names);
    // The reverse of toLocal for paths inside drive/; other paths are returned with
    // their separators turned to "\".
    static QString fromLocal(const QString &localPath);
    // "\" and "/" both become "/", for relative names such as payload entries.
    static QString toSlashes(const QString &path);
    static QString toBackslashes(const QString &path);
    // Joins two Windows path pieces with exactly one "\".
    static QString join(const QString &left, const QString &right);
};

// The names of the drive's folders as one piece of work found them: mapping many paths into
// one folder lists that folder once instead of once per path. A name handed out for an entry
// that does not exist yet is kept too, as the caller is about to create it under that name.
// Keep it for one piece of work only (an engine call): it does not see what others change.
class WindowsPathNames
{
public:
    // The entry of `folder` (a local path) whose name matches `name` but for case, or `name`.
    QString match(const QString &folder, const QString &name);

private:
    QHash<QString, QHash<QString, QString>> m_folders; // folder -> WindowsName::key -> name
};

enum class SpecialFolder {
    Windows,
    System,
    ProgramFiles,      // as a 32-bit program sees it: "C:\Program Files (x86)"
    ProgramFilesX64,   // "C:\Program Files"
    ProgramFilesX86,
    CommonFiles,       // as a 32-bit program sees it
    CommonFilesX64,
    ProgramData,       // common application data
    AppData,           // the user's roaming application data
    LocalAppData,
    Temp,              // the user's temporary folder
    Desktop,
    UserProfile,
};

// The Windows path of a special folder of the stand-in machine; the folder is created on
// the drive when it does not exist yet.
QString specialFolderPath(SpecialFolder folder);
// The same path, with nothing created (the installer makes what it lays files into).
QString specialFolderName(SpecialFolder folder);

} // namespace Platform
