/*
 * Shows an information box about error reports or about usage statistics, depending on the link
 * that was clicked. Both texts are assembled from translated pieces in the "CCorrimand" context.
 * The error-report text is rich text whose privacy paragraph links to the policy address, while
 * the usage-statistics text leaves Qt to detect its format.
 */
#include "app/usageinfobox.h"

#include "ui/messagebox.h"

#include <QCoreApplication>

namespace {

const QString PrivacyPolicyUrl = QStringLiteral("https://www.quorvane.example/privacy");

// The texts are the wizard's and are translated in its context.
QString errorReportText()
{
    const QString contents = QCoreApplication::translate(
        "CCorrimand",
        "Error reports contain information about the state of Zelto software at the moment of the error and "
        "general details about the operating system and computer hardware.");
    // The address is inserted after translation, so translations keep "%1" and the link is the
    // same in every language.
    const QString privacy =
        QCoreApplication::translate(
            "CCorrimand",
            "Zelto does not seek to collect personally identifiable information. An error report may contain data "
            "from open files or small areas of memory. Zelto processes and stores this data in accordance with its "
            "<a href=\"%1\">privacy policy</a> and does not use it for marketing.")
            .arg(PrivacyPolicyUrl);
    const QString transport = QCoreApplication::translate(
        "CCorrimand", "All data is sent over a secure connection and is used only for improving our software.");
    // The multi-argument arg() fills all three placeholders in one pass, so a "%2" inside a
    // translated piece is not replaced again.
    return QStringLiteral("<p>%1</p><p>%2</p><p>%3</p>").arg(contents, privacy, transport);
}

QString usageStatisticsText()
{
    // A blank line separates the two paragraphs, and Qt::AutoText keeps it when the text carries
    // no markup.
    return QCoreApplication::translate(
               "CCorrimand", "Help Zelto improve the software by allowing collection of anonymous usage statistics.")
        + QStringLiteral("\n\n")
        + QCoreApplication::translate(
            "CCorrimand",
            "The Zelto Customer Experience Program collects anonymous information about your computing environment "
            "and how often you use Zelto software and its features, and sends it to Zelto and its analytics "
            "providers. You can turn it off at any time.");
}

} // namespace

const QString UsageInfoBox::ErrorReportLink = QStringLiteral("showCrashReportInfo()");

void UsageInfoBox::exec(QWidget *parent, const QString &href)
{
    CMessageBox box(parent);
    box.setIcon(QMessageBox::Information);
    // Only the exact error-report link selects that text; any other href, including an empty one,
    // shows the usage-statistics text.
    if (href == ErrorReportLink) {
        box.setWindowTitle(QCoreApplication::translate("CCorrimand", "Zelto Error Reports"));
        box.setText(errorReportText(), Qt::RichText);
    } else {
        box.setWindowTitle(QCoreApplication::translate("CCorrimand", "Zelto Customer Experience Program"));
        box.setText(usageStatisticsText(), Qt::AutoText);
    }
    box.exec();
}
