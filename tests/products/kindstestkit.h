// Shared pieces of the product-kind tests: a wizard stand-in with a real window (the parent
// and caption of the products' boxes), a recorder of the boxes a product shows, the codes
// of the test packages, and the steps several kinds' tests take alike.
#pragma once

#include "products/productlinecodes.h"
#include "tests/support/installedproductseed.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testfiles.h"
#include "tests/support/testproductcontext.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPushButton>
#include <QMessageBox>
#include <QStringList>
#include <QTranslator>
#include <QWidget>

namespace KindsTest {

// The codes the test packages of the lesson-authoring product and its companions are built
// with (tests/products/CMakeLists.txt).
const QString PlumetProductCode = QStringLiteral("{8F2D6A41-3C7B-4E59-9A10-B5E7C3D2F864}");
const QString PlumetUpgradeCode = QStringLiteral("{4A6C1E93-7D25-4B8F-8E3A-2C9F5B7D1E06}");
const QString GalleryProductCode = QStringLiteral("{1C5E8A27-64B3-4D9F-8E02-7A3B9C5D1F48}");
const QString GalleryUpgradeCode = QStringLiteral("{6B9D2F14-8A37-4C5E-B1D0-3E7F2A8C6D95}");
const QString CodecProductCode = QStringLiteral("{D27A4C91-5E3B-4F86-A0C2-8B1E6D4F3A57}");
const QString CodecUpgradeCode = QStringLiteral("{93E1B5C7-2D48-4A6F-9C3E-5F0A7B2D8E14}");

const QString WindowTitle = QStringLiteral("Corrimand Test Wizard");

// The products' Qt parent is a real top-level window, as the wizard's is.
class WindowContext : public TestProductContext
{
public:
    WindowContext() { m_window.setWindowTitle(WindowTitle); }
    QObject *productOwner() override { return &m_window; }
    QWidget *window() { return &m_window; }

private:
    QWidget m_window;
};

// A product kind whose package properties a test can give without a package: products that
// were never detected have no product code, and count as installed in this very version.
template <typename Kind>
class Opened : public Kind
{
public:
    using Kind::Kind;

    void setIdentity(const QString &productCode, const QString &version, const QString &upgradeCode)
    {
        this->packageProperties().insert(QStringLiteral("ProductCode"), productCode);
        this->packageProperties().insert(QStringLiteral("ProductVersion"), version);
        this->packageProperties().insert(QStringLiteral("UpgradeCode"), upgradeCode);
    }
};

// Gives the wizard each "NAME=value" (the value may be empty).
inline void setFields(TestProductContext &wizard, const QStringList &fields)
{
    for (const QString &field : fields)
        wizard.setField(field.section(QLatin1Char('='), 0, 0), field.section(QLatin1Char('='), 1));
}

// Installed in the application, gives every text as its source text followed by
// Separator and its translation context, so that a test sees where a shown text was
// translated.
class ContextMarker : public QTranslator
{
public:
    static inline const QString Separator = QStringLiteral(" @@");

    ContextMarker() { QCoreApplication::installTranslator(this); }
    ~ContextMarker() override { QCoreApplication::removeTranslator(this); }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return QString::fromUtf8(sourceText) + Separator + QLatin1String(context);
    }
    bool isEmpty() const override { return false; }
};

// What one message box showed: "<icon>|<text>", and whether its parent and caption were
// the wizard's.
struct ShownBox
{
    QString summary;
    QString context; // the translation context of the text, under a ContextMarker
    bool wizardParent = false;
    bool wizardCaption = false;
    bool defaultNo = false;
};

inline QString iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Question:
        return QStringLiteral("question");
    case QMessageBox::Warning:
        return QStringLiteral("warning");
    case QMessageBox::Critical:
        return QStringLiteral("critical");
    default:
        return QStringLiteral("other");
    }
}

// Queues answers for the next boxes and records each box answered.
// answers are QDialogButtonBox::StandardButton values.
inline void answerBoxes(ModalResponder &responder, const QList<int> &answers, QWidget *wizardWindow,
                        QList<ShownBox> &shown)
{
    for (const int answer : answers) {
        responder.expect(QStringLiteral("QMessageBox"),
                         {ModalResponder::inspect([&shown, wizardWindow](QWidget *dialog) {
                              const auto *box = qobject_cast<QMessageBox *>(dialog);
                              ShownBox record;
                              const QString text = box->text();
                              const int marker = text.lastIndexOf(ContextMarker::Separator);
                              record.summary = iconName(box->icon()) + QLatin1Char('|') + text.left(marker);
                              if (marker >= 0)
                                  record.context = text.mid(marker + ContextMarker::Separator.size());
                              record.wizardParent = box->parentWidget() == wizardWindow;
                              record.wizardCaption = box->windowTitle() == WindowTitle;
                              record.defaultNo = static_cast<QAbstractButton *>(box->defaultButton()) == box->button(QMessageBox::No);
                              shown.append(record);
                          }),
                          ModalResponder::clickStandard(QDialogButtonBox::StandardButton(answer))});
    }
}

inline QStringList summaries(const QList<ShownBox> &shown)
{
    QStringList list;
    for (const ShownBox &box : shown)
        list.append(box.summary);
    return list;
}

// The translation contexts of the boxes' texts, one per box.
inline QStringList contexts(const QList<ShownBox> &shown)
{
    QStringList list;
    for (const ShownBox &box : shown)
        list.append(box.context);
    return list;
}

// The first box that was not the wizard's (its parent and caption), or a question or warning
// whose default button was not No, as "<icon>|<text>"; empty when every box was right.
inline QString firstStrayBox(const QList<ShownBox> &shown)
{
    for (const ShownBox &box : shown) {
        const bool mayDefaultElsewhere = box.summary.startsWith(QLatin1String("critical"));
        if (!box.wizardParent || !box.wizardCaption || (!mayDefaultElsewhere && !box.defaultNo))
            return box.summary;
    }
    return QString();
}

// Deselects and selects a product detected over an older build: "marked" or "not marked" for
// removal after the selection; "not upgradable" when the detection found no upgrade, "marked
// on deselection" when the deselection marked it.
template <typename Kind>
QString removalMarkOnReselection(Kind &product)
{
    if (!product.isUpgradable())
        return QStringLiteral("not upgradable");
    product.setInstallProduct(false);
    if (product.isUninstallProduct())
        return QStringLiteral("marked on deselection");
    product.setInstallProduct(true);
    return product.isUninstallProduct() ? QStringLiteral("marked") : QStringLiteral("not marked");
}

// "<which>:<version>" seeds one installed product of a line the kinds look for before they
// install (display, suite1, suite2, response, meeting, trelvast) or, named `own`, of the
// product under test. The product code is `productCodeFormat` with the index in 12 digits.
inline bool seedInstalledLine(const QString &line, int index, const QString &own, const QString &ownUpgradeCode,
                              const QString &productCodeFormat)
{
    const QString which = line.section(QLatin1Char(':'), 0, 0);
    const QString version = line.section(QLatin1Char(':'), 1);
    QString upgradeCode;
    if (which == QLatin1String("display"))
        upgradeCode = ProductLineCodes::OlderDisplaySoftware;
    else if (which == QLatin1String("suite1"))
        upgradeCode = ProductLineCodes::OlderSuite.at(0);
    else if (which == QLatin1String("suite2"))
        upgradeCode = ProductLineCodes::OlderSuite.at(1);
    else if (which == QLatin1String("response"))
        upgradeCode = ProductLineCodes::OlderResponseSoftware;
    else if (which == QLatin1String("meeting"))
        upgradeCode = ProductLineCodes::ConflictingMeetingSoftware;
    else if (which == QLatin1String("trelvast"))
        upgradeCode = ProductLineCodes::TrelvastSoftware;
    else if (which == own)
        upgradeCode = ownUpgradeCode;
    const QString productCode = productCodeFormat.arg(index, 12, 10, QLatin1Char('0'));
    return !upgradeCode.isEmpty() && InstalledProductSeed::add(productCode, upgradeCode, version);
}

} // namespace KindsTest
