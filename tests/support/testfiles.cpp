/*
 * Helpers for tests that write a file whole (optionally executable), read one back with a visible
 * marker when it can't be read, build fixture paths, and format md5sum lines.
 */
#include "tests/support/testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool writeTestFile(const QString &path, const QByteArray &contents, bool executable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure, so a half-written file never reports success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        return false;
    file.close();
    if (executable)
        return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                   | QFileDevice::ExeOther);
    return true;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    // The marker makes a comparison fail visibly instead of matching an expected empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString fixture(const QString &name)
{
    // The fixture folder is a string literal fixed at build time and joined to the name with a
    // slash.
    return QStringLiteral(CORRIMAND_FIXTURE_DIR "/") + name;
}

QByteArray md5SumLine(const QByteArray &data, const QByteArray &name)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex() + "  " + name + "\n";
}
