// The actions an engine call runs through, and the sequences of the four kinds of call.
// Each action is reported to the external UI handler; three of them carry the scripted
// parts of a call: the files-in-use questions (validate), the other questions and a
// scripted failure (work), and the changes to the machine (commit).
#pragma once

#include <QList>
#include <QString>

namespace Platform {

struct MsiAction
{
    enum class Role { Plain, Validate, Work, Commit };

    QString name;
    QString description;
    int ticks = 0; // progress ticks the action reports
    Role role = Role::Plain;
};

class MsiActionSequence
{
public:
    // withUpgrade: the package has an Upgrade table (RemoveExistingProducts runs).
    static QList<MsiAction> install(bool withUpgrade);
    static QList<MsiAction> reinstall();
    static QList<MsiAction> patch();
    static QList<MsiAction> remove();

    // The ticks of the named action (the bytes InstallFiles writes).
    static void setTicks(QList<MsiAction> &actions, const QString &name, int ticks);
    static int totalTicks(const QList<MsiAction> &actions);
};

} // namespace Platform
