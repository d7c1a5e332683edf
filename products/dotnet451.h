// The .NET Framework 4.5.1, which the ink and lesson-authoring products need. Without its
// web installer in the payload or beside the program, the full offline setup is used and
// the other products' checks need not test the Internet for it (DOTNET_CHECK).
#pragma once

#include "products/runtimeprerequisite.h"

class CDotNet451 : public RuntimePrerequisite
{
    Q_OBJECT

public:
    CDotNet451(const QString &sourceFolder, IProductContext *wizard);
    ~CDotNet451() override;

    void detect() override;
    // The version the suite requires, "4.5.50938".
    zeltolib::utils::CVersion getProductVersion() override;
    void install() override;
};
