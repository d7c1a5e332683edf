// The property text of an installer call: NAME=value pairs separated by blanks. A value
// in double quotes may hold blanks, and "" inside it stands for one quote:
// INSTALLDIR="C:\Program Files (x86)\Maker" TITLE="a ""quoted"" word" REBOOT=ReallySuppress
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace Platform {

class MsiCommandLine
{
public:
    // False, with the reason in error, for text that is not such a list (a piece without
    // "=", an empty name, a quote that is never closed, text glued to a closing quote).
    bool parse(const QString &text, QString *error = nullptr);

    // In the order given; a name given twice keeps its last value.
    QList<QPair<QString, QString>> properties() const { return m_properties; }
    bool contains(const QString &name) const;
    QString value(const QString &name) const;

private:
    void set(const QString &name, const QString &value);

    QList<QPair<QString, QString>> m_properties;
};

} // namespace Platform
