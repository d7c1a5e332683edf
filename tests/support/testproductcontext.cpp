/*
 * Implements IProductContext with plain member values that tests set directly. Every getter
 * returns the last value set, or the default from the declaration. Fields share one map, so
 * hasField also reports registered fields that still hold no value. findProduct and products()
 * read two separate collections, filled by setProduct and by appendProduct respectively, so
 * setting one does not change the other.
 */
#include "tests/support/testproductcontext.h"

#include <utility>

TestProductContext::TestProductContext(QObject *parent)
    : QObject(parent)
{
}

// Any QObject created with this as its parent is deleted together with this context.
QObject *TestProductContext::productOwner() { return this; }
bool TestProductContext::isDryRun() const { return m_dryRun; }
int TestProductContext::getUiLevel() const { return m_uiLevel; }
bool TestProductContext::isResuming() const { return m_resuming; }
bool TestProductContext::isUninstallMode() const { return m_uninstallMode; }
bool TestProductContext::hasField(const QString &name) const { return m_fields.contains(name); }
QVariant TestProductContext::getField(const QString &name) const { return m_fields.value(name); }
QString TestProductContext::getDownloadBaseUrl() const { return m_downloadBaseUrl; }

void TestProductContext::setDryRun(bool dryRun) { m_dryRun = dryRun; }
void TestProductContext::setUiLevel(int uiLevel) { m_uiLevel = uiLevel; }
void TestProductContext::setResuming(bool resuming) { m_resuming = resuming; }
void TestProductContext::setUninstallMode(bool uninstallMode) { m_uninstallMode = uninstallMode; }
void TestProductContext::setDownloadBaseUrl(const QString &url) { m_downloadBaseUrl = url; }
void TestProductContext::setField(const QString &name, const QVariant &value) { m_fields.insert(name, value); }

// Returns nullptr for an id that was never set.
CBaseProduct *TestProductContext::findProduct(const QString &id) const { return m_products.value(id); }
CBaseProduct *TestProductContext::getBundle() const { return m_bundle; }
// A registered field exists from now on, without a value until one is set.
void TestProductContext::addRegisteredField(const QString &name)
{
    // An existing value is kept. Only an unknown name gets an invalid QVariant, so hasField is
    // true while getField answers an invalid value.
    if (!m_fields.contains(name))
        m_fields.insert(name, QVariant());
}
bool TestProductContext::isRestartRequired() const { return m_restartRequired; }
void TestProductContext::setBundle(CBaseProduct *bundle) { m_bundle = bundle; }
void TestProductContext::setProduct(const QString &id, CBaseProduct *product) { m_products.insert(id, product); }
QList<CBaseProduct *> TestProductContext::products() const { return m_productList; }
QString TestProductContext::getLanguage() const { return m_language; }
void TestProductContext::appendProduct(CBaseProduct *product) { m_productList.append(product); }
void TestProductContext::setLanguage(const QString &code) { m_language = code; }
void TestProductContext::setRestartRequired(bool required) { m_restartRequired = required; }
// Returns true on the first call only and false on every later call, until setFirstLaunch sets it
// again.
bool TestProductContext::takeFirstLaunch() { return std::exchange(m_firstLaunch, false); }
void TestProductContext::setFirstLaunch(bool firstLaunch) { m_firstLaunch = firstLaunch; }
bool TestProductContext::isInternetAvailable()
{
    // Counted on every call, whatever the answer, so tests can check how often the code asked.
    ++m_internetChecks;
    return m_internetAvailable;
}
QString TestProductContext::getLogBasePath() const { return m_logBasePath; }
void TestProductContext::setInternetAvailable(bool available) { m_internetAvailable = available; }
void TestProductContext::setLogBasePath(const QString &path) { m_logBasePath = path; }
int TestProductContext::internetChecks() const { return m_internetChecks; }
