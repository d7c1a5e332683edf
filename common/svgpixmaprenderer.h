// Pictures drawn from SVG files: the one place that turns an SVG resource into a pixmap.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

class SvgPixmapRenderer
{
public:
    // A picture at the screen's resolution: height is in pixels at 96 DPI, the width follows
    // the picture's own proportions, the picture is scaled by screenDpi / 96 and drawn on a
    // transparent background. A file that cannot be read gives a transparent picture of that
    // size.
    static QPixmap render(const QString &path, int height, int screenDpi);

    // The file drawn into a picture of size pixels filled with background first, stretched
    // over target (the whole picture when target is null). A null size gives a null pixmap.
    static QPixmap renderInto(const QString &path, const QSize &size, const QColor &background,
                              const QRectF &target = QRectF());
};
