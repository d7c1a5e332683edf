// Windows Installer engine stand-in: installs, patches, reinstalls and removes real .msi
// packages into the machine folder's product database (installer/) and the HKLM Uninstall
// key, and answers the product queries.
//
// The calls keep the Windows contracts: results are Windows Installer error codes, text
// results follow the buffer rules of the installer (a null buffer asks for the size, a
// buffer that is too small gives ERROR_MORE_DATA with the size needed, the count never
// includes the terminating NUL), and the record-based external UI handler is process-wide.
// During an install, patch, reinstall or removal the engine holds the named mutex
// "Global\_MSIExecute" and reports its progress to the external UI handler.
#pragma once

#include "platform/msiquery.h"
#include "platform/windefs.h"

struct HWND__;
using HWND = HWND__ *;

// Result codes of the engine calls (ERROR_SUCCESS_REBOOT_REQUIRED,
// ERROR_SUCCESS_REBOOT_INITIATED and ERROR_INSTALL_ALREADY_RUNNING come with the basic
// header, ERROR_UNKNOWN_PROPERTY with the database header).
constexpr LONG ERROR_INSTALL_USEREXIT = 1602;
constexpr LONG ERROR_INSTALL_FAILURE = 1603;
constexpr LONG ERROR_UNKNOWN_PRODUCT = 1605;
constexpr LONG ERROR_INSTALL_PACKAGE_OPEN_FAILED = 1619;
constexpr LONG ERROR_INSTALL_PACKAGE_INVALID = 1620;
constexpr LONG ERROR_INSTALL_LOG_FAILURE = 1622;
constexpr LONG ERROR_PATCH_PACKAGE_OPEN_FAILED = 1635;
constexpr LONG ERROR_PATCH_PACKAGE_INVALID = 1636;
constexpr LONG ERROR_PRODUCT_VERSION = 1638;
constexpr LONG ERROR_INVALID_COMMAND_LINE = 1639;
constexpr LONG ERROR_PATCH_TARGET_NOT_FOUND = 1642;

// Internal UI levels of MsiSetInternalUI. The engine never shows a window of its own;
// the level is kept and returned as on Windows.
enum INSTALLUILEVEL : unsigned {
    INSTALLUILEVEL_NOCHANGE = 0,
    INSTALLUILEVEL_DEFAULT = 1,
    INSTALLUILEVEL_NONE = 2,
    INSTALLUILEVEL_BASIC = 3,
    INSTALLUILEVEL_REDUCED = 4,
    INSTALLUILEVEL_FULL = 5,
    INSTALLUILEVEL_HIDECANCEL = 0x20,
    INSTALLUILEVEL_PROGRESSONLY = 0x40,
    INSTALLUILEVEL_ENDDIALOG = 0x80,
    INSTALLUILEVEL_SOURCERESONLY = 0x100,
    INSTALLUILEVEL_UACONLY = 0x200,
};

// Message kinds: the high byte of the message type passed to the external UI handler;
// the low 24 bits carry the message-box style (MB_*) of questions.
enum INSTALLMESSAGE : unsigned {
    INSTALLMESSAGE_FATALEXIT = 0x00000000,
    INSTALLMESSAGE_ERROR = 0x01000000,
    INSTALLMESSAGE_WARNING = 0x02000000,
    INSTALLMESSAGE_USER = 0x03000000,
    INSTALLMESSAGE_INFO = 0x04000000,
    INSTALLMESSAGE_FILESINUSE = 0x05000000,
    INSTALLMESSAGE_RESOLVESOURCE = 0x06000000,
    INSTALLMESSAGE_OUTOFDISKSPACE = 0x07000000,
    INSTALLMESSAGE_ACTIONSTART = 0x08000000,
    INSTALLMESSAGE_ACTIONDATA = 0x09000000,
    INSTALLMESSAGE_PROGRESS = 0x0A000000,
    INSTALLMESSAGE_COMMONDATA = 0x0B000000,
    INSTALLMESSAGE_INITIALIZE = 0x0C000000,
    INSTALLMESSAGE_TERMINATE = 0x0D000000,
    INSTALLMESSAGE_SHOWDIALOG = 0x0E000000,
    INSTALLMESSAGE_PERFORMANCE = 0x0F000000,
    INSTALLMESSAGE_RMFILESINUSE = 0x19000000,
    INSTALLMESSAGE_INSTALLSTART = 0x1A000000,
    INSTALLMESSAGE_INSTALLEND = 0x1B000000,
};

// Message filter bits: the bit of a kind is 1 << (kind >> 24).
enum INSTALLLOGMODE : unsigned {
    INSTALLLOGMODE_FATALEXIT = 1u << (INSTALLMESSAGE_FATALEXIT >> 24),
    INSTALLLOGMODE_ERROR = 1u << (INSTALLMESSAGE_ERROR >> 24),
    INSTALLLOGMODE_WARNING = 1u << (INSTALLMESSAGE_WARNING >> 24),
    INSTALLLOGMODE_USER = 1u << (INSTALLMESSAGE_USER >> 24),
    INSTALLLOGMODE_INFO = 1u << (INSTALLMESSAGE_INFO >> 24),
    INSTALLLOGMODE_FILESINUSE = 1u << (INSTALLMESSAGE_FILESINUSE >> 24),
    INSTALLLOGMODE_RESOLVESOURCE = 1u << (INSTALLMESSAGE_RESOLVESOURCE >> 24),
    INSTALLLOGMODE_OUTOFDISKSPACE = 1u << (INSTALLMESSAGE_OUTOFDISKSPACE >> 24),
    INSTALLLOGMODE_ACTIONSTART = 1u << (INSTALLMESSAGE_ACTIONSTART >> 24),
    INSTALLLOGMODE_ACTIONDATA = 1u << (INSTALLMESSAGE_ACTIONDATA >> 24),
    INSTALLLOGMODE_PROGRESS = 1u << (INSTALLMESSAGE_PROGRESS >> 24),
    INSTALLLOGMODE_COMMONDATA = 1u << (INSTALLMESSAGE_COMMONDATA >> 24),
    INSTALLLOGMODE_INITIALIZE = 1u << (INSTALLMESSAGE_INITIALIZE >> 24),
    INSTALLLOGMODE_TERMINATE = 1u << (INSTALLMESSAGE_TERMINATE >> 24),
    INSTALLLOGMODE_SHOWDIALOG = 1u << (INSTALLMESSAGE_SHOWDIALOG >> 24),
    INSTALLLOGMODE_PERFORMANCE = 1u << (INSTALLMESSAGE_PERFORMANCE >> 24),
    INSTALLLOGMODE_RMFILESINUSE = 1u << (INSTALLMESSAGE_RMFILESINUSE >> 24),
    INSTALLLOGMODE_INSTALLSTART = 1u << (INSTALLMESSAGE_INSTALLSTART >> 24),
    INSTALLLOGMODE_INSTALLEND = 1u << (INSTALLMESSAGE_INSTALLEND >> 24),
};

enum INSTALLSTATE : int {
    INSTALLSTATE_NOTUSED = -7,
    INSTALLSTATE_BADCONFIG = -6,
    INSTALLSTATE_INCOMPLETE = -5,
    INSTALLSTATE_SOURCEABSENT = -4,
    INSTALLSTATE_MOREDATA = -3,
    INSTALLSTATE_INVALIDARG = -2,
    INSTALLSTATE_UNKNOWN = -1,
    INSTALLSTATE_BROKEN = 0,
    INSTALLSTATE_ADVERTISED = 1,
    INSTALLSTATE_REMOVED = 1,
    INSTALLSTATE_ABSENT = 2,
    INSTALLSTATE_LOCAL = 3,
    INSTALLSTATE_SOURCE = 4,
    INSTALLSTATE_DEFAULT = 5,
};

enum INSTALLTYPE : unsigned {
    INSTALLTYPE_DEFAULT = 0,
    INSTALLTYPE_NETWORK_IMAGE = 1,
    INSTALLTYPE_SINGLE_INSTANCE = 2,
};

enum INSTALLLEVEL : int {
    INSTALLLEVEL_DEFAULT = 0,
    INSTALLLEVEL_MINIMUM = 1,
    INSTALLLEVEL_MAXIMUM = 0xFFFF,
};

// Reinstall modes of MsiReinstallProductW; the letters of the REINSTALLMODE property.
enum REINSTALLMODE : DWORD {
    REINSTALLMODE_REPAIR = 0x001,           // (no letter)
    REINSTALLMODE_FILEMISSING = 0x002,      // p
    REINSTALLMODE_FILEOLDERVERSION = 0x004, // o
    REINSTALLMODE_FILEEQUALVERSION = 0x008, // e
    REINSTALLMODE_FILEEXACT = 0x010,        // d
    REINSTALLMODE_FILEVERIFY = 0x020,       // c
    REINSTALLMODE_FILEREPLACE = 0x040,      // a
    REINSTALLMODE_MACHINEDATA = 0x080,      // m
    REINSTALLMODE_USERDATA = 0x100,         // u
    REINSTALLMODE_SHORTCUT = 0x200,         // s
    REINSTALLMODE_PACKAGE = 0x400,          // v
};

enum MSIINSTALLCONTEXT : DWORD {
    MSIINSTALLCONTEXT_NONE = 0,
    MSIINSTALLCONTEXT_USERMANAGED = 1,
    MSIINSTALLCONTEXT_USERUNMANAGED = 2,
    MSIINSTALLCONTEXT_MACHINE = 4,
    MSIINSTALLCONTEXT_ALL = 7,
};

// Product information names of MsiGetProductInfoW / MsiGetProductInfoExW.
constexpr LPCWSTR INSTALLPROPERTY_PRODUCTNAME = u"ProductName";
constexpr LPCWSTR INSTALLPROPERTY_INSTALLEDPRODUCTNAME = u"InstalledProductName";
constexpr LPCWSTR INSTALLPROPERTY_VERSIONSTRING = u"VersionString";
constexpr LPCWSTR INSTALLPROPERTY_VERSION = u"Version";
constexpr LPCWSTR INSTALLPROPERTY_VERSIONMAJOR = u"VersionMajor";
constexpr LPCWSTR INSTALLPROPERTY_VERSIONMINOR = u"VersionMinor";
constexpr LPCWSTR INSTALLPROPERTY_PUBLISHER = u"Publisher";
constexpr LPCWSTR INSTALLPROPERTY_INSTALLLOCATION = u"InstallLocation";
constexpr LPCWSTR INSTALLPROPERTY_INSTALLSOURCE = u"InstallSource";
constexpr LPCWSTR INSTALLPROPERTY_INSTALLDATE = u"InstallDate";
constexpr LPCWSTR INSTALLPROPERTY_PACKAGENAME = u"PackageName";
constexpr LPCWSTR INSTALLPROPERTY_LANGUAGE = u"Language";
constexpr LPCWSTR INSTALLPROPERTY_PRODUCTSTATE = u"State"; // MsiGetProductInfoExW only

// Message-box styles carried in the low bits of a question's message type.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;

// Answers of a handler to a question (0 lets the engine take its default).
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// A record-based external UI handler: called on the thread of the engine call with the
// message type (kind | style) and a record the handler must not close. Its answer: 0
// lets the engine go on with its default, -1 is an error, IDCANCEL cancels the call,
// otherwise the button pressed.
using INSTALLUI_HANDLER_RECORD = int (*)(LPVOID context, UINT messageType, MSIHANDLE record);
using PINSTALLUI_HANDLER_RECORD = INSTALLUI_HANDLER_RECORD *;

// Sets the internal UI level for the engine calls of this process; returns the level
// before (INSTALLUILEVEL_NOCHANGE only reads it). window may be null.
INSTALLUILEVEL MsiSetInternalUI(INSTALLUILEVEL level, HWND *window);

// Registers the process-wide record handler with its message filter (INSTALLLOGMODE bits)
// and context; a null handler switches external UI off. previousHandler, when not null,
// receives the handler registered before.
UINT MsiSetExternalUIRecord(INSTALLUI_HANDLER_RECORD handler, DWORD messageFilter, LPVOID context,
                            PINSTALLUI_HANDLER_RECORD previousHandler);

// Installs (or, with REINSTALL=ALL, reinstalls) the package at packagePath (a
// Windows path, or a local one) with the properties of commandLine: NAME=value pairs
// separated by blanks, a value in double quotes may hold blanks, "" inside it is one quote.
UINT MsiInstallProductW(LPCWSTR packagePath, LPCWSTR commandLine);

// Applies a patch to the installed product it targets. installPackage must be null (the
// installed product is found from the patch); the type must be INSTALLTYPE_DEFAULT.
UINT MsiApplyPatchW(LPCWSTR patchPackage, LPCWSTR installPackage, INSTALLTYPE installType,
                    LPCWSTR commandLine);

// Reinstalls an installed product with the REINSTALLMODE_* bits given.
UINT MsiReinstallProductW(LPCWSTR productCode, DWORD reinstallMode);

// INSTALLSTATE_ABSENT removes the product; INSTALLSTATE_DEFAULT or INSTALLSTATE_LOCAL
// reconfigures it in place. ERROR_UNKNOWN_PRODUCT when it is not installed.
UINT MsiConfigureProductExW(LPCWSTR productCode, int installLevel, INSTALLSTATE installState,
                            LPCWSTR commandLine);

// INSTALLSTATE_DEFAULT for an installed product, INSTALLSTATE_UNKNOWN for one that is not,
// INSTALLSTATE_INVALIDARG for a malformed product code.
INSTALLSTATE MsiQueryProductStateW(LPCWSTR productCode);

// A property of an installed product (INSTALLPROPERTY_*). ERROR_UNKNOWN_PRODUCT for a
// product that is not installed, ERROR_UNKNOWN_PROPERTY for a name the installer does not
// keep, ERROR_INVALID_PARAMETER for a malformed code or a buffer without a size.
UINT MsiGetProductInfoW(LPCWSTR productCode, LPCWSTR property, LPWSTR value, LPDWORD valueChars);
// The same for one installation context; all products of the stand-in are installed per
// machine, so other contexts find nothing. userSid must be null for the machine context.
UINT MsiGetProductInfoExW(LPCWSTR productCode, LPCWSTR userSid, MSIINSTALLCONTEXT context,
                          LPCWSTR property, LPWSTR value, LPDWORD valueChars);

// Forgets every source of an installed product: its InstallSource becomes empty, in the
// installer's record and in its Uninstall entry. userName must be null (the products of the
// stand-in are installed per machine). ERROR_UNKNOWN_PRODUCT when it is not installed,
// ERROR_INSTALL_ALREADY_RUNNING while another installation runs, ERROR_INSTALL_FAILURE when
// the record cannot be written.
UINT MsiSourceListClearAllW(LPCWSTR productCode, LPCWSTR userName, DWORD reserved);

// The index-th installed product of an upgrade family, into a buffer of at least 39
// characters; ERROR_NO_MORE_ITEMS after the last one, ERROR_INVALID_PARAMETER for a
// malformed upgrade code. Products enumerate in the order of their product codes.
UINT MsiEnumRelatedProductsW(LPCWSTR upgradeCode, DWORD reserved, DWORD productIndex, LPWSTR productCode);
