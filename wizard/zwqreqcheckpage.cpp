/*
 * On Windows 7, the constructor starts a thread that asks the web service which updates supersede
 * each of the two required Windows updates, and stores the parsed ids in the page's two lists.
 * startChecks waits for that thread while the event loop runs and returns at once if it is
 * re-entered from inside the wait. If the service named no successor for the driver update, it
 * falls back to a fixed list. It then registers a requirement for each selected product before the
 * base dialog runs its checks. The destructor joins the thread if no startChecks did.
 */
#include "wizard/zwqreqcheckpage.h"

#include "app/corrimand.h"
#include "common/makerhosts.h"
#include "common/waitwithqtevents.h"
#include "download/downloader.h"
#include "products/baseproduct.h"
#include "wizard/pageneedrules.h"
#include "wizard/reqcheckerthread.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

const QString LessonAuthoringId = QStringLiteral("Plumet");
const QString DriversId = QStringLiteral("Drivers");
// The web service is only asked over the HTTPS port.
constexpr INTERNET_PORT ServicePort = 443;

// The ids the service names for one update; empty when it cannot be asked or names none.
QStringList askService(const QString &update)
{
    CDownloader downloader;
    const std::wstring answer = downloader.Get(true, MakerHosts::webServicesHost().toStdWString(), ServicePort,
                                               L"/api/v1/windowsupdate/superseded/" + update.toStdWString());
    // Any answer that holds no update ids, such as an empty reply or an error page, becomes an
    // empty list.
    return ZWQReqCheckPage::parseUpdateIds(QString::fromStdWString(answer));
}

} // namespace

ZWQReqCheckPage::ZWQReqCheckPage(CCorrimand *wizard)
    : CReqCheckPage(wizard)
    , m_wizard(wizard)
{
    // Only Windows 7 gets a query thread; elsewhere m_queryThread stays null and joinQuery returns
    // at once.
    if (ReqCheckerThread::isWindows7())
        m_queryThread = std::make_unique<std::thread>([this] { runQuery(); });
}

ZWQReqCheckPage::~ZWQReqCheckPage()
{
    // A joinable thread destroyed unjoined ends the program; the query may still run when
    // the checks were never started (levels below full, an early Cancel).
    if (m_queryThread && m_queryThread->joinable())
        m_queryThread->join();
}

QStringList ZWQReqCheckPage::fixedSupersededBy3033929()
{
    return {QStringLiteral("KB3185330"), QStringLiteral("KB3197868"), QStringLiteral("KB3207752"),
            QStringLiteral("KB3212646"), QStringLiteral("KB4012215"), QStringLiteral("KB4012218"),
            QStringLiteral("KB4015549"), QStringLiteral("KB4019264"), QStringLiteral("KB4022719"),
            QStringLiteral("KB4025341"), QStringLiteral("KB4034664")};
}

QStringList ZWQReqCheckPage::parseUpdateIds(const QString &answer)
{
    // The anchors make each trimmed part match as a whole. For example, "KB12, kb9,KB4x" yields
    // only "KB12": "kb9" fails on case and "KB4x" on the trailing letter.
    static const QRegularExpression updateId(QStringLiteral("^KB[0-9]+$"));
    QStringList ids;
    for (const QString &part : answer.split(QLatin1Char(','))) {
        const QString id = part.trimmed();
        if (updateId.match(id).hasMatch())
            ids.append(id);
    }
    return ids;
}

QString ZWQReqCheckPage::lessonAuthoringMessage()
{
    return tr("Plumet software will not function unless you install the Windows KB2670838 update (<a href='%1'>see "
              "this knowledge base article</a>). Click Cancel to exit this installer, install KB2670838, and then run "
              "this installer again.")
        .arg(MakerHosts::lessonAuthoringUpdateArticle());
}

QString ZWQReqCheckPage::driverMessage()
{
    return tr("A required Microsoft Windows update is not installed on your computer (<a href='%1'>see this knowledge "
              "base article</a>). Without this update the Tavlo interactive display will not respond to touch and "
              "may not function correctly.<br><br>We strongly recommend that you click Cancel to exit this "
              "installer, install Windows update KB3033929, restart your computer, and then run this installer "
              "again.")
        .arg(MakerHosts::driverUpdateArticle());
}

void ZWQReqCheckPage::runQuery()
{
    const QString host = MakerHosts::webServicesHost();
    // An empty result leaves the member as it was. Both lists are written here on the query thread
    // and read on the main thread only after joinQuery has joined this thread.
    const QStringList for2670838 = askService(QStringLiteral("KB2670838"));
    if (!for2670838.isEmpty()) {
        m_supersededBy2670838 = for2670838;
        qDebug().noquote() << host << "says 2670838 is superceded by" << for2670838.join(QLatin1Char(','));
    }
    const QStringList for3033929 = askService(QStringLiteral("KB3033929"));
    if (!for3033929.isEmpty()) {
        m_supersededBy3033929 = for3033929;
        qDebug().noquote() << host << "says 3033929 is superceded by" << for3033929.join(QLatin1Char(','));
    }
    // Stored last, after both lists, so the main thread's wait ends only once the query is
    // complete.
    m_queryFinished.store(true, std::memory_order_release);
}

void ZWQReqCheckPage::joinQuery()
{
    // A second startChecks, for example after a reset, finds the thread already joined and does
    // not wait again.
    if (!m_queryThread || !m_queryThread->joinable())
        return;
    // The query's connect time-out is short, but an answer may be slow: the window stays
    // responsive meanwhile.
    QtPort::WaitWithQtEvents(m_queryFinished, true).Wait();
    m_queryThread->join();
}

bool ZWQReqCheckPage::isSelected(const QString &productId) const
{
    // A null wizard or an unknown product id counts as not selected.
    CBaseProduct *product = m_wizard ? m_wizard->findProduct(productId) : nullptr;
    return product && product->isGoingToBeInstalled();
}

void ZWQReqCheckPage::startChecks()
{
    // A call made by an event handled during the wait below returns without doing anything; the
    // outer call finishes the work.
    if (m_inStartChecks)
        return;
    m_inStartChecks = true;
    joinQuery();
    m_inStartChecks = false;

    // Only the driver update has a fixed fallback; the lesson-authoring requirement gets whatever
    // the service returned, which may be empty.
    if (m_supersededBy3033929.isEmpty())
        m_supersededBy3033929 = fixedSupersededBy3033929();
    else
        qDebug().noquote() << "Server in the sky tells us that KB3033929 is superseded by:"
                           << m_supersededBy3033929.join(QLatin1Char(','));

    const bool windows7 = ReqCheckerThread::isWindows7();
    // addRequirement replaces by check id, so repeated calls do not duplicate these requirements.
    // On other Windows versions no requirement is added here.
    if (isSelected(LessonAuthoringId) && windows7)
        addRequirement(ReqCheckerThread::LessonAuthoringUpdateCheck, lessonAuthoringMessage(), m_supersededBy2670838);
    if (isSelected(DriversId) && windows7)
        addRequirement(ReqCheckerThread::DriverUpdateCheck, driverMessage(), m_supersededBy3033929);

    // The base dialog starts the checker thread only once per reset.
    CReqCheckPage::startChecks();
}
