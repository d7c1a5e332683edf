// A content package of the suite. The package is told that the installer runs it, content
// needs the lesson-authoring product (selecting content selects it, deselecting content
// leaves it), and content that is already installed keeps its detected selection.
#pragma once

#include "products/msiproduct.h"

class GalleryInterface : public CMSIProduct
{
    Q_OBJECT

public:
    ~GalleryInterface() override;

    // Only WRAPPER_INSTALL=1: content takes no folder.
    PropertyList getInstallProperties() override;
    // Content that is not installed becomes selected.
    void applyDefaultSelection() override;

public slots:
    void setInstallProduct(bool bInstall) override;

protected:
    GalleryInterface(const QString &sourceFolder, IProductContext *wizard);
};
