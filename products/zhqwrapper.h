// The lesson-activity content, Zelto Fendolin.
#pragma once

#include "products/galleryinterface.h"

class CZHQWrapper : public GalleryInterface
{
    Q_OBJECT

public:
    CZHQWrapper(const QString &sourceFolder, IProductContext *wizard);
    ~CZHQWrapper() override;
};
