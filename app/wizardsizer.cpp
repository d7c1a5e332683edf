/*
 * Computes the resizable wizard's minimum and opening sizes from the base size, the DPI scale
 * above 96 and a language factor. Each dimension is capped by the available area minus its margin.
 */
#include "app/wizardsizer.h"

#include <algorithm>

CWizardGeometry WizardSizer::resizableGeometry(const QString &language, int screenDpi, const QSize &available)
{
    const int maxWidth = available.width() - 50;
    const int maxHeight = available.height() - 100;
    const double languageFactor = (language.isEmpty() || language.startsWith(QLatin1String("en"))) ? 1.0 : 1.2;
    const double scale = (screenDpi - 96) / 96.0;
    const double minimumScale = scale * 0.25;

    // Whole pixels always truncate.
    CWizardGeometry geometry;
    if (screenDpi < 120) {
        geometry.minimumSize = QSize(BaseWidth, BaseHeight);
    } else {
        geometry.minimumSize = QSize(int(std::min(BaseWidth + BaseWidth * minimumScale, double(maxWidth))),
                                     int(std::min(BaseHeight + BaseHeight * minimumScale, double(maxHeight))));
    }
    // Example: at 144 DPI in English the scale is 0.5. The opening size is 852 x 637 (852.5 and
    // 637.5 truncated) and the minimum is 663 x 506. In another language the opening size becomes
    // 1023 x 765.
    geometry.size = QSize(int(std::min((BaseWidth + 525 * scale) * languageFactor, double(maxWidth))),
                          int(std::min((BaseHeight + 375 * scale) * languageFactor, double(maxHeight))));
    return geometry;
}
