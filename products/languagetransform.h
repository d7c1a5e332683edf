// The language transform for the user's language that goes with a package: a ".mst" file
// named by the user's locale, found beside the package or among the package's companion
// entries in the payload.
#pragma once

#include "install/selfextract.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace LanguageTransform {

// The file names to look for, most specific first: the locale, the primary language with
// the default sublanguage, the primary language alone ("2055.mst", "1031.mst", "7.mst").
QStringList candidates();
// The first candidate that is a file in folder or names a companion entry, joined to
// folder; empty when there is none.
QString find(const QString &folder, const QList<CSelfExtract::FileEntry> &companions);
// The first candidate that names a companion entry: the file name alone; empty when
// there is none.
QString findAmongCompanions(const QList<CSelfExtract::FileEntry> &companions);

} // namespace LanguageTransform
