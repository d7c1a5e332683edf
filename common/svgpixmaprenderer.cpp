/*
 * Both entry points load the SVG into a QSvgRenderer and share one helper, which fills an ARGB32
 * image with the background, paints the SVG over it and converts the image to a pixmap.
 */
#include "common/svgpixmaprenderer.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QPixmap draw(QSvgRenderer &renderer, const QSize &size, const QColor &background, const QRectF &target)
{
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return QPixmap();
    image.fill(background);
    QPainter painter(&image);
    if (target.isNull())
        renderer.render(&painter);
    else
        renderer.render(&painter, target);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QPixmap SvgPixmapRenderer::render(const QString &path, int height, int screenDpi)
{
    QSvgRenderer renderer(path);
    const double factor = screenDpi / 96.0;
    const QSize defaultSize = renderer.defaultSize();
    double width = height;
    // Example: a 200x100 SVG at height 20 and 144 DPI gets width 40, scaled by 1.5 to a 60x30
    // pixmap; a square SVG, or one without a size, stays square.
    if (defaultSize.width() != defaultSize.height() && defaultSize.height() > 0)
        width = double(height) * defaultSize.width() / defaultSize.height();
    return draw(renderer, QSize(int(width * factor), int(height * factor)), Qt::transparent, QRectF());
}

QPixmap SvgPixmapRenderer::renderInto(const QString &path, const QSize &size, const QColor &background,
                                      const QRectF &target)
{
    QSvgRenderer renderer(path);
    return draw(renderer, size, background, target);
}
