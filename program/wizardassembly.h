// The wizard assembly: fills a freshly constructed wizard with the services it checks, the
// download address, the restore-point decision, the products in their fixed order and the
// pages, then applies the command line's properties. main calls it once, before the event
// loop.
#pragma once

#include <QMap>
#include <QString>

class CBaseProduct;
class CCorrimand;
class QGridLayout;

void initializeZWQWrapper(CCorrimand *wizard, const QString &archivePath, const QString &payloadFolder, int uiLevel,
                          const QMap<QString, QString> &propertyMap, bool dryRun);

// Hands the properties to the wizard, then either marks the installed products for removal
// (UNINSTALL_EXISTING=1) or leaves the selection to the product defaults.
void applyCommandLineProperties(CCorrimand *wizard, const QMap<QString, QString> &propertyMap);

// Opens the address with the desktop's default handler.
void openUrlInBrowser(const QString &url);

// The final view's note for administrators about the lab product's network needs: one row
// added at row (then incremented) when the lesson-authoring product is going to be
// installed; nothing otherwise.
void addLabNetworkNote(CBaseProduct *lessonAuthoring, QGridLayout *grid, int &row, int column, int columnSpan);
