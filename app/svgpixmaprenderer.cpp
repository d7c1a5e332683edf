/*
 * Renders an SVG file into a transparent ARGB image scaled for the screen's DPI and returns it as
 * a pixmap. If the image cannot be allocated, an empty pixmap is returned.
 */
#include "app/svgpixmaprenderer.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

QPixmap CSvgPixmapRenderer::render(const QString &path, int height, int screenDpi)
{
    QSvgRenderer renderer(path);
    const double factor = screenDpi / 96.0;
    const QSize defaultSize = renderer.defaultSize();
    // Example: a 200x100 picture asked for at height 20 gets width 40, and at 144 DPI the image is
    // 60x30.
    double width = height;
    if (defaultSize.width() != defaultSize.height() && defaultSize.height() > 0)
        width = double(height) * defaultSize.width() / defaultSize.height();

    QImage image(int(width * factor), int(height * factor), QImage::Format_ARGB32);
    if (image.isNull())
        return QPixmap();
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}
