/*
 * Translates the English descriptions of standard installer actions into German or Hebrew from a
 * fixed table, and reads the machine's UI language from the machine facts. machineLanguage gives a
 * language id that inLanguage reduces to its primary language. Any other primary language, and any
 * description the table lacks, comes back unchanged.
 */
#include "platform/msiengine/msiactiontexts.h"

#include "platform/machinefacts.h"

#include <QJsonValue>

namespace Platform {

namespace {

// Used when the machine facts give no language, or one of zero or below.
constexpr int EnglishUnitedStates = 0x0409;
// Primary language ids (the low ten bits of a language id).
constexpr int German = 0x07;
constexpr int Hebrew = 0x0D;

// One row per action: the English text is the lookup key, and the German or Hebrew text is
// returned.
struct ActionText
{
    const char *english;
    const char *german;
    const char *hebrew;
};

// UTF-8.
const ActionText Texts[] = {
    {"Searching for related applications", "Verwandte Anwendungen werden gesucht", "מחפש יישומים קשורים"},
    {"Computing space requirements", "Speicherplatzbedarf wird berechnet", "מחשב את דרישות שטח הדיסק"},
    {"Validating install", "Installation wird überprüft", "מאמת את ההתקנה"},
    {"Removing applications", "Anwendungen werden entfernt", "מסיר יישומים"},
    {"Updating component registration", "Komponentenregistrierung wird aktualisiert", "מעדכן את רישום הרכיבים"},
    {"Creating folders", "Ordner werden erstellt", "יוצר תיקיות"},
    {"Copying new files", "Neue Dateien werden kopiert", "מעתיק קבצים חדשים"},
    {"Creating shortcuts", "Verknüpfungen werden erstellt", "יוצר קיצורי דרך"},
    {"Writing system registry values", "Werte der Systemregistrierung werden geschrieben", "כותב ערכים לרישום המערכת"},
    {"Registering product", "Produkt wird registriert", "רושם את המוצר"},
    {"Publishing Product Features", "Produktfunktionen werden veröffentlicht", "מפרסם את תכונות המוצר"},
    {"Publishing product information", "Produktinformationen werden veröffentlicht", "מפרסם את פרטי המוצר"},
    {"Patching files", "Dateien werden gepatcht", "מחיל תיקונים על קבצים"},
    {"Unpublishing Product Features", "Veröffentlichung der Produktfunktionen wird aufgehoben",
     "מבטל את פרסום תכונות המוצר"},
    {"Removing system registry values", "Werte der Systemregistrierung werden entfernt", "מסיר ערכים מרישום המערכת"},
    {"Removing shortcuts", "Verknüpfungen werden entfernt", "מסיר קיצורי דרך"},
    {"Removing files", "Dateien werden entfernt", "מסיר קבצים"},
    {"Removing folders", "Ordner werden entfernt", "מסיר תיקיות"},
};

} // namespace

int MsiActionTexts::machineLanguage()
{
    // A missing or non-numeric "uiLanguage" yields the default.
    const int language = MachineFacts::value(QStringLiteral("uiLanguage")).toInt(EnglishUnitedStates);
    return language > 0 ? language : EnglishUnitedStates;
}

QString MsiActionTexts::inLanguage(const QString &description, int language)
{
    // The low ten bits pick the primary language: 0x0407 and 0x0C07 both give 0x07, German.
    const int primary = language & 0x3FF;
    if (primary != German && primary != Hebrew)
        return description;
    // A linear, case-sensitive scan: a description must match the English text exactly.
    for (const ActionText &text : Texts) {
        if (description == QLatin1String(text.english))
            return QString::fromUtf8(primary == German ? text.german : text.hebrew);
    }
    return description;
}

} // namespace Platform
