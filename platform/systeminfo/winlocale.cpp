/*
 * Answers the user's locale id from the machine facts, or 1033 when none is set or the value is
 * not positive.
 */
#include "platform/winlocale.h"

#include "platform/machinefacts.h"

LCID GetUserDefaultLCID()
{
    const int lcid = Platform::MachineFacts::value(QStringLiteral("lcid")).toInt(1033);
    return lcid > 0 ? LCID(lcid) : LCID(1033);
}
