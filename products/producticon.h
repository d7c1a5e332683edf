// The icons that products show on the finish view: SVG resources drawn at the screen's
// resolution.
#pragma once

#include <QPixmap>
#include <QString>

namespace ProductIcon {

// The resource drawn height pixels high at 96 DPI, scaled to the screen's DPI.
QPixmap render(const QString &resource, int height);

} // namespace ProductIcon
