/*
 * Carries out the shared pre-install checks for one product. Each check returns true to go on and
 * false to stop the install. The wizard fields CLASS_WARNING and DOTNET_CHECK record answers for
 * the rest of the run, so another product's checks skip what was settled. Questions go through ask
 * and refusals through refuse; both use the window's title as caption and translate texts in the
 * given context.
 */
#include "products/productchecks.h"

#include "common/versionrange.h"
#include "products/baseproduct.h"
#include "products/productlinecodes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QWidget>

using zeltolib::utils::CVersion;
using zeltolib::utils::CVersionRange;

namespace {

const QString OlderSuiteAsked = QStringLiteral("CLASS_WARNING");
const QString DotNetChecked = QStringLiteral("DOTNET_CHECK");

} // namespace

// The wizard is taken from the product once; without a product it is null, and the checks that
// need it return true.
ProductChecks::ProductChecks(CBaseProduct *product, const char *context, QWidget *window, bool showBoxes)
    : m_product(product)
    , m_wizard(product ? product->getWizard() : nullptr)
    , m_context(context)
    , m_window(window)
    , m_showBoxes(showBoxes)
{
}

bool ProductChecks::confirmOlderDisplaySoftwareRemoval(const char *question)
{
    if (!m_showBoxes || !isInstalledInAnyVersion(ProductLineCodes::OlderDisplaySoftware))
        return true;
    return ask(translated(question), false);
}

bool ProductChecks::confirmOlderSuiteRemoval(const char *question)
{
    if (!m_showBoxes || !m_wizard || m_wizard->hasField(OlderSuiteAsked))
        return true;
    bool installed = false;
    for (const QString &upgradeCode : ProductLineCodes::OlderSuite)
        installed = installed || isInstalledInAnyVersion(upgradeCode);
    if (!installed)
        return true;
    if (!ask(translated(question), true))
        return false;
    // Registered only on Yes; a No stops this install and leaves the question to be asked again.
    m_wizard->addRegisteredField(OlderSuiteAsked);
    return true;
}

bool ProductChecks::isFreeOfConflictingSoftware(const char *meetingRefusal, const char *trelvastRefusal)
{
    // Builds in this range conflict; later builds of the meeting software pass.
    const CVersionRange conflictingMeetingBuilds(CVersion(1, 0, 0, 0), CVersion(1, 1, 188, 0));
    if (m_product->isInstalledVersionInRange(ProductLineCodes::ConflictingMeetingSoftware, conflictingMeetingBuilds)) {
        refuse(meetingRefusal);
        return false;
    }
    if (isInstalledInAnyVersion(ProductLineCodes::TrelvastSoftware)) {
        refuse(trelvastRefusal);
        return false;
    }
    return true;
}

bool ProductChecks::checkDotNetInternet(const char *noInternetRefusal)
{
    if (!m_wizard || m_wizard->hasField(DotNetChecked))
        return true;
    CBaseProduct *dotNet = m_wizard->findProduct(QStringLiteral("dotnet451"));
    if (!dotNet || !dotNet->isGoingToBeInstalled())
        return true;
    // DOTNET_CHECK is registered only after a successful lookup, so an unreachable network is
    // tested again by the next check.
    if (m_wizard->isInternetAvailable()) {
        m_wizard->addRegisteredField(DotNetChecked);
        return true;
    }
    refuse(noInternetRefusal);
    return false;
}

bool ProductChecks::isInstalledInAnyVersion(const QString &upgradeCode) const
{
    // The full range from MinVersion to MaxVersion turns the range query into a presence test.
    return m_product->isInstalledVersionInRange(upgradeCode,
                                                CVersionRange(zeltolib::utils::MinVersion, zeltolib::utils::MaxVersion));
}

bool ProductChecks::ask(const QString &text, bool warning) const
{
    const QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    // Both box kinds offer Yes and No with No as default; only the icon and the box kind differ.
    const QMessageBox::StandardButton answer =
        warning ? QMessageBox::warning(m_window, caption(), text, buttons, QMessageBox::No)
                : QMessageBox::question(m_window, caption(), text, buttons, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void ProductChecks::refuse(const char *sourceText, bool box) const
{
    // An unattended run shows no box: the log is the only place that says why it ended.
    qWarning().noquote() << "The installation was refused:" << QString::fromUtf8(sourceText);
    // The warning is logged in the English source text before the box, so it is logged whether or
    // not a box is shown.
    if (m_showBoxes && box)
        QMessageBox::critical(m_window, caption(), translated(sourceText), QMessageBox::Ok);
}

QString ProductChecks::translated(const char *sourceText) const
{
    return QCoreApplication::translate(m_context, sourceText);
}

QString ProductChecks::caption() const
{
    // Without a window the caption is empty.
    return m_window ? m_window->windowTitle() : QString();
}
