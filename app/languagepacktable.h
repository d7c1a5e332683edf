// The handwriting language packs the suite can install, listed in the resource
// ":/res/languagepacks.xml": one pack product per row, in the table's order.
#pragma once

#include <QList>
#include <QString>

class CHWRWrapper;
class IProductContext;

// The packs of the table, each with sourceFolder (the payload folder) and the wizard; the
// wizard registers them. A table that does not parse gives no packs.
QList<CHWRWrapper *> readLanguagePackTable(const QString &sourceFolder, IProductContext *wizard);

// The same for the table in the file at path.
QList<CHWRWrapper *> readLanguagePackTable(const QString &path, const QString &sourceFolder, IProductContext *wizard);
