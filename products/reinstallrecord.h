// The products that a run removes in order to install them again, kept in the machine's
// registry from just before the removal until the new installation succeeded:
// HKEY_LOCAL_MACHINE "Software\Quorvane\Corrimand\Removed To Install Again", one value per
// product, named by the product's id, with its display name as data. Whatever ends the run
// between the two (a failure, a kill, a full disk), the next run finds the product here and
// installs it again.
#pragma once

#include <QString>
#include <QStringList>

class ReinstallRecord
{
public:
    // False when the machine's state cannot be written (a full disk): the product must not
    // be removed then.
    static bool add(const QString &id, const QString &displayName);
    // Nothing recorded is success.
    static bool remove(const QString &id);
    static bool contains(const QString &id);
    // The recorded ids, in the order they were recorded.
    static QStringList ids();
    // The display name recorded with id; id itself when none was.
    static QString displayName(const QString &id);
};
