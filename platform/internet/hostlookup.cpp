/*
 * Answers host name look-ups from the "dns" machine fact: hostAnswer builds a finished QHostInfo
 * for a name, and lookupHost finds the receiver's slot, computes the answer at once and delivers
 * it through a single-shot timer after the entry's delay. Look-up ids come from a process-wide
 * atomic counter that starts at 1.
 */
#include "platform/hostlookup.h"

#include "platform/machinefacts.h"

#include <QAtomicInt>
#include <QHostAddress>
#include <QJsonObject>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace Platform {

namespace {

const QString DefaultAddress = QStringLiteral("192.0.2.1");

QAtomicInt nextLookupId{1};

// An exact key match, ignoring case, wins over "*"; with neither, or no "dns" at all, the result
// is undefined and the caller uses the default address.
QJsonValue entryFor(const QString &name)
{
    const QJsonObject dns = MachineFacts::value(QStringLiteral("dns")).toObject();
    for (auto it = dns.constBegin(); it != dns.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return dns.value(QStringLiteral("*"));
}

void fail(QHostInfo &info, QHostInfo::HostInfoError error, const QString &text)
{
    info.setError(error);
    info.setErrorString(text);
}

} // namespace

QHostInfo hostAnswer(const QString &name, int *delayMs)
{
    QHostInfo info;
    info.setHostName(name);
    if (delayMs)
        *delayMs = 0;
    if (name.isEmpty()) {
        fail(info, QHostInfo::HostNotFound, QStringLiteral("No host name given"));
        return info;
    }

    const QJsonValue entry = entryFor(name);
    QString address = DefaultAddress;
    QString error;
    if (entry.isString()) {
        address = entry.toString();
    } else if (entry.isObject()) {
        const QJsonObject object = entry.toObject();
        // An object without "address" still resolves to the default, and any "error" overrides a
        // given address; a plain text entry always answers after 0 ms.
        address = object.value(QStringLiteral("address")).toString(DefaultAddress);
        error = object.value(QStringLiteral("error")).toString();
        if (delayMs)
            *delayMs = qMax(0, object.value(QStringLiteral("delayMs")).toInt());
    }

    if (error == QLatin1String("HostNotFound")) {
        fail(info, QHostInfo::HostNotFound, QStringLiteral("Host not found"));
    } else if (!error.isEmpty()) {
        fail(info, QHostInfo::UnknownError, QStringLiteral("Unknown error"));
    } else {
        // A text that is not an IP address, such as a host name, gives UnknownError instead of a
        // further look-up.
        const QHostAddress host(address);
        if (host.isNull())
            fail(info, QHostInfo::UnknownError, QStringLiteral("Unknown error"));
        else
            info.setAddresses({host});
    }
    return info;
}

int lookupHost(const QString &name, QObject *receiver, const char *member)
{
    if (!receiver || !member || !*member)
        return -1;
    // SLOT() puts a code character before the signature.
    const QByteArray signature = QMetaObject::normalizedSignature(member + 1);
    const int index = receiver->metaObject()->indexOfMethod(signature.constData());
    if (index < 0)
        return -1;
    const QMetaMethod slot = receiver->metaObject()->method(index);

    // Even a zero delay goes through the receiver's event loop, so the slot runs only after this
    // function has returned the id.
    const int id = nextLookupId.fetchAndAddRelaxed(1);
    int delayMs = 0;
    QHostInfo info = hostAnswer(name, &delayMs);
    info.setLookupId(id);
    // The receiver's own thread delivers the answer; a receiver that is gone gets none.
    QTimer::singleShot(delayMs, receiver, [receiver = QPointer<QObject>(receiver), slot, info] {
        if (receiver)
            slot.invoke(receiver.data(), Qt::DirectConnection, Q_ARG(QHostInfo, info));
    });
    return id;
}

} // namespace Platform
