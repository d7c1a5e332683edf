/*
 * Decides, for one run, which of the drivers, the ink product, the lesson-authoring product, its
 * two content packages and the codec are selected, and writes each choice into the wizard's fields
 * as "1" or "0". setProdDefaults builds a ProductDefaults over the wizard and the command-line
 * property map and runs it once. run() first records whether the update tool started the run and
 * whether the command line named none of the five product properties, then hands each wizard
 * product to the handler for its id. Handlers only read the property map but write the wizard's
 * fields, so a later handler can overwrite an earlier one's choice. The codec is derived last from
 * the wizard's INSTALL_PLUMET field.
 */
#include "app/proddefaults.h"

#include "app/corrimand.h"
#include "app/updatetoolprocess.h"
#include "products/baseproduct.h"
#include "products/contentstatus.h"

#include <QDebug>

namespace {

const QString InstallBoard = QStringLiteral("INSTALL_BOARD");
const QString InstallInk = QStringLiteral("INSTALL_INK");
const QString InstallPlumet = QStringLiteral("INSTALL_PLUMET");
const QString ActivityContent = QStringLiteral("ZHQ_CONTENT");
const QString GalleryContent = QStringLiteral("FULL_GALLERY");
const QString InstallCodec = QStringLiteral("INSTALL_TSCC");

const QString ActivityId = QStringLiteral("ZHQ");
const QString GalleryId = QStringLiteral("ZXW");

// A content package (lesson activities or gallery) as its block of the defaults sees it.
struct ContentKind
{
    QString field;
    bool installed;  // the package of this product version is installed
    bool registered; // an earlier team installation registered the content
    const char *upgradeLog;
    const char *cleanLog;
    const char *selectedLog;
    const char *toolLog;
    const char *offlineLog;
    const char *offlineKeptLog;
};

// drivers, ink and lessonAuthoring use this to tell a first install from an upgrade: a product is
// fresh only when it is not upgradable, this package is not installed and no older version of the
// same product is installed.
bool isFresh(CBaseProduct *product)
{
    return !product->isUpgradable() && !product->isThisPackageInstalled() && !product->isOlderSameProductInstalled();
}

// False both when the wizard has no product of this id and when its package is not installed.
bool isPackageInstalled(CCorrimand *wizard, const QString &id)
{
    CBaseProduct *product = wizard->findProduct(id);
    return product && product->isThisPackageInstalled();
}

// Holds the state of one defaults pass; setProdDefaults builds one and runs it once for each call.
class ProductDefaults
{
public:
    ProductDefaults(CCorrimand *wizard, const QMap<QString, QString> &propertyMap)
        : m_wizard(wizard)
        , m_properties(propertyMap)
    {
    }

    void run()
    {
        qDebug() << "Inside setProdDefaults function";
        // Set before any handler runs, because defaultsApply() and the tool branch of content()
        // read it.
        m_tool = isRunningUnderUpdateTool();
        qDebug() << "Running from ZRV:" << m_tool;

        // m_clean ends true only when all five product properties are absent or empty on the
        // command line; the codec property is not part of this test.
        m_clean = true;
        for (const QString &name : {InstallPlumet, ActivityContent, GalleryContent, InstallBoard, InstallInk})
            m_clean = m_clean && isUnset(name);
        // Both kinds are built before the product loop because lessonAuthoring needs both
        // installed flags, whichever product comes first in the list.
        const ContentKind activity{
            ActivityContent,
            isPackageInstalled(m_wizard, ActivityId),
            ContentStatus::activityContentStatus(),
            "INSTALL_PLUMET and ZHQ_CONTENT set to 1 as ZHQ upgrade",
            "INSTALL_PLUMET and ZHQ_CONTENT set to 1 because ZHQ is clean, and command line is clean, and not ZRV",
            "INSTALL_PLUMET set to 1 - ZHQ selected",
            "INSTALL_PLUMET and ZHQ_CONTENT set to 1 because old ZHQ is installed and running under ZRV",
            "INSTALL_PLUMET set to 1 and ZHQ_CONTENT set to 0 because standard install with no internet",
            "ZHQ_CONTENT set to 0 because standard install with no internet; INSTALL_PLUMET kept as the command "
            "line gives it"};
        const ContentKind gallery{
            GalleryContent,
            isPackageInstalled(m_wizard, GalleryId),
            ContentStatus::galleryContentStatus(),
            "INSTALL_PLUMET and FULL_GALLERY set to 1 as Gallery upgrade",
            "INSTALL_PLUMET and FULL_GALLERY set to 1 because gallery is clean, and command line is clean, and not ZRV",
            "INSTALL_PLUMET set to 1 - Gallery selected",
            "INSTALL_PLUMET and FULL_GALLERY set to 1 because old gallery is installed and running under ZRV",
            "INSTALL_PLUMET set to 1 and FULL_GALLERY set to 0 because standard install with no internet",
            "FULL_GALLERY set to 0 because standard install with no internet; INSTALL_PLUMET kept as the command "
            "line gives it"};

        // Products are handled in the wizard's list order, and ids not named here are ignored.
        // Later handlers overwrite fields: for example, lessonAuthoring sets ZHQ_CONTENT to 0 when
        // offline, and a later ZHQ product with an older version installed sets it back to 1.
        for (CBaseProduct *product : m_wizard->products()) {
            const QString id = product->getId();
            if (id == QLatin1String("Drivers"))
                drivers(product);
            else if (id == QLatin1String("Ink"))
                ink(product);
            else if (id == QLatin1String("Plumet"))
                lessonAuthoring(product, activity.installed, gallery.installed);
            else if (id == ActivityId)
                content(product, activity);
            else if (id == GalleryId)
                content(product, gallery);
        }

        // The codec goes with the lesson-authoring product.
        set(InstallCodec, m_wizard->getField(InstallPlumet).toBool());
    }

private:
    // A property missing from the map and one given as an empty string both count as unset.
    bool isUnset(const QString &name) const { return m_properties.value(name).isEmpty(); }
    // Only "1" and "true", in exactly that case, count as yes. "TRUE" or "yes" is therefore
    // neither selected nor refused, and still not unset.
    bool isYes(const QString &name) const
    {
        const QString value = m_properties.value(name);
        return value == QLatin1String("1") || value == QLatin1String("true");
    }
    // Only "0" or "false" count as a refusal; any other non-empty value is not one.
    bool commandLineRefuses(const QString &name) const
    {
        const QString value = m_properties.value(name);
        return value == QLatin1String("0") || value == QLatin1String("false");
    }
    // Defaults apply only when the command line chose none of the five products and the update
    // tool did not start the run.
    bool defaultsApply() const { return m_clean && !m_tool; }
    // Asked again at each use: the answer may change while the run goes on.
    bool isOnline() const { return m_wizard->isCustomWorkflow() || m_wizard->isInternetAvailable(); }

    // Writes only the wizard field; the property map never changes, so later checks still see what
    // the command line gave.
    void set(const QString &field, bool on)
    {
        m_wizard->setField(field, on ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A newer installed version clears board and ink. A fresh install takes the defaults or
    // follows the command line. Any other state counts as an upgrade, which selects the board and
    // leaves the ink field as it is.
    void drivers(CBaseProduct *product)
    {
        if (product->isNewerVersionInstalled()) {
            set(InstallBoard, false);
            set(InstallInk, false);
        } else if (isFresh(product)) {
            if (defaultsApply()) {
                set(InstallBoard, true);
                set(InstallInk, true);
                qDebug() << "INSTALL_BOARD and INSTALL_INK set to 1 - as Drivers defaults";
            } else {
                // Ink pulls in the board: INSTALL_INK=1 with INSTALL_BOARD absent sets
                // INSTALL_BOARD to 1.
                if (isUnset(InstallBoard) && isYes(InstallInk)) {
                    set(InstallBoard, true);
                    qDebug() << "INSTALL_BOARD set to 1 - as Ink found";
                }
                // An explicit INSTALL_BOARD=0 (but not "false") turns off ink too, even when ink
                // was selected.
                if (m_properties.value(InstallBoard) == QLatin1String("0")) {
                    set(InstallBoard, false);
                    set(InstallInk, false);
                }
            }
        } else {
            set(InstallBoard, true);
            qDebug() << "INSTALL_BOARD set to 1 - Drivers upgrade";
        }
    }

    // A fresh ink product follows the same default and ink-pulls-board rules as drivers, without
    // the board refusal check. Any non-fresh ink product selects both board and ink.
    void ink(CBaseProduct *product)
    {
        if (isFresh(product)) {
            if (defaultsApply()) {
                set(InstallBoard, true);
                set(InstallInk, true);
                qDebug() << "INSTALL_BOARD and INSTALL_INK set to 1 - as Ink defaults";
            } else if (isUnset(InstallBoard) && isYes(InstallInk)) {
                set(InstallBoard, true);
                qDebug() << "INSTALL_BOARD set to 1 - Ink upgrade";
            }
        } else {
            set(InstallBoard, true);
            set(InstallInk, true);
            qDebug() << "INSTALL_BOARD and INSTALL_INK set to 1 - as Ink upgrade";
        }
    }

    // A newer installed version clears the product and both content packages. An upgrade changes
    // nothing. A fresh install with defaults selects the product and, depending on the connection,
    // the content packages. Without defaults, it follows the command line.
    void lessonAuthoring(CBaseProduct *product, bool activityInstalled, bool galleryInstalled)
    {
        if (product->isNewerVersionInstalled()) {
            set(InstallPlumet, false);
            set(ActivityContent, false);
            set(GalleryContent, false);
            return;
        }
        if (!isFresh(product))
            return; // an upgrade keeps what detection and the command line chose

        if (defaultsApply()) {
            set(InstallPlumet, true);
            qDebug() << "INSTALL_PLUMET set to 1 - as Plumet defaults";
            if (isOnline()) {
                // A package that is already installed keeps whatever its field held; this branch
                // only turns on missing ones.
                if (!activityInstalled)
                    set(ActivityContent, true);
                if (!galleryInstalled)
                    set(GalleryContent, true);
            } else {
                set(ActivityContent, false);
                set(GalleryContent, false);
            }
            qDebug().noquote() << "ZHQ_CONTENT set to:" << m_wizard->getField(ActivityContent).toString();
            qDebug().noquote() << "FULL_GALLERY set to:" << m_wizard->getField(GalleryContent).toString();
            return;
        }

        // Without defaults, choosing either content package pulls in the lesson-authoring product,
        // but only when INSTALL_PLUMET was not given at all.
        if (isUnset(InstallPlumet) && (isYes(ActivityContent) || isYes(GalleryContent))) {
            set(InstallPlumet, true);
            qDebug() << "INSTALL_PLUMET set to 1 - as Content selected";
        }
        // A refusal of INSTALL_PLUMET ("0" or "false") also clears both content packages, even
        // when they were selected.
        if (commandLineRefuses(InstallPlumet)) {
            set(InstallPlumet, false);
            set(ActivityContent, false);
            set(GalleryContent, false);
        }
    }

    // Leaves the fields alone when this package or a newer one is installed. An older install is
    // upgraded together with the lesson-authoring product, even offline. Offline, the package is
    // cleared. Online, it follows the defaults, then an explicit selection, then a registration
    // when the update tool runs.
    void content(CBaseProduct *product, const ContentKind &kind)
    {
        if (product->isNewerVersionInstalled() || product->isThisPackageInstalled())
            return;
        if (product->isUpgradable() || product->isOlderSameProductInstalled()) {
            set(InstallPlumet, true);
            qDebug() << kind.upgradeLog;
            set(kind.field, true);
            return;
        }
        if (!isOnline()) {
            // Without the Internet the content cannot come; the lesson-authoring product still
            // does, unless the command line refused it.
            set(kind.field, false);
            // For example, offline with INSTALL_PLUMET unset, the field becomes 0 and
            // INSTALL_PLUMET becomes 1; with INSTALL_PLUMET=0, only the field is cleared.
            if (commandLineRefuses(InstallPlumet)) {
                qDebug() << kind.offlineKeptLog;
            } else {
                set(InstallPlumet, true);
                qDebug() << kind.offlineLog;
            }
            return;
        }
        // The branches are tried in order. When m_tool is true, defaultsApply() is false, so the
        // registration branch is reached only when the command line did not select this package
        // with INSTALL_PLUMET unset.
        if (defaultsApply()) {
            qDebug() << kind.cleanLog;
            set(InstallPlumet, true);
            set(kind.field, true);
        } else if (isUnset(InstallPlumet) && isYes(kind.field)) {
            set(InstallPlumet, true);
            qDebug() << kind.selectedLog;
        } else if (m_tool && kind.registered) {
            qDebug() << kind.toolLog;
            set(InstallPlumet, true);
            set(kind.field, true);
        }
    }

    // Not owned; every decision is written through it.
    CCorrimand *m_wizard;
    const QMap<QString, QString> m_properties;
    // Both flags are set by run() before any handler reads them; these initial values are always
    // overwritten.
    bool m_tool = false;
    bool m_clean = true;
};

} // namespace

// The pass runs on a temporary, so no state is kept from one call to the next.
void setProdDefaults(CCorrimand *wizard, const QMap<QString, QString> &propertyMap)
{
    ProductDefaults(wizard, propertyMap).run();
}
