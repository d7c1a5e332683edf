// The suite's requirement dialog: on Windows 7 the lesson-authoring product needs the Windows
// update KB2670838 and the display drivers need KB3033929. At construction (Windows 7 only)
// a thread asks the maker's web service which later updates supersede each of them; the
// checks then accept the update itself or any of its successors.
#pragma once

#include "wizard/reqcheckpage.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

class CCorrimand;

class ZWQReqCheckPage : public CReqCheckPage
{
    Q_OBJECT

public:
    explicit ZWQReqCheckPage(CCorrimand *wizard);
    // Joins the query when no startChecks did.
    ~ZWQReqCheckPage() override;

    // Waits for the query (the event loop keeps running), then adds the requirements of the
    // selected products and starts the checks.
    void startChecks() override;

    // Used when the service names no successor of KB3033929.
    static QStringList fixedSupersededBy3033929();
    // The update ids of a service answer: its comma-separated parts, trimmed, that read "KB"
    // followed by digits; anything else is dropped.
    static QStringList parseUpdateIds(const QString &answer);
    // The requirement messages, with their links.
    static QString lessonAuthoringMessage();
    static QString driverMessage();

    QStringList supersededBy3033929() const { return m_supersededBy3033929; }
    QStringList supersededBy2670838() const { return m_supersededBy2670838; }
    bool hasQueryThread() const { return m_queryThread != nullptr; }

private:
    void runQuery();
    void joinQuery();
    bool isSelected(const QString &productId) const;

    CCorrimand *m_wizard;
    QStringList m_supersededBy3033929;
    QStringList m_supersededBy2670838;
    std::unique_ptr<std::thread> m_queryThread;
    // Set by the query thread as its last step.
    std::atomic<bool> m_queryFinished{false};
    // startChecks waits with the event loop running; a call from inside that wait returns.
    bool m_inStartChecks = false;
};
