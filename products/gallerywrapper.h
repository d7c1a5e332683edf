// The gallery content, Zelto Bruvo.
#pragma once

#include "products/galleryinterface.h"

class CGalleryWrapper : public GalleryInterface
{
    Q_OBJECT

public:
    CGalleryWrapper(const QString &sourceFolder, IProductContext *wizard);
    ~CGalleryWrapper() override;
};
