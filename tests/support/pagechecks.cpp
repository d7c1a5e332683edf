/*
 * Checks a shown window for language-related faults and returns each one as a readable message. It
 * looks for a shortcut letter shared by several controls, labels or buttons narrower than their
 * size hint, and texts still shown in their English source form. For right-to-left layouts, it
 * also flags labels whose drawn text sits against the left edge. It finds drawn text by grabbing
 * the widget and marking pixels far from its most common colour. languageFaults combines the
 * checks for one language, using the English sources that have translations in that language's .ts
 * file.
 */
#include "tests/support/pagechecks.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QPixmap>
#include <QWidget>
#include <QXmlStreamReader>

namespace {

QString describe(const QWidget *widget, const QString &text)
{
    // Falls back to the class name when the widget has no object name, giving for example "&OK"
    // (QPushButton).
    const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                        : widget->objectName();
    return QStringLiteral("\"%1\" (%2)").arg(text, name);
}

bool shown(const QWidget *widget, const QWidget *window)
{
    // Both checks must pass: the widget is on screen now, and no ancestor up to window hides it.
    return widget->isVisible() && widget->isVisibleTo(const_cast<QWidget *>(window));
}

// The text a control takes its shortcut from, empty when it takes none.
QString mnemonicText(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->buddy() ? label->text() : QString();
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    return QString();
}

int colourDistance(QRgb a, QRgb b)
{
    // Summed channel differences range from 0 to 765; alpha is ignored.
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

} // namespace

QStringList PageChecks::duplicateMnemonics(QWidget *window)
{
    // QKeySequence::mnemonic gives the Alt sequence of an & marker, or an empty one when there is
    // none. Its portable text is the map key, so "&File" and "&Find" fall under the same key.
    QMap<QString, QStringList> owners;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!shown(widget, window))
            continue;
        const QString text = mnemonicText(widget);
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            owners[key.toString(QKeySequence::PortableText)] << describe(widget, text);
    }
    QStringList faults;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        // Only keys with two or more owners become faults, listing every owner.
        if (it.value().size() > 1)
            faults << QStringLiteral("%1 belongs to %2").arg(it.key(), it.value().join(QStringLiteral(" and ")));
    }
    return faults;
}

QRect PageChecks::inkRect(QWidget *widget, QWidget *window)
{
    // Converting to RGB32 lets each scan line be read as an array of QRgb.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return QRect();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x]];
    }
    // The most frequent colour is taken as the background; on a tie, the one the hash visits first
    // wins.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // The picture may be scaled by the device pixel ratio.
    const qreal ratio = image.width() > 0 ? qreal(widget->width()) / image.width() : 1.0;
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // A pixel counts as ink only when it differs from the background by more than 96 in
            // summed channels, so faint edges close to the background are ignored.
            if (colourDistance(line[x], background) > 96) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    // With no ink found, the result is a null rect, and callers skip the widget.
    if (right < 0)
        return QRect();
    // The rect is built from two inclusive corners and then moved into window coordinates.
    const QRect local(QPoint(int(left * ratio), int(top * ratio)), QPoint(int(right * ratio), int(bottom * ratio)));
    return QRect(widget->mapTo(window, local.topLeft()), local.size());
}

QStringList PageChecks::leftHuggingTexts(QWidget *window)
{
    QStringList faults;
    // Only right-to-left windows are checked; any other direction gives no faults.
    if (window->layoutDirection() != Qt::RightToLeft)
        return faults;
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (!shown(label, window) || label->text().trimmed().isEmpty() || label->layoutDirection() != Qt::RightToLeft)
            continue;
        // Centred labels are skipped because their text sits in the middle in either direction.
        if (label->alignment() & Qt::AlignHCenter)
            continue;
        const QRect ink = inkRect(label, window);
        if (ink.isNull())
            continue;
        const QRect box(label->mapTo(window, QPoint(0, 0)), label->size());
        const int leftGap = ink.left() - box.left();
        const int rightGap = box.right() - ink.right();
        // Allows up to 8 px of difference. For a box from x 0 to 199 with ink from 10 to 60, the
        // left gap is 10 and the right gap 139, so the label is reported.
        if (rightGap > leftGap + 8) {
            faults << QStringLiteral("%1 is drawn %2 px from the left and %3 px from the right edge")
                          .arg(describe(label, label->text()))
                          .arg(leftGap)
                          .arg(rightGap);
        }
    }
    return faults;
}

QSet<QString> PageChecks::translatedSources(const QString &tsFile)
{
    QSet<QString> sources;
    QFile file(tsFile);
    if (!file.open(QIODevice::ReadOnly))
        return sources;
    QXmlStreamReader xml(&file);
    QString source;
    // Each translation pairs with the source read just before it in the same message.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const bool unfinished = xml.attributes().value(QStringLiteral("type")) == QLatin1String("unfinished");
            const QString translation = xml.readElementText();
            // Only finished, non-empty translations that differ from their source count, so a text
            // translated as itself is never flagged as English.
            if (!unfinished && !translation.isEmpty() && translation != source)
                sources.insert(source);
        }
    }
    return sources;
}

QStringList PageChecks::clippedTexts(QWidget *window)
{
    QStringList faults;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // Unlike the other checks, this uses only isVisibleTo, so it also works on a window that
        // is not shown yet.
        if (!widget->isVisibleTo(window))
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // Word-wrapped labels are skipped because their hint width does not bound what they
            // can show.
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            text = label->text();
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            text = button->text();
        } else {
            continue;
        }
        const int needed = widget->sizeHint().width();
        // A control narrower than its size hint is reported, for example "Save" is cut off: 40 of
        // 52 pixels wide.
        if (widget->width() < needed)
            faults << QStringLiteral("\"%1\" is cut off: %2 of %3 pixels wide").arg(text).arg(widget->width()).arg(needed);
    }
    return faults;
}

QStringList PageChecks::englishTexts(QWidget *window, const QSet<QString> &english)
{
    QStringList found;
    // The window title is checked against the same English set as the controls.
    if (english.contains(window->windowTitle()))
        found << describe(window, window->windowTitle());
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!shown(widget, window))
            continue;
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            text = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            text = button->text();
        else if (const auto *group = qobject_cast<const QGroupBox *>(widget))
            text = group->title();
        // Texts are compared whole and exactly, & markers included, with the .ts sources.
        if (!text.isEmpty() && english.contains(text))
            found << describe(widget, text);
    }
    return found;
}

QStringList PageChecks::languageFaults(QWidget *window, const QString &language)
{
    QStringList faults = duplicateMnemonics(window);
    // For English only shortcut clashes are checked, because its texts are the sources themselves.
    if (language == QLatin1String("en"))
        return faults;
    const QSet<QString> english =
        translatedSources(QStringLiteral(CORRIMAND_TRANSLATIONS_DIR "/Corrimand_%1.ts").arg(language));
    // A missing file and a file with no finished translations both give an empty set, and both are
    // reported the same way.
    if (english.isEmpty())
        faults << QStringLiteral("no translation source for %1").arg(language);
    faults << englishTexts(window, english);
    // Hebrew is the only language expected to lay out right to left; every other language must be
    // left to right.
    const bool rightToLeft = language == QLatin1String("he");
    if (window->layoutDirection() != (rightToLeft ? Qt::RightToLeft : Qt::LeftToRight))
        faults << QStringLiteral("%1 is laid out in the wrong direction").arg(describe(window, window->windowTitle()));
    faults << leftHuggingTexts(window);
    return faults;
}
