// Shared pieces of the product tests: a product kind that opens the base's protected
// settings to the test, a recorder of the product's outcome signals, and a capture of the
// log lines a product writes.
#pragma once

#include "install/installobject.h"
#include "products/baseproduct.h"
#include "products/msiproduct.h"
#include "tests/support/recordinginstaller.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <QStringList>
#include <QtGlobal>

template <typename Base>
class TestProductOf : public Base
{
public:
    TestProductOf(const QString &sourceFolder, IProductContext *wizard, const QString &packagePath)
        : Base(sourceFolder, wizard)
    {
        this->setPackagePath(packagePath);
        this->setDisplayName(QStringLiteral("Test Product"));
    }

    using Base::launchExecutable;
    using Base::packageProperties;
    using Base::setCacheBeforeInstall;
    using Base::setContinueAfterRestart;
    using Base::setDownloadUrl;
    using Base::setFailureIgnored;
    using Base::setInstallDirProperty;
    using Base::setPayloadEntry;

    // Appended to the kind's own install properties.
    PropertyList extraInstallProperties;

    PropertyList getInstallProperties() override
    {
        return Base::getInstallProperties() + extraInstallProperties;
    }
};

using TestProduct = TestProductOf<CBaseProduct>;
using TestMsiProduct = TestProductOf<CMSIProduct>;

// The outcome signals of one product, in the order they arrived.
class ProductSignals
{
public:
    explicit ProductSignals(CBaseProduct *product)
    {
        QObject::connect(product, &CBaseProduct::installSucceeded, product,
                         [this] { events.append(QStringLiteral("installSucceeded")); });
        QObject::connect(product, &CBaseProduct::installFailed, product,
                         [this](const QString &, const QString &english) {
                             events.append(QStringLiteral("installFailed: ") + english);
                         });
        QObject::connect(product, &CBaseProduct::rebootRequired, product, [this](bool continueAfterRestart) {
            events.append(QStringLiteral("rebootRequired(%1)").arg(continueAfterRestart ? "true" : "false"));
        });
    }

    // Succeeded or failed has arrived.
    bool finished() const
    {
        for (const QString &event : events) {
            if (event == QLatin1String("installSucceeded") || event.startsWith(QLatin1String("installFailed")))
                return true;
        }
        return false;
    }

    QStringList events;
};

// "NAME=value" for each property, in order.
inline QStringList propertyText(const PropertyList &list)
{
    QStringList text;
    for (const auto &pair : list)
        text.append(pair.first + QLatin1Char('=') + pair.second);
    return text;
}

// Runs one install of the product and waits for its outcome and the end of its thread.
inline bool runInstall(CBaseProduct &product, ProductSignals &outcome)
{
    outcome.events.clear();
    product.install();
    if (!QTest::qWaitFor([&] { return outcome.finished(); }, 30000))
        return false;
    return !product.isLaunched()
        || QTest::qWaitFor([&] { return product.getInstallObject()->thread()->isFinished(); }, 10000);
}
