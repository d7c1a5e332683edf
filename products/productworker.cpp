#include "products/productworker.h"

#include "install/installobject.h"

#include <QThread>

ProductWorker::ProductWorker(QObject *owner)
    : m_thread(new QThread(owner))
    , m_worker(new CInstallObject)
{
}

ProductWorker::~ProductWorker()
{
    // A package may still run when the product goes away: its thread must end first, and
    // the worker may only go once nothing runs on that thread. The thread itself is a Qt
    // child of the product and still exists here.
    if (m_thread->isRunning())
        stopThread();
    m_worker.reset();
}

CInstallObject *ProductWorker::installObject() const
{
    return m_worker.get();
}

void ProductWorker::start(const QString &packagePath, const QString &productCode, const MsiPropertyMap &properties,
                          const QString &arguments)
{
    // A launch from a handler of the earlier run's outcome comes before that run's
    // doneInstall, while its thread still runs: start() would then do nothing. The worker
    // has sent its last signal, so joining the thread here is short, and the inputs are
    // written only while no thread runs the worker.
    stopThread();
    m_worker->setPackagePath(packagePath);
    m_worker->setProductCode(productCode);
    m_worker->setProperties(properties);
    m_worker->setArguments(arguments);
    startThread();
}

void ProductWorker::startAgain()
{
    stopThread();
    startThread();
}

void ProductWorker::startThread()
{
    ++m_runsStarted;
    // From here on the worker belongs to the thread until runDone ends it.
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

void ProductWorker::runDone()
{
    // A launch from a handler of this run's outcome came first and has already started the
    // thread again: the newer run is under way, and its own doneInstall ends the thread.
    if (++m_runsDone < m_runsStarted)
        return;
    stopThread();
}

void ProductWorker::stopThread()
{
    m_thread->quit();
    m_thread->wait();
}
