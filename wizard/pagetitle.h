// Page titles pass through the suite bundle, which may dress them for the suite.
#pragma once

#include <QString>

class CCorrimand;

// The bundle's page title for text; text itself when the wizard has no bundle.
QString bundlePageTitle(CCorrimand *wizard, const QString &text);
