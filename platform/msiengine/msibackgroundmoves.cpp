#include "platform/msiengine/msibackgroundmoves.h"

#include "platform/msiengine/msifilechanges.h"

#include <system_error>
#include <utility>

namespace Platform {

MsiBackgroundMoves::~MsiBackgroundMoves()
{
    stop();
}

bool MsiBackgroundMoves::start(const SecureFolder &staging, const SecureFolder &target, const QList<Item> &items,
                               QString *error)
{
    wait();
    if (!m_staging.isOpen())
        m_staging = staging.duplicate();
    m_target = target.duplicate();
    if (!m_staging.isOpen() || !m_target.isOpen()) {
        *error = QStringLiteral("no descriptor is left to lay the files with");
        return false;
    }
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread(&MsiBackgroundMoves::run, this);
        } catch (const std::system_error &failure) {
            *error = QStringLiteral("no thread can be started to lay the files: %1").arg(QString::fromLocal8Bit(failure.what()));
            return false;
        }
    }
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_items = items;
        m_given = true;
        m_pending = true;
    }
    m_changed.notify_all();
    return true;
}

QList<MsiBackgroundMoves::Result> MsiBackgroundMoves::wait()
{
    std::unique_lock<std::mutex> locked(m_lock);
    if (!m_given)
        return {};
    m_changed.wait(locked, [this] { return !m_pending; });
    m_given = false;
    m_items.clear();
    return std::exchange(m_results, {});
}

void MsiBackgroundMoves::stop()
{
    wait();
    if (m_thread.joinable()) {
        {
            const std::lock_guard<std::mutex> locked(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
        m_stopping = false;
    }
    m_staging = SecureFolder();
    m_target = SecureFolder();
}

void MsiBackgroundMoves::run()
{
    std::unique_lock<std::mutex> locked(m_lock);
    for (;;) {
        m_changed.wait(locked, [this] { return m_pending || m_stopping; });
        if (!m_pending)
            return;
        const QList<Item> items = m_items;
        locked.unlock();
        QList<Result> results = move(m_staging, m_target, items);
        locked.lock();
        m_results = std::move(results);
        m_pending = false;
        m_changed.notify_all();
    }
}

QList<MsiBackgroundMoves::Result> MsiBackgroundMoves::move(const SecureFolder &staging, const SecureFolder &target,
                                                         const QList<Item> &items)
{
    QList<Result> results;
    results.reserve(items.size());
    for (const Item &item : items) {
        Result result;
        result.move = staging.moveToEmptyPlace(item.stagedName, target, item.name, &result.error);
        if (result.move == SecureFolder::Move::Moved
            && !MsiFileChanges::settleMode(target, item.name, -1, item.stagedMode, item.windowsPath, &result.error)) {
            result.move = SecureFolder::Move::Failed;
        }
        results.append(result);
        if (result.move == SecureFolder::Move::Failed)
            break;
    }
    return results;
}

} // namespace Platform
