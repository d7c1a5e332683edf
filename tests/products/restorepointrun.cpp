// Runs the restore-point product once, in a process of its own: the COM security that the
// product sets can be set only once per process. Prints the log lines ("log: ...") and the
// product's signals ("signal: ...") on standard output; the journal of the machine folder
// in $CORRIMAND_MACHINE records what System Restore did.
//
//   restorepointrun [--suite NAME] [--mode N] [--uninstall] [--dry-run] [--no-finish]
//                   [--destroy-while-running] [--com-security-taken]
#include "common/qtport.h"
#include "platform/wincom.h"
#include "products/baseproduct.h"
#include "products/systemrestoreproduct.h"
#include "tests/support/testproductcontext.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

void printLine(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void printMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    printLine(QStringLiteral("log: ") + message);
}

// The wizard's suite bundle, as far as the restore point needs it: its name.
class SuiteBundle : public CBaseProduct
{
public:
    SuiteBundle(const QString &name, IProductContext *wizard)
        : CBaseProduct(QString(), wizard)
    {
        setDisplayName(name);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption suite(QStringLiteral("suite"), QStringLiteral("suite name"), QStringLiteral("name"),
                                   QStringLiteral("Zelto Mellary"));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("restore mode"), QStringLiteral("n"),
                                  QStringLiteral("0"));
    const QCommandLineOption uninstall(QStringLiteral("uninstall"), QStringLiteral("run uninstall"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"), QStringLiteral("dry run"));
    const QCommandLineOption noFinish(QStringLiteral("no-finish"), QStringLiteral("no postInstall"));
    const QCommandLineOption destroyWhileRunning(QStringLiteral("destroy-while-running"),
                                                 QStringLiteral("delete the product during the call"));
    const QCommandLineOption securityTaken(QStringLiteral("com-security-taken"),
                                           QStringLiteral("another COM user sets the security first"));
    parser.addOptions({suite, mode, uninstall, dryRun, noFinish, destroyWhileRunning, securityTaken});
    parser.process(app);

    qInstallMessageHandler(&printMessage);

    if (parser.isSet(securityTaken)) {
        CoInitialize(nullptr);
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                             nullptr, EOAC_NONE, nullptr);
    }

    TestProductContext wizard;
    wizard.setDryRun(parser.isSet(dryRun));
    SuiteBundle bundle(parser.value(suite), &wizard);
    wizard.setBundle(&bundle);

    auto *product = new SystemRestoreProduct(QStringLiteral("C:\\Payload"), &wizard, parser.value(mode).toInt());
    bool succeeded = false;
    QObject::connect(product, &CBaseProduct::installSucceeded, product, [&succeeded] {
        succeeded = true;
        printLine(QStringLiteral("signal: installSucceeded"));
    });
    QObject::connect(product, &CBaseProduct::installFailed, product,
                     [] { printLine(QStringLiteral("signal: installFailed")); });

    if (parser.isSet(uninstall))
        product->uninstall();
    else
        product->install();

    if (parser.isSet(destroyWhileRunning)) {
        // Long enough for the begin call to be under way on the product's thread.
        QtPort::WaitWithQtEvents([] { return true; }).Wait(300);
        QElapsedTimer timer;
        timer.start();
        delete product;
        printLine(QStringLiteral("destroyed after %1 ms").arg(timer.elapsed()));
        return 0;
    }

    if (!QtPort::WaitWithQtEvents([&succeeded] { return !succeeded; }).Wait(20000)) {
        printLine(QStringLiteral("timeout"));
        return 2;
    }
    if (!parser.isSet(noFinish))
        product->postInstall();
    delete product;
    printLine(QStringLiteral("destroyed"));
    return 0;
}
