// The information box behind the links of the usage-statistics texts: what an error report
// holds ("showCrashReportInfo()"), or what the usage-statistics programme collects (any
// other link).
#pragma once

#include <QString>

class QWidget;

class UsageInfoBox
{
public:
    static const QString ErrorReportLink; // "showCrashReportInfo()"

    // Shows the box for the link, modal to parent, and returns when it is closed.
    static void exec(QWidget *parent, const QString &href);
};
