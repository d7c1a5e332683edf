// The size of the wizard window: 590 x 450 at 96 DPI in English, grown with the screen's
// resolution and by a fifth for other languages (their texts run longer), and kept within
// the screen's available area.
#pragma once

#include <QSize>
#include <QString>

struct CWizardGeometry
{
    QSize minimumSize;
    QSize size;
};

class WizardSizer
{
public:
    static constexpr int BaseWidth = 590;
    static constexpr int BaseHeight = 450;

    // The minimum and opening size of a resizable wizard. available is the screen's
    // available area; the window stays 50 pixels narrower and 100 pixels lower than it.
    static CWizardGeometry resizableGeometry(const QString &language, int screenDpi, const QSize &available);
    // A wizard that cannot be resized opens at the base size.
    static QSize fixedSize() { return QSize(BaseWidth, BaseHeight); }
};
