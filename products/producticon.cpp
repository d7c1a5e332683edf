/*
 * Renders a product's SVG icon at a height scaled to the screen's horizontal DPI, using 96 when it
 * cannot be read.
 */
#include "products/producticon.h"

#include "common/svgpixmaprenderer.h"
#include "platform/wingdi.h"

namespace ProductIcon {

QPixmap render(const QString &resource, int height)
{
    int dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    // A zero or negative DPI falls back to 96 as well.
    return SvgPixmapRenderer::render(resource, height, dpi > 0 ? dpi : 96);
}

} // namespace ProductIcon
