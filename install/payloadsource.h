// A file or folder to write into a payload, and the folder inside the payload under
// which it is stored (empty for the payload root).
#pragma once

#include <QFileInfo>
#include <QString>

struct PayloadSource
{
    PayloadSource() = default;
    PayloadSource(const QFileInfo &source, const QString &folder = QString())
        : source(source)
        , folder(folder)
    {
    }

    QFileInfo source;
    QString folder;
};
