// Shared pieces of the requirement-check tests: the Windows version and installed hotfixes of
// the test machine, the maker's web service on a loopback TLS server reached under its own
// name through the user's proxy setting, and a wizard with the suite's two products that need
// Windows updates.
#pragma once

#include "app/corrimand.h"
#include "common/uilevel.h"
#include "products/msiproduct.h"
#include "tests/support/closeddownloadhost.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"
#include "tests/support/userproxy.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace ReqCheckKit {

inline const QString ServiceAuthority = QStringLiteral("services.quorvane.example:443");
inline const QString Path2670838 = QStringLiteral("/api/v1/windowsupdate/superseded/KB2670838");
inline const QString Path3033929 = QStringLiteral("/api/v1/windowsupdate/superseded/KB3033929");

inline void setWindowsVersion(TestMachine &machine, int major, int minor)
{
    machine.setFacts({{QStringLiteral("osVersion"),
                       QJsonObject{{QStringLiteral("major"), major},
                                   {QStringLiteral("minor"), minor},
                                   {QStringLiteral("build"), major == 6 && minor == 1 ? 7601 : 9200},
                                   {QStringLiteral("servicePackMajor"), major == 6 && minor == 1 ? 1 : 0},
                                   {QStringLiteral("servicePackMinor"), 0},
                                   {QStringLiteral("productType"), 1},
                                   {QStringLiteral("caption"), QStringLiteral("Microsoft Windows")}}}});
}

// Win32_QuickFixEngineering rows: id -> caption (a default support link when empty).
inline QJsonArray hotfixRows(const QStringList &ids, const QStringList &captions = QStringList())
{
    QJsonArray rows;
    for (int i = 0; i < ids.size(); ++i) {
        const QString caption = i < captions.size() ? captions.at(i)
                                                    : QStringLiteral("https://support.example/help/") + ids.at(i);
        rows.append(QJsonObject{{QStringLiteral("HotFixID"), ids.at(i)},
                                {QStringLiteral("Caption"), caption},
                                {QStringLiteral("Description"), QStringLiteral("Update")}});
    }
    return rows;
}

inline void setHotfixes(TestMachine &machine, const QStringList &ids, const QStringList &captions = QStringList())
{
    machine.setFacts({{QStringLiteral("hotfixes"), hotfixRows(ids, captions)}});
}

// The maker's web service: a TLS server trusted through the run's test CA, reached as
// "services.quorvane.example:443" through a proxy that the user's Internet settings name.
// Construct it after the test machine.
class WebService
{
public:
    WebService()
        : service(TestHttpServer::Transport::Tls)
    {
        qputenv("CORRIMAND_TEST_CA_FILE", TestCertificates::instance().caFilePath().toLocal8Bit());
        proxy.setProxyEnabled(true);
        proxy.addProxyRoute(ServiceAuthority.toLatin1(), service.authority());
        QVERIFY(setUserProxy(QString::fromLatin1(proxy.authority())));
    }

    // Answers for both updates; the last one repeats.
    void answer(const TestHttpResponse &for2670838, const TestHttpResponse &for3033929)
    {
        service.setResponse(Path2670838, for2670838);
        service.setResponse(Path3033929, for3033929);
    }

    TestHttpServer service;
    TestHttpServer proxy;
};

// The user's proxy setting names a port where nothing listens: the service cannot be reached.
inline void makeServiceUnreachable()
{
    QVERIFY(setUserProxy(QStringLiteral("127.0.0.1:%1").arg(ClosedDownloadHost::closedPort())));
}

template <typename Base>
class SuiteProductOf : public Base
{
public:
    SuiteProductOf(IProductContext *wizard, const QString &folder, const QString &id)
        : Base(folder, wizard)
    {
        this->setId(id);
        this->setDisplayName(id);
        this->setPackagePath(id + QStringLiteral("\\") + id + QStringLiteral(".msi"));
    }
};

// A wizard with the lesson-authoring ("Plumet") and driver ("Drivers") products, each
// available and selected as asked.
class SuiteWizard
{
public:
    SuiteWizard(bool lessonAuthoring, bool drivers, int uiLevel = UiLevel::Full)
        : wizard(std::make_unique<CCorrimand>(QString(), QDir(m_dir.path()), QStringLiteral("en_US"), uiLevel, false,
                                              false, false))
    {
        wizard->setWindowTitle(QStringLiteral("Zelto Mellary"));
        add(QStringLiteral("Drivers"), drivers);
        add(QStringLiteral("Plumet"), lessonAuthoring);
    }

    CCorrimand *get() const { return wizard.get(); }

private:
    void add(const QString &id, bool selected)
    {
        auto *product = new SuiteProductOf<CMSIProduct>(wizard.get(), m_dir.path(), id);
        wizard->addProduct(product, 1);
        product->setAvailableProduct(true);
        product->setInstallProduct(selected);
    }

    QTemporaryDir m_dir;

public:
    std::unique_ptr<CCorrimand> wizard;
};

} // namespace ReqCheckKit
