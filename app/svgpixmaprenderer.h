// Pictures drawn from SVG files at the screen's resolution: a height given for 96 DPI, the
// width following the picture's own proportions, on a transparent background.
#pragma once

#include <QPixmap>
#include <QString>

class CSvgPixmapRenderer
{
public:
    // height is in pixels at 96 DPI; the picture is scaled by screenDpi / 96. A file that
    // cannot be read gives a transparent picture of that size.
    static QPixmap render(const QString &path, int height, int screenDpi);
};
