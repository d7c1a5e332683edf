/*
 * Reports the local account id as the decimal text of the real user id.
 */
#include "platform/useridentity.h"

#include <unistd.h>

namespace Platform {

QString localAccountId()
{
    return QString::number(::getuid());
}

} // namespace Platform
