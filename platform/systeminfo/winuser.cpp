/*
 * Answers only SM_TABLETPC, from the machine facts; every other index gives 0.
 */
#include "platform/winuser.h"

#include "platform/machinefacts.h"

int GetSystemMetrics(int index)
{
    if (index == SM_TABLETPC)
        return Platform::MachineFacts::value(QStringLiteral("tabletPc")).toBool() ? 1 : 0;
    return 0;
}
