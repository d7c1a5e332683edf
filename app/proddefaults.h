// The product defaults of a run: which of the drivers, the ink product, the lesson-authoring
// product, its two content packages and the screen-capture codec a run selects when nobody
// chose them, from what is installed, the command line's selection, the Internet connection
// and whether the product-update tool started the run.
#pragma once

#include <QMap>
#include <QString>

class CCorrimand;

// Writes each decision into the wizard's fields as "1" or "0" and logs its reason.
void setProdDefaults(CCorrimand *wizard, const QMap<QString, QString> &propertyMap);
