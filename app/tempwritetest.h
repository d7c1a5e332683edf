// Whether the installer can write into a folder before it extracts packages there; when it
// cannot, the installer's own temporary folder is made and used instead.
#pragma once

#include <QString>

class TempWriteTest
{
public:
    // Creates and removes a temporary file in folder. Success returns folder unchanged.
    // Failure creates fallbackFolder with its parents and returns its absolute path, or
    // folder unchanged when that cannot be created either.
    static QString writableFolder(const QString &folder, const QString &fallbackFolder);

private:
    // Creates and removes a file in folder; its path goes to `written`.
    static bool tryWrite(const QString &folder, QString *written);
    static bool makeFallback(const QString &folder);
};
