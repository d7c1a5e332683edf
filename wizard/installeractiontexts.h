// The texts with which the installer announces the actions it runs ("Copying new files",
// ...). The installer sends them in its own language; the installation page shows them in
// the wizard's. This table holds the installer's texts that have a translation here; any
// other text (a package's own action text, a text already in another language) is shown
// as it came.
#pragma once

#include <QCoreApplication>
#include <QString>

class InstallerActionTexts
{
    Q_DECLARE_TR_FUNCTIONS(InstallerActionTexts)

public:
    // The text in the wizard's language when it is one of the installer's known texts,
    // otherwise the text unchanged.
    static QString translated(const QString &text);
};
