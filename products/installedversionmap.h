// The installed members of a product's family: version to product code, lowest version
// first; within one query a version occurs once.
#pragma once

#include "common/version.h"

#include <QMap>
#include <QString>

using InstalledVersionMap = QMap<zeltolib::utils::CVersion, QString>;
