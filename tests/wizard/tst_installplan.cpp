// The order of the install chain, planned before it runs: the restore point, the removals
// from the last product to the first, the installations from the first to the last and
// the removal of obsolete products; which products each phase takes, and that the
// uninstall mode keeps a deselected product's removal in the plan.
#include "products/baseproduct.h"
#include "tests/support/testmachine.h"
#include "tests/support/testproductcontext.h"
#include "wizard/installplan.h"

#include <QtTest>

namespace {

// "restore point", "remove C", "install A", "remove obsolete": a product by its letter.
QStringList describe(const QList<InstallStep> &steps)
{
    QStringList lines;
    for (const InstallStep &step : steps) {
        const QChar letter(u'A' + step.index);
        switch (step.kind) {
        case InstallStep::RestorePoint:
            lines.append(QStringLiteral("restore point"));
            break;
        case InstallStep::Removal:
            lines.append(QStringLiteral("remove ") + letter);
            break;
        case InstallStep::Installation:
            lines.append(QStringLiteral("install ") + letter);
            break;
        case InstallStep::ObsoleteRemoval:
            lines.append(QStringLiteral("remove obsolete"));
            break;
        }
    }
    return lines;
}

// A product whose installed family the test chooses; nothing is detected.
class PlannedProduct : public CBaseProduct
{
public:
    PlannedProduct(IProductContext *context, bool installedEntries)
        : CBaseProduct(QString(), context)
        , m_installedEntries(installedEntries)
    {
    }

    bool hasInstalledEntries() override { return m_installedEntries; }

private:
    bool m_installedEntries;
};

} // namespace

class InstallPlanTest : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void stepsCarryTheirProducts_data();
    void stepsCarryTheirProducts();
};

// Products are named by letters in list order; each fact column lists the letters it holds.
void InstallPlanTest::order_data()
{
    QTest::addColumn<QString>("products");
    QTest::addColumn<QString>("available");
    QTest::addColumn<QString>("selected");  // the install flag
    QTest::addColumn<QString>("installed"); // something of the product's family is installed
    QTest::addColumn<QString>("marked");    // the removal mark
    QTest::addColumn<bool>("restorePoint");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("new installation: every selected product in list order")
        << "ABC" << "ABC" << "ABC" << "" << "" << false
        << QStringList{"install A", "install B", "install C", "remove obsolete"};
    QTest::newRow("upgrade: restore point, the old version goes, then every installation")
        << "ABC" << "ABC" << "ABC" << "C" << "C" << true
        << QStringList{"restore point", "remove C", "install A", "install B", "install C", "remove obsolete"};
    QTest::newRow("removals run from the last product to the first")
        << "ABC" << "ABC" << "AC" << "ABC" << "ABC" << false
        << QStringList{"remove C", "remove B", "remove A", "install A", "install C", "remove obsolete"};
    QTest::newRow("marked without anything installed: nothing to remove")
        << "ABC" << "ABC" << "ABC" << "" << "B" << false
        << QStringList{"install A", "install B", "install C", "remove obsolete"};
    QTest::newRow("installed without the mark: kept")
        << "ABC" << "ABC" << "ABC" << "B" << "" << false
        << QStringList{"install A", "install B", "install C", "remove obsolete"};
    QTest::newRow("not available: never installed, even when selected")
        << "ABC" << "AC" << "ABC" << "" << "" << false
        << QStringList{"install A", "install C", "remove obsolete"};
    QTest::newRow("install flag not set: skipped")
        << "ABC" << "ABC" << "AC" << "" << "" << false
        << QStringList{"install A", "install C", "remove obsolete"};
    QTest::newRow("removal only: an unavailable product can still go")
        << "ABC" << "" << "" << "AC" << "AC" << true
        << QStringList{"restore point", "remove C", "remove A", "remove obsolete"};
    QTest::newRow("nothing selected, nothing to remove: the run's own steps only")
        << "AB" << "AB" << "" << "A" << "" << true << QStringList{"restore point", "remove obsolete"};
    QTest::newRow("no products") << "" << "" << "" << "" << "" << false << QStringList{"remove obsolete"};
}

void InstallPlanTest::order()
{
    QFETCH(QString, products);
    QFETCH(QString, available);
    QFETCH(QString, selected);
    QFETCH(QString, installed);
    QFETCH(QString, marked);
    QFETCH(bool, restorePoint);
    QFETCH(QStringList, expected);

    QList<InstallPlanFacts> facts;
    for (const QChar letter : products) {
        InstallPlanFacts product;
        product.available = available.contains(letter);
        product.installFlag = selected.contains(letter);
        product.installed = installed.contains(letter);
        product.removalMark = marked.contains(letter);
        facts.append(product);
    }
    const QList<InstallStep> steps = InstallPlan::make(facts, restorePoint);
    QCOMPARE(describe(steps), expected);
    for (const InstallStep &step : steps)
        QVERIFY(!step.product);
}

// The choices are made as the pages make them: the removal mark first, then the install flag.
void InstallPlanTest::stepsCarryTheirProducts_data()
{
    QTest::addColumn<bool>("uninstallMode");
    QTest::addColumn<bool>("installB"); // the install flag product B ends with
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("upgrade of B") << false << true << QStringList{"remove B", "install A", "install B", "remove obsolete"};
    QTest::newRow("deselecting B drops its removal") << false << false << QStringList{"install A", "remove obsolete"};
    QTest::newRow("uninstall mode: deselected B still goes")
        << true << false << QStringList{"remove B", "install A", "remove obsolete"};
}

void InstallPlanTest::stepsCarryTheirProducts()
{
    QFETCH(bool, uninstallMode);
    QFETCH(bool, installB);
    QFETCH(QStringList, expected);

    TestMachine machine;
    TestProductContext context;
    context.setUninstallMode(uninstallMode);
    auto *a = new PlannedProduct(&context, false);
    auto *b = new PlannedProduct(&context, true);
    const QList<CBaseProduct *> products = {a, b};
    for (CBaseProduct *product : products) {
        product->setAvailableProduct(true);
        product->setInstallProduct(true);
    }
    b->setUninstallProduct(true);
    b->setInstallProduct(installB);

    const QList<InstallStep> steps = InstallPlan::make(products, false);
    QCOMPARE(describe(steps), expected);
    for (const InstallStep &step : steps)
        QCOMPARE(step.product, step.index >= 0 ? products.at(step.index) : nullptr);
}

QTEST_MAIN(InstallPlanTest)
#include "tst_installplan.moc"
