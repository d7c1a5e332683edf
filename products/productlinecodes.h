// Upgrade codes of the maker's other products that the suite's checks look for, in registry
// form. The suite bundle, the driver product and the lesson-authoring product share them.
#pragma once

#include <QString>
#include <QStringList>

namespace ProductLineCodes {

// The older suite, in its two product lines.
inline const QStringList OlderSuite = {
    QStringLiteral("{5D3A8C1E-7B42-4F9A-9E06-3C1B7D2A4E81}"),
    QStringLiteral("{9A4F2E7C-1D6B-4A35-8C90-6E2F1B5D3A72}"),
};
// The older response software, which the suite replaces.
inline const QString OlderResponseSoftware = QStringLiteral("{C7E15B39-4A2D-4E8F-B061-2F9D8A3C5E14}");

} // namespace ProductLineCodes
