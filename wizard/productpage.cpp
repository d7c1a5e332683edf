/*
 * Base of the product wizard pages. It rotates title and subtitle pairs on a timer, registers
 * fields with the main wizard as well as the page, refuses to go on when a selected product lacks
 * both its package and an Internet connection, and builds help links from an object's properties.
 * Rotation starts in initializePage only when both lists have the same nonzero length. The page's
 * own title and subtitle are saved on the first start, and stopRotation restores them.
 */
#include "wizard/productpage.h"

#include "app/corrimand.h"
#include "products/baseproduct.h"
#include "wizard/pageneedrules.h"
#include "wizard/payloadhelpfile.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

namespace {

// Only http and https count as web addresses. Anything else is treated as a payload help file
// name.
bool isWebAddress(const QString &address)
{
    const QString scheme = QUrl(address).scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

CProductPage::CProductPage(CCorrimand *wizard)
    : QWizardPage(nullptr)
    , m_rotationTimer(new QTimer(this))
    , m_mainWizard(wizard)
{
    m_rotationTimer->setInterval(RotationIntervalMs);
    connect(m_rotationTimer, &QTimer::timeout, this, &CProductPage::onTimerTimeout);
}

CProductPage::~CProductPage()
{
    delete m_rotationTimer;
}

void CProductPage::initializePage()
{
    if (m_mainWizard) {
        // The customize button belongs to the wizard and is hidden whenever a product page
        // initializes, so a page that wants it must show it again afterwards.
        if (QAbstractButton *customize = m_mainWizard->button(QWizard::CustomButton1))
            customize->setVisible(false);
    }
    if (!hasRotation())
        return;
    // Only the first start saves the page's own texts. A restart while rotating would otherwise
    // save a rotated title as the page's own.
    if (!m_rotated) {
        m_ownTitle = title();
        m_ownSubTitle = subTitle();
        m_rotated = true;
    }
    m_rotationTimer->start();
    // The rotating subtitles carry links; the wizard shows them in its own header labels.
    if (m_mainWizard) {
        // Every label in the wizard gets external links, not only the header labels.
        const QList<QLabel *> labels = m_mainWizard->findChildren<QLabel *>();
        for (QLabel *label : labels)
            label->setOpenExternalLinks(true);
    }
}

void CProductPage::cleanupPage()
{
}

bool CProductPage::isPageNeeded() const
{
    return true;
}

void CProductPage::setTitleList(const QStringList &titles)
{
    m_titleList = titles;
}

void CProductPage::setSubTitleList(const QStringList &subTitles)
{
    m_subTitleList = subTitles;
}

bool CProductPage::isRotating() const
{
    return m_rotationTimer->isActive();
}

void CProductPage::stopRotation()
{
    m_rotationTimer->stop();
    if (!m_rotated)
        return;
    m_rotated = false;
    setTitle(m_ownTitle);
    setSubTitle(m_ownSubTitle);
}

bool CProductPage::hasRotation() const
{
    // Example: three titles with three subtitles rotate, while three titles with two subtitles, or
    // no titles, do not.
    return !m_titleList.isEmpty() && m_titleList.size() == m_subTitleList.size();
}

void CProductPage::onTimerTimeout()
{
    // The lists may have been replaced since the rotation started.
    if (!hasRotation())
        return;
    // The modulo guards against lists shortened since the last tick. With 3 pairs the ticks show
    // 0, 1, 2, 0 and so on.
    const int index = m_rotationIndex % m_titleList.size();
    setTitle(m_titleList.at(index));
    setSubTitle(m_subTitleList.at(index));
    m_rotationIndex = (index + 1) % m_titleList.size();
}

void CProductPage::registerField(const QString &name, QWidget *widget, const char *property,
                                 const char *changedSignal)
{
    // The wizard learns every field name, so getField can answer through the wizard for any page's
    // field.
    if (m_mainWizard)
        m_mainWizard->addWizardField(name);
    QWizardPage::registerField(name, widget, property, changedSignal);
}

QVariant CProductPage::getField(const QString &name) const
{
    return m_mainWizard ? m_mainWizard->getField(name) : QVariant();
}

bool CProductPage::checkInternetForDownloads()
{
    static const char *const Refusal =
        QT_TRANSLATE_NOOP("CProductPage", "You require an Internet connection to install the selected Zelto software. "
                                          "Ensure that you're connected to the Internet before you continue the "
                                          "installation.");
    // Products with these ids are never blocked by a missing connection.
    static const QStringList OwnNotes = {QStringLiteral("HWR"), QStringLiteral("ZHQ"), QStringLiteral("ZXW")};
    CCorrimand *wizard = mainWizard();
    for (CBaseProduct *product : wizard->products()) {
        if (OwnNotes.contains(product->getId()) || !product->isGoingToBeInstalled())
            continue;
        // A product blocks only when it is selected, has no local package, and the wizard reports
        // no Internet. The first such product shows the refusal and ends the check.
        if (product->isPackageAvailable() || wizard->isInternetAvailable())
            continue;
        // The text is translated and the box named in the context of the concrete page class.
        const char *page = metaObject()->className();
        QMessageBox box(QMessageBox::Critical, wizard->windowTitle(), QCoreApplication::translate(page, Refusal),
                        QMessageBox::Ok, wizard);
        box.setObjectName(QStringLiteral("%1::MessageBox::InternetRequired").arg(QLatin1String(page)));
        CCorrimand::applyLayoutDirection(&box);
        box.exec();
        return false;
    }
    return true;
}

bool CProductPage::runPreInstallChecks()
{
    for (CBaseProduct *product : mainWizard()->products()) {
        // The check stops at the first selected product whose check fails, and each check is
        // called with false.
        if (product->isGoingToBeInstalled() && !product->preInstallCheck(false))
            return false;
    }
    return true;
}

QLabel *CProductPage::createHelpLink(QObject *source, const QString &key, QWidget *parent)
{
    if (!source)
        return nullptr;
    // Example: key "intro" reads the properties help_intro_url and help_intro_text from the source
    // object.
    const QVariant urlValue = source->property(QStringLiteral("help_%1_url").arg(key).toLocal8Bit().constData());
    const QVariant textValue = source->property(QStringLiteral("help_%1_text").arg(key).toLocal8Bit().constData());
    const QString address = urlValue.toString();
    if (!urlValue.isValid() || address.isEmpty())
        return nullptr;
    QString linkText = textValue.toString();
    if (linkText.isEmpty())
        linkText = tr("Help");

    QString href = address;
    // A non-web address is a payload file name, so only a product, which knows its source folder,
    // can supply one.
    if (!isWebAddress(address)) {
        auto *product = qobject_cast<CBaseProduct *>(source);
        if (!product)
            return nullptr;
        const QUrl file = PayloadHelpFile::extract(address, product->getSourceFolder());
        if (file.isEmpty())
            return nullptr;
        href = file.toString(QUrl::FullyEncoded);
    }

    // The href is HTML-escaped, so a quote or ampersand in the address cannot break the anchor
    // attribute.
    auto *label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), linkText), parent);
    label->setObjectName(QStringLiteral("CProductPage::Label::HelpLink"));
    label->setOpenExternalLinks(true);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}
