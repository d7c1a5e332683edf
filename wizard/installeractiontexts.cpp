/*
 * Maps the installer's standard action descriptions to the wizard's language. The English texts
 * are marked with QT_TRANSLATE_NOOP so the translation tools collect them under the
 * InstallerActionTexts context, and translated() looks them up at run time through tr().
 */
#include "wizard/installeractiontexts.h"

namespace {

// The descriptions of the standard actions, as the installer sends them.
const char *const KnownTexts[] = {
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Searching for related applications"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Computing space requirements"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Validating install"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Removing applications"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Updating component registration"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Creating folders"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Copying new files"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Creating shortcuts"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Writing system registry values"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Registering product"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Publishing Product Features"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Publishing product information"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Patching files"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Unpublishing Product Features"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Removing system registry values"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Removing shortcuts"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Removing files"),
    QT_TRANSLATE_NOOP("InstallerActionTexts", "Removing folders"),
};

} // namespace

// Looks for an exact, case-sensitive match with one of the known English texts. For example,
// "Copying new files" comes back translated, while "Copying new files." or a package's own text
// comes back unchanged.
QString InstallerActionTexts::translated(const QString &text)
{
    for (const char *known : KnownTexts) {
        // tr receives the table's own pointer, so the lookup uses the same source text that was
        // marked for translation.
        if (text == QLatin1String(known))
            return tr(known);
    }
    // No known text matched, which includes an empty text, so the text is returned as it came.
    return text;
}
