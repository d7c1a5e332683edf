// Rewrite rules for download addresses, kept for the current user in the registry under
// "Software\Quorvane\Corrimand\Overrides": one subkey per rule, with a regular expression
// ("Key", case-insensitive) and its replacement ("Value", where "\1" inserts a captured
// group). They let a test or staging server stand in for the production one.
#pragma once

#include <QList>
#include <QPair>
#include <QRegExp>
#include <QString>

class QUrl;

class UrlOverrides
{
public:
    using Rule = QPair<QRegExp, QString>;

    // The rules in the order the registry lists the subkeys; each rule read is logged. A
    // subkey without either value is passed over.
    static QList<Rule> read();
    // Applies every matching rule in order, each to the text the one before left. url is
    // untouched when no rule matches; an expression that does not compile never matches.
    static void apply(const QList<Rule> &rules, QUrl &url);
};
