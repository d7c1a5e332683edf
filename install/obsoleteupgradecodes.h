// Upgrade codes of the products the suite replaces, in registry form (upper-case
// hexadecimal in braces). The removal of obsolete products looks them up as whole lists.
#pragma once

#include <QStringList>

// Products that still use the obsolete handwriting language packs.
extern const QStringList s_obsoleteLanguagePackUserCodes;
// The obsolete handwriting language packs.
extern const QStringList s_obsoleteLanguagePackCodes;
// Obsolete products: empty at start, appended by the suite bundle during its detection on
// the main thread, read afterwards by the removal.
extern QStringList s_obsoleteProductCodes;
