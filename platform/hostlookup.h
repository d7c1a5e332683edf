// Host name look-ups, in place of QHostInfo::lookupHost: answered from machine.json's "dns"
// object, never by this computer's resolver, so that a test or the demo decides which names
// resolve and how long an answer takes.
//
//     "dns": {"downloads.quorvane.example": "192.0.2.10",
//             "slow.example": {"delayMs": 5000},
//             "*": {"error": "HostNotFound", "delayMs": 200}}
//
// The entry of the name (compared without regard to case), else "*", decides: a text is the
// address; an object may give "address", "error" ("HostNotFound" or "UnknownError") and
// "delayMs" (how long the answer takes). Without "dns", without an entry or without an
// address every name resolves to 192.0.2.1, a documentation address that nothing answers on.
// An empty name fails as QHostInfo's does ("No host name given").
#pragma once

#include <QHostInfo>
#include <QString>

class QObject;

namespace Platform {

// Starts the look-up; the answer is delivered later, on receiver's thread, to its slot
// member (given as SLOT(name(QHostInfo))), even when it is known at once. No answer comes
// when the receiver is gone by then. Returns the look-up's id, as QHostInfo::lookupHost does;
// -1 when member names no such slot of receiver.
int lookupHost(const QString &name, QObject *receiver, const char *member);

// The answer the machine gives for name, and after how many milliseconds.
QHostInfo hostAnswer(const QString &name, int *delayMs);

} // namespace Platform
