// The wixl packages of the installation page's tests (engine-product.wxs, built with the
// codes set in tests/wizard/CMakeLists.txt) and where the tests put them in a payload.
#pragma once

#include <QString>

namespace ProgressFixtures {

inline const QString CodeA = QStringLiteral("{7A1C0E52-3B4D-4E6F-8A9B-0C1D2E3F4A01}");
inline const QString CodeB = QStringLiteral("{7A1C0E52-3B4D-4E6F-8A9B-0C1D2E3F4A02}");
inline const QString CodeC2 = QStringLiteral("{7A1C0E52-3B4D-4E6F-8A9B-0C1D2E3F4A03}");
inline const QString CodeC1 = QStringLiteral("{7A1C0E52-3B4D-4E6F-8A9B-0C1D2E3F4A13}");
inline const QString UpgradeCodeB = QStringLiteral("{7A1C0E52-3B4D-4E6F-8A9B-0C1D2E3F4B02}");
inline const QString PackageA = QStringLiteral("A\\progress-a.msi");
inline const QString PackageB = QStringLiteral("B\\progress-b.msi");
inline const QString PackageC = QStringLiteral("C\\progress-c-2.0.0.msi");
// The page's runs wait this long at most for a whole installation.
constexpr int Timeout = 60000;

} // namespace ProgressFixtures
