// Which products a run puts back: those that an earlier run removed in order to install them
// again (ReinstallRecord) and did not install again. A run that removes products (the
// UNINSTALL_EXISTING mode) puts nothing back, and the products it leaves out lose their note.
#pragma once

#include <QString>

class CBaseProduct;

namespace PutBack {

// The name a product is noted under: its id, else (a product kind without one) its display
// name.
QString recordKeyOf(CBaseProduct *product);

// The product is noted as removed to be installed again, nothing of its family is installed,
// its package is available, and the run installs rather than removes.
bool isDue(CBaseProduct *product);

} // namespace PutBack
