#include "products/productchecks.h"

#include "common/versionrange.h"
#include "products/baseproduct.h"
#include "products/productlinecodes.h"

#include <QDebug>
#include <QMessageBox>
#include <QWidget>

using zeltolib::utils::CVersion;
using zeltolib::utils::CVersionRange;

namespace {

const QString OlderSuiteAsked = QStringLiteral("CLASS_WARNING");
const QString DotNetChecked = QStringLiteral("DOTNET_CHECK");

} // namespace

ProductChecks::ProductChecks(CBaseProduct *product, QWidget *window, bool showBoxes)
    : m_product(product)
    , m_wizard(product ? product->getWizard() : nullptr)
    , m_window(window)
    , m_showBoxes(showBoxes)
{
}

bool ProductChecks::confirmOlderDisplaySoftwareRemoval(const QString &productName)
{
    if (!m_showBoxes || !isInstalledInAnyVersion(ProductLineCodes::OlderDisplaySoftware))
        return true;
    return ask(tr("Setup has detected a previous version of Tavlo software on your computer. By installing %1 you "
                  "will be removing the older version, do you want to continue?")
                   .arg(productName),
               false);
}

bool ProductChecks::confirmOlderSuiteRemoval()
{
    if (!m_showBoxes || !m_wizard || m_wizard->hasField(OlderSuiteAsked))
        return true;
    bool installed = false;
    for (const QString &upgradeCode : ProductLineCodes::OlderSuite)
        installed = installed || isInstalledInAnyVersion(upgradeCode);
    if (!installed)
        return true;
    if (!ask(tr("Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto "
                "Orvinta software and any features that were installed by it will be removed from your computer. Do "
                "you want to continue this installation?"),
             true))
        return false;
    m_wizard->addRegisteredField(OlderSuiteAsked);
    return true;
}

bool ProductChecks::isFreeOfConflictingSoftware()
{
    const CVersionRange conflictingMeetingBuilds(CVersion(1, 0, 0, 0), CVersion(1, 1, 188, 0));
    if (m_product->isInstalledVersionInRange(ProductLineCodes::ConflictingMeetingSoftware, conflictingMeetingBuilds)) {
        refuse("ProductChecks", QT_TR_NOOP("There is conflicting software on your system. Uninstall Zelto "
                                           "collaboration meeting software before installing Zelto Plumet."));
        return false;
    }
    if (isInstalledInAnyVersion(ProductLineCodes::TrelvastSoftware)) {
        refuse("ProductChecks", QT_TR_NOOP("There is conflicting software on your system. Uninstall Trelvast software "
                                           "before installing Zelto Plumet."));
        return false;
    }
    return true;
}

bool ProductChecks::checkDotNetInternet(const char *context, const char *noInternetText)
{
    if (!m_wizard || m_wizard->hasField(DotNetChecked))
        return true;
    CBaseProduct *dotNet = m_wizard->findProduct(QStringLiteral("dotnet451"));
    if (!dotNet || !dotNet->isGoingToBeInstalled())
        return true;
    if (m_wizard->isInternetAvailable()) {
        m_wizard->addRegisteredField(DotNetChecked);
        return true;
    }
    refuse(context, noInternetText);
    return false;
}

bool ProductChecks::isInstalledInAnyVersion(const QString &upgradeCode) const
{
    return m_product->isInstalledVersionInRange(upgradeCode,
                                                CVersionRange(zeltolib::utils::MinVersion, zeltolib::utils::MaxVersion));
}

bool ProductChecks::ask(const QString &text, bool warning) const
{
    const QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    const QMessageBox::StandardButton answer =
        warning ? QMessageBox::warning(m_window, caption(), text, buttons, QMessageBox::No)
                : QMessageBox::question(m_window, caption(), text, buttons, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void ProductChecks::refuse(const char *context, const char *sourceText, bool box) const
{
    // An unattended run shows no box: the log is the only place that says why it ended.
    qWarning().noquote() << "The installation was refused:" << QString::fromUtf8(sourceText);
    if (m_showBoxes && box)
        QMessageBox::critical(m_window, caption(), QCoreApplication::translate(context, sourceText), QMessageBox::Ok);
}

QString ProductChecks::caption() const
{
    return m_window ? m_window->windowTitle() : QString();
}
