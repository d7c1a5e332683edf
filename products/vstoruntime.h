// The Office tools runtime. Its installer runs unattended and, when the session has a log,
// writes its own log beside it, where the error report collects it.
#pragma once

#include "products/runtimeprerequisite.h"

class CVSTORuntime : public RuntimePrerequisite
{
    Q_OBJECT

public:
    CVSTORuntime(const QString &sourceFolder, IProductContext *wizard);
    ~CVSTORuntime() override;

    // Only a newer runtime deselects it here; the required one keeps later requests from
    // selecting it.
    void detect() override;
    void install() override;
};
