// The worker thread of one product and the CInstallObject that runs the product's packages
// on it. The thread runs only while a package runs; the worker's inputs are written only
// while no thread runs it, so the product and the worker never share a member.
#pragma once

#include "install/msipropertymap.h"

#include <QString>

#include <memory>

class CInstallObject;
class QObject;
class QThread;

class ProductWorker
{
public:
    // The thread becomes a Qt child of owner (the product); the worker has no Qt parent.
    explicit ProductWorker(QObject *owner);
    // Stops and joins the thread if a package still runs, then releases the worker.
    ~ProductWorker();

    ProductWorker(const ProductWorker &) = delete;
    ProductWorker &operator=(const ProductWorker &) = delete;

    CInstallObject *installObject() const;

    // Gives the worker the inputs of a run, moves it to the thread and starts the thread.
    void start(const QString &packagePath, const QString &productCode, const MsiPropertyMap &properties,
               const QString &arguments);
    // Runs the last run's inputs again (after another installation kept the package from
    // starting).
    void startAgain();
    // The worker has sent its last signal of a run: ends the thread unless a later run,
    // started from a handler of this run's outcome, is already under way.
    void runDone();

private:
    void startThread();
    void stopThread();

    QThread *m_thread = nullptr;
    std::unique_ptr<CInstallObject> m_worker;
    // Runs handed to the worker and runs reported done; main thread only.
    int m_runsStarted = 0;
    int m_runsDone = 0;
};
