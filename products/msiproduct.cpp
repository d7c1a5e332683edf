/*
 * Implements the Windows Installer product and a helper that starts a program through the desktop
 * shell. The product asks for caching before install in its constructor, builds its install
 * properties from the wizard's fields, and refuses to be enabled again once an installed version
 * exists. launchNonElevatedViaExplorer holds a connection object that initialises COM. It walks
 * from the shell windows to the desktop's automation object and asks that object to ShellExecute
 * the program.
 */
#include "products/msiproduct.h"

#include "common/wmiconnection.h"
#include "platform/comptr.h"
#include "platform/comstring.h"
#include "platform/shellautomation.h"
#include "platform/winshell.h"

#include <QDebug>

using Platform::ComPtr;
using Platform::ComString;

namespace {

// A VARIANT holding a BSTR (an empty one for an empty text), freed when it goes.
class BstrVariant
{
public:
    // The length is passed explicitly, so the text is copied without relying on a terminator in
    // the source.
    explicit BstrVariant(const QString &text)
    {
        VariantInit(&m_value);
        m_value.vt = VT_BSTR;
        m_value.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()), UINT(text.size()));
    }
    ~BstrVariant() { VariantClear(&m_value); }
    // Copying is deleted because two copies would each free the same BSTR in VariantClear.
    BstrVariant(const BstrVariant &) = delete;
    BstrVariant &operator=(const BstrVariant &) = delete;

    const VARIANT &get() const { return m_value; }

private:
    VARIANT m_value;
};

// A VT_I4 variant owns nothing, so it is returned by value and never cleared.
VARIANT integerVariant(LONG value)
{
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_I4;
    variant.lVal = value;
    return variant;
}

// The shell's automation object, reached through the desktop's folder view. Every step
// that fails ends the search with no object.
ComPtr<IDispatch> desktopShellApplication()
{
    ComPtr<IShellWindows> shellWindows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows, shellWindows.putVoid())))
        return {};

    VARIANT desktopLocation = integerVariant(CSIDL_DESKTOP);
    VARIANT emptyRoot;
    VariantInit(&emptyRoot);
    LONG window = 0;
    ComPtr<IDispatch> desktop;
    // SWC_DESKTOP selects the desktop window and SWFO_NEEDDISPATCH asks for its IDispatch in
    // desktop; the window handle is not used afterwards.
    const HRESULT found = shellWindows->FindWindowSW(&desktopLocation, &emptyRoot, SWC_DESKTOP, &window,
                                                     SWFO_NEEDDISPATCH, desktop.put());
    if (FAILED(found) || !desktop)
        return {};

    ComPtr<IServiceProvider> serviceProvider;
    if (FAILED(desktop->QueryInterface(IID_IServiceProvider, serviceProvider.putVoid())))
        return {};
    ComPtr<IShellBrowser> browser;
    // The desktop's top-level browser gives its active view, whose background object is the folder
    // view that holds the Application property.
    if (FAILED(serviceProvider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.putVoid())))
        return {};
    ComPtr<IShellView> view;
    if (FAILED(browser->QueryActiveShellView(view.put())) || !view)
        return {};
    ComPtr<IDispatch> background;
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.putVoid())) || !background)
        return {};
    ComPtr<IShellFolderViewDual> folderView;
    if (FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.putVoid())))
        return {};

    qDebug() << "Trying to get Explorer application";
    ComPtr<IDispatch> application;
    if (FAILED(folderView->get_Application(application.put())) || !application)
        return {};
    return application;
}

} // namespace

CMSIProduct::CMSIProduct(const QString &sourceFolder, IProductContext *wizard)
    : CBaseProduct(sourceFolder, wizard)
{
    setCacheBeforeInstall(true);
}

CMSIProduct::~CMSIProduct() = default;

PropertyList CMSIProduct::getInstallProperties()
{
    PropertyList properties;
    // Without a wizard, or with an empty field, no INSTALLDIR entry is added.
    const QString folder = getWizard() ? getWizard()->getField(getInstallDirProperty()).toString() : QString();
    if (!folder.isEmpty())
        properties.append(qMakePair(QStringLiteral("INSTALLDIR"), folder));
    appendWizardProperty(properties, QStringLiteral("MSIDISABLERMRESTART"));
    appendWizardProperty(properties, QStringLiteral("MSIRESTARTMANAGERCONTROL"));
    return properties;
}

void CMSIProduct::setEnableProduct(bool bEnable)
{
    // A product with an installed family member is never enabled again.
    if (bEnable && !getInstalledVersions().isEmpty())
        return;
    // Disabling always goes through, as does enabling while no family member is installed.
    CBaseProduct::setEnableProduct(bEnable);
}

void CMSIProduct::appendWizardProperty(PropertyList &list, const QString &name)
{
    IProductContext *wizard = getWizard();
    if (wizard && wizard->hasField(name))
        list.append(qMakePair(name, wizard->getField(name).toString()));
}

bool CMSIProduct::launchNonElevatedViaExplorer(bool dryRun, const QString &program, const QString &arguments)
{
    // Initialises COM on this thread for the call.
    CWmiConnection connection(true);
    connection.ConnectDefault();

    qDebug().noquote() << "launchNonElevatedViaExplorer:" << program << arguments;
    qDebug() << "Trying to get Desktop Automation Object";

    bool launched = false;
    {
        const ComPtr<IDispatch> application = desktopShellApplication();
        if (application) {
            // A dry run counts as launched once the automation object was reached, so callers get
            // the same result without a program starting.
            if (dryRun) {
                qDebug() << "Dry-run true, not launching program";
                launched = true;
            } else {
                qDebug().noquote() << "ShellExecute'ing" << program;
                ComPtr<IShellDispatch2> shell;
                if (SUCCEEDED(application->QueryInterface(IID_IShellDispatch2, shell.putVoid()))) {
                    const ComString file(program);
                    const BstrVariant argumentText(arguments);
                    // Empty directory and operation variants leave both to the shell's defaults.
                    const BstrVariant directory{QString()};
                    const BstrVariant operation{QString()};
                    // Only the HRESULT of the request decides the result; whether the started
                    // program runs well is not observed.
                    launched = SUCCEEDED(shell->ShellExecute(file.get(), argumentText.get(), directory.get(),
                                                             operation.get(), integerVariant(SW_SHOWNORMAL)));
                }
            }
        }
    }
    // The interfaces are released above, before COM is left.
    connection.Close();
    return launched;
}
