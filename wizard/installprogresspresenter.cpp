/*
 * Builds the installation page's progress widgets as children of the page and changes their text
 * and visibility as the run moves on. Callers set a phase (caption, status and a fresh bar),
 * advance or fill the bar, and swap the action text. showFailure and showCancelled both end in
 * showFailurePicture, which stops the animated circle and puts a static picture in its place. The
 * widgets are laid out only once buildLayout is called.
 */
#include "wizard/installprogresspresenter.h"

#include "app/corrimand.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QProgressBar>
#include <QStyle>

namespace {

const char BarStyleSheet[] = "QProgressBar {  border: 1px solid #087D97;\t text-align: center; } "
                             "QProgressBar::chunk {  background-color: #00A0D5; }";

QLabel *wrappingLabel(QWidget *parent, const char *objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    return label;
}

} // namespace

InstallProgressPresenter::InstallProgressPresenter(QWidget *page)
    : m_page(page)
    , m_captionLabel(wrappingLabel(page, "CInstallerPage::Label::Caption"))
    , m_progressBar(new QProgressBar(page))
    , m_statusLabel(wrappingLabel(page, "CInstallerPage::Label::Status"))
    , m_pictureLabel(CCorrimand::createProgressCircleLabel(0))
    , m_infoLabel(wrappingLabel(page, "CInstallerPage::Label::Action"))
{
    m_progressBar->setObjectName(QStringLiteral("CInstallerPage::ProgressBar::Progress"));
    m_progressBar->setStyleSheet(QLatin1String(BarStyleSheet));
    // The picture label is reparented to the page, so it is shown and deleted with it.
    m_pictureLabel->setParent(page);
    m_pictureLabel->setObjectName(QStringLiteral("CInstallerPage::Label::Picture"));
    // The action text stays hidden until showActionText.
    m_infoLabel->hide();
}

QGridLayout *InstallProgressPresenter::buildLayout()
{
    auto *grid = new QGridLayout(m_page);
    QStyle *style = m_page->style();
    int spacing = style->layoutSpacing(QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Vertical);
    // Styles without spacing rules per control type answer -1 and keep the plain metric.
    if (spacing < 0)
        spacing = style->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, m_page);
    // A metric of 6 pixels gives rows 15 pixels apart.
    grid->setVerticalSpacing(int(spacing * 2.5));
    // Column 1 takes the spare width; column 0 is only as wide as the picture.
    grid->setColumnStretch(1, 1);
    grid->addWidget(m_captionLabel, 0, 0, 1, 2);
    grid->addWidget(m_progressBar, 1, 0, 1, 2);
    grid->addWidget(m_pictureLabel, 2, 0);
    grid->addWidget(m_statusLabel, 2, 1);
    grid->addWidget(m_infoLabel, 3, 1);
    m_infoLabel->hide();
    return grid;
}

void InstallProgressPresenter::setPhase(const QString &caption, const QString &status, int maximum)
{
    m_statusLabel->setText(status);
    // Without a caption the bar keeps its old value and maximum while hidden.
    if (caption.isEmpty()) {
        m_captionLabel->hide();
        m_progressBar->hide();
        return;
    }
    m_captionLabel->setText(caption);
    m_captionLabel->show();
    m_progressBar->show();
    m_progressBar->setValue(0);
    m_progressBar->setMaximum(maximum);
}

void InstallProgressPresenter::setStatus(const QString &text)
{
    m_statusLabel->setText(text);
}

void InstallProgressPresenter::showStatus(const QString &text)
{
    m_statusLabel->setText(text);
    m_statusLabel->show();
}

void InstallProgressPresenter::showActionText(const QString &text)
{
    m_infoLabel->setText(text);
    m_infoLabel->show();
}

void InstallProgressPresenter::clearActionText()
{
    m_infoLabel->clear();
}

void InstallProgressPresenter::hideActionText()
{
    m_infoLabel->hide();
}

void InstallProgressPresenter::hidePercentage()
{
    m_progressBar->setTextVisible(false);
}

void InstallProgressPresenter::advance(int units)
{
    // QProgressBar ignores a value beyond its maximum instead of filling up.
    const qint64 value = qint64(m_progressBar->value()) + units;
    // The sum is taken in 64 bits so it cannot overflow an int. Value 90, maximum 100 and units 25
    // give 115, which is clamped to 100; a negative step stops at the minimum.
    m_progressBar->setValue(int(qBound<qint64>(m_progressBar->minimum(), value, m_progressBar->maximum())));
}

void InstallProgressPresenter::fillBar()
{
    m_progressBar->setValue(m_progressBar->maximum());
}

void InstallProgressPresenter::showFailure(const QString &caption, const QString &message)
{
    // The status is set empty first and then replaced by the message.
    setPhase(caption, QString(), 100);
    fillBar();
    m_statusLabel->setText(message);
    hideActionText();
    showFailurePicture();
}

void InstallProgressPresenter::showCancelled(const QString &status)
{
    m_statusLabel->setText(status);
    hideActionText();
    showFailurePicture();
}

void InstallProgressPresenter::showFailurePicture()
{
    // The label may hold no animation, in which case only the pixmap is set.
    if (QMovie *circle = m_pictureLabel->movie())
        circle->stop();
    m_pictureLabel->setPixmap(QPixmap(QStringLiteral(":res/uncheck.png")));
}
