// The properties that a run saves before it restarts the computer, so that the run
// started after the restart continues with the same settings. They are the value
// "RunOnceArguments" of HKEY_CURRENT_USER "Software\Quorvane\InstallerTemp", a string
// list that alternates name and value, and serve one run only: the run that applies
// them removes them.
//
// The values of secret-named properties (isSecretPropertyName) are not kept in clear: each
// is sealed for the logged-on user and stored as "@Protected(<base64 of the sealed blob>)".
// Every other entry is stored as it is.
#pragma once

#include "platform/registrysettings.h"

#include <QMap>
#include <QString>
#include <QStringList>

class SavedRestartProperties
{
public:
    SavedRestartProperties();

    // Replaces the saved list (names and values alternating), sealing secret values. When a
    // secret cannot be sealed nothing is written, a warning names the property, and the
    // result is false.
    bool save(const QStringList &namesAndValues);

    // Sets every saved pair in propertyMap (replacing equal names; of two equal names in
    // the list the later wins), logging each as "FIELD:" with secret values masked. A last
    // name without a value is taken as empty. A sealed value that cannot be opened (damaged,
    // or saved by another user) is left out with a warning that names the property. Returns
    // how many pairs were set.
    int mergeInto(QMap<QString, QString> &propertyMap) const;

    // Removes the group "InstallerTemp" with everything in it.
    bool remove();

private:
    Platform::RegistrySettings m_settings;
};
