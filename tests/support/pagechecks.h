// Checks of a shown window as a reader of its language meets it: every keyboard shortcut
// (mnemonic) belongs to one visible control, a right-to-left window's texts sit on the right
// side of their labels, and no text stays in English where the translation has one. Each check
// returns one line per fault, empty when the window passes.
#pragma once

#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace PageChecks {

// Shortcuts (Alt+letter) that two visible controls of window claim: buttons, labels with a
// buddy and group boxes.
QStringList duplicateMnemonics(QWidget *window);

// Visible text labels of a right-to-left window whose text is drawn towards the left edge
// (more than a few pixels nearer the left than the right edge); centred labels are left out.
QStringList leftHuggingTexts(QWidget *window);

// Visible labels and buttons of window that are narrower than their text needs (a label
// that wraps its words is left out): their text is cut off.
QStringList clippedTexts(QWidget *window);

// The rectangle of what widget draws (its "ink": every pixel that differs from its most
// common colour), in the coordinates of window; null when it draws nothing.
QRect inkRect(QWidget *widget, QWidget *window);

// The English source texts of a translation file (.ts) whose translation differs from them.
QSet<QString> translatedSources(const QString &tsFile);
// Visible texts of window (labels, buttons, group boxes, the window title, the wizard's page
// title and subtitle) that are one of englishTexts, mnemonics and all.
QStringList englishTexts(QWidget *window, const QSet<QString> &englishTexts);

// All of the above for a window shown in language ("en" without a translation, "de", "he"):
// shortcuts; and for a translation, English texts (against the translation's source file),
// the window's direction and, from right to left, texts on the left.
QStringList languageFaults(QWidget *window, const QString &language);

} // namespace PageChecks
