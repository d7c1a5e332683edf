// The screen-capture codec, installed together with the lesson-authoring product, whose
// selection it follows. It has no row of its own on the pages, and an installed codec of
// the same or a newer version is left alone.
#pragma once

#include "products/msiproduct.h"

class TSCCWrapper : public CMSIProduct
{
    Q_OBJECT

public:
    TSCCWrapper(const QString &sourceFolder, IProductContext *wizard);
    ~TSCCWrapper() override;

    void applyDefaultSelection() override;

public slots:
    // Selecting has no effect while this package or a newer one is installed; deselecting
    // always applies.
    void setInstallProduct(bool bInstall) override;
};
