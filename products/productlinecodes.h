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
// The older display software, which the lesson-authoring product removes.
inline const QString OlderDisplaySoftware = QStringLiteral("{2B8E6D14-93A7-4C5F-8D21-7E4A0C9B3F62}");
// The collaboration meeting software whose early builds conflict with the suite.
inline const QString ConflictingMeetingSoftware = QStringLiteral("{E4F19A27-6C3B-4D8E-A5F0-1B7C2D9E8A33}");
// Trelvast software, which cannot share a machine with the suite.
inline const QString TrelvastSoftware = QStringLiteral("{7A2C5E91-D48B-4F06-9B3E-C1D8F6A2E457}");

} // namespace ProductLineCodes
