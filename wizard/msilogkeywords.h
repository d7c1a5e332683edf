// The words with which Windows Installer writes the action lines of its log, in the
// language of a package: an English line reads "Action start 10:42:07: InstallFiles." and
// "Action ended 10:42:09: InstallFiles. Return value 1.".
#pragma once

#include <QMap>
#include <QString>

struct MsiLogKeywords
{
    // Marks an action-start line.
    QString startKeyword;
    // Marks an action-end line.
    QString endKeyword;
    // Stands before the action's result on an action-end line.
    QString returnKeyword;
};

// The keywords of every package language the installer reads, by locale code ("de",
// "en_US", "pt_BR", ...).
QMap<QString, MsiLogKeywords> buildMsiKeywordTable();
