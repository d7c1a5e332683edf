/*
 * Picks the base level from the third character of the switch. For b, each later character is
 * folded in as a flag on top of Basic.
 */
#include "common/uilevel.h"

int uiLevelFromSwitch(const QString &uiSwitch)
{
    if (uiSwitch.size() <= 2)
        return UiLevel::None;

    const QChar kind = uiSwitch.at(2);
    if (kind == QLatin1Char('n'))
        return UiLevel::None;
    if (kind == QLatin1Char('r')) {
        // Only the character right after r counts: "/qr+" adds the end dialog, while "/qr!" stays
        // Reduced.
        if (uiSwitch.size() > 3 && uiSwitch.at(3) == QLatin1Char('+'))
            return UiLevel::Reduced | UiLevel::EndDialog;
        return UiLevel::Reduced;
    }
    if (kind == QLatin1Char('f'))
        return UiLevel::Full;
    if (kind != QLatin1Char('b'))
        return UiLevel::None;

    // "/qb" with modifiers: "!" hides Cancel; "+" (end dialog) and "-" (progress only)
    // exclude each other, the first one given wins. Repeats change nothing.
    int level = UiLevel::Basic;
    // Example: "/qb-+!" sets ProgressOnly, ignores + because ProgressOnly is already set, then
    // adds HideCancel, giving 3|0x40|0x20 = 0x63.
    for (int i = 3; i < uiSwitch.size(); ++i) {
        const QChar modifier = uiSwitch.at(i);
        if (modifier == QLatin1Char('!'))
            level |= UiLevel::HideCancel;
        else if (modifier == QLatin1Char('+') && !(level & UiLevel::ProgressOnly))
            level |= UiLevel::EndDialog;
        else if (modifier == QLatin1Char('-') && !(level & UiLevel::EndDialog))
            level |= UiLevel::ProgressOnly;
    }
    return level;
}
