/*
 * Talks to System Restore through SRSetRestorePointW, loaded at run time from srclient.dll.
 * initialize must succeed before any call: it enters COM, sets process-wide COM security from a
 * five-entry ACL and resolves the function, and only then sets m_ready. setRestorePoint fills a
 * RESTOREPOINTINFOW and keeps the sequence numbers System Restore hands back, so that an end call
 * names the begin it closes. release undoes initialize in reverse and may run twice, since the
 * destructor runs it as well.
 */
#include "products/restorepointclient.h"

#include "platform/wincom.h"
#include "platform/winsecurity.h"

#include <QDebug>

#include <algorithm>

#include <memory>

namespace {

// What System Restore keeps of a description, the terminating zero included.
constexpr int DescriptionLimit = MAX_DESC - 1;

struct LocalMemoryDeleter
{
    // SetEntriesInAclW allocates the ACL with LocalAlloc, so LocalFree releases it.
    void operator()(ACL *acl) const { LocalFree(acl); }
};
using LocalAcl = std::unique_ptr<ACL, LocalMemoryDeleter>;

// A buffer that holds any SID.
struct SidBuffer
{
    // SECURITY_MAX_SID_SIZE is the largest size any SID can take, so CreateWellKnownSid never runs
    // short of room.
    BYTE bytes[SECURITY_MAX_SID_SIZE];
    PSID get() { return bytes; }
};

bool makeWellKnownSid(WELL_KNOWN_SID_TYPE type, SidBuffer &sid)
{
    // The size goes in as the room available and comes back as the bytes written.
    DWORD size = sizeof(sid.bytes);
    return CreateWellKnownSid(type, nullptr, sid.get(), &size) != FALSE;
}

} // namespace

RestorePointClient::RestorePointClient() = default;

RestorePointClient::~RestorePointClient()
{
    release();
}

bool RestorePointClient::initialize()
{
    // Joins the calling thread to a single-threaded COM apartment.
    const HRESULT com = CoInitialize(nullptr);
    if (FAILED(com)) {
        qDebug().noquote() << "Unexpected error: CoInitializeEx() failed with"
                           << QStringLiteral("0x%1").arg(quint32(com), 8, 16, QLatin1Char('0'));
        return false;
    }
    // Set only after success, so release calls CoUninitialize just once for each successful
    // CoInitialize.
    m_comInitialized = true;

    if (!initializeComSecurity()) {
        qDebug() << "Unexpected error: failed to initialize COM security";
        return false;
    }

    m_library.reset(LoadLibraryW(u"srclient.dll"));
    if (!m_library) {
        qDebug() << "System Restore is not present.";
        return false;
    }

    // The address found by name is cast to the function type from the platform header.
    m_setRestorePoint = reinterpret_cast<SRSetRestorePointWFunction>(m_library.find("SRSetRestorePointW"));
    if (!m_setRestorePoint) {
        qDebug() << "Failed to find SRSetRestorePointW.";
        return false;
    }

    m_ready = true;
    return true;
}

// System Restore calls back into the program: administrators, the service accounts, the
// user itself and the system may do so, and nobody else.
bool RestorePointClient::initializeComSecurity()
{
    // Administrators must stay first: its SID also becomes the descriptor's owner and group.
    const WELL_KNOWN_SID_TYPE callers[] = {WinBuiltinAdministratorsSid, WinLocalServiceSid, WinNetworkServiceSid,
                                           WinSelfSid, WinLocalSystemSid};
    constexpr int CallerCount = int(sizeof(callers) / sizeof(callers[0]));

    // Each trustee points into these buffers, so they must outlive SetEntriesInAclW.
    SidBuffer sids[CallerCount];
    EXPLICIT_ACCESS_W access[CallerCount] = {};
    for (int index = 0; index < CallerCount; ++index) {
        if (!makeWellKnownSid(callers[index], sids[index]))
            return false;
        access[index].grfAccessPermissions = COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL;
        access[index].grfAccessMode = SET_ACCESS;
        access[index].grfInheritance = NO_INHERITANCE;
        access[index].Trustee.pMultipleTrustee = nullptr;
        access[index].Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
        access[index].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access[index].Trustee.TrusteeType = TRUSTEE_IS_GROUP;
        // The trustee's name field carries the SID pointer because TrusteeForm is TRUSTEE_IS_SID.
        access[index].Trustee.ptstrName = static_cast<LPWSTR>(sids[index].get());
    }

    PACL rawAcl = nullptr;
    // A null old ACL makes the result hold only the five entries just built.
    if (SetEntriesInAclW(DWORD(CallerCount), access, nullptr, &rawAcl) != DWORD(ERROR_SUCCESS))
        return false;
    const LocalAcl acl(rawAcl);

    SECURITY_DESCRIPTOR descriptor;
    PSID administrators = sids[0].get();
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)
        || !SetSecurityDescriptorOwner(&descriptor, administrators, FALSE)
        || !SetSecurityDescriptorGroup(&descriptor, administrators, FALSE)
        || !SetSecurityDescriptorDacl(&descriptor, TRUE, acl.get(), FALSE))
        return false;

    // Passing -1 lets COM pick the authentication services. Calls are encrypted at packet-privacy
    // level, and servers may identify but not impersonate the program. COM takes these settings
    // once per process, so a second successful initialize in the same process cannot reach this
    // point without failing.
    const HRESULT result = CoInitializeSecurity(&descriptor, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                                RPC_C_IMP_LEVEL_IDENTIFY, nullptr,
                                                EOAC_DISABLE_AAA | EOAC_NO_CUSTOM_MARSHAL, nullptr);
    return SUCCEEDED(result);
}

void RestorePointClient::release()
{
    // The library goes first, and its function pointer is cleared with it, so nothing can call
    // into an unloaded module.
    m_library.reset();
    m_setRestorePoint = nullptr;
    if (m_comInitialized) {
        CoUninitialize();
        m_comInitialized = false;
    }
    m_ready = false;
}

bool RestorePointClient::isReady() const
{
    return m_ready;
}

bool RestorePointClient::beginSystemRestorePoint(const QString &description, DWORD restoreType)
{
    return setRestorePoint(description, BEGIN_SYSTEM_CHANGE, restoreType);
}

bool RestorePointClient::endSystemRestorePoint(const QString &description, DWORD restoreType)
{
    return setRestorePoint(description, END_SYSTEM_CHANGE, restoreType);
}

bool RestorePointClient::setRestorePoint(const QString &description, DWORD eventType, DWORD restoreType)
{
    if (!m_ready)
        return false;

    // With DescriptionLimit at 63, an 80-character description keeps its first 63 characters.
    const QString text = description.left(DescriptionLimit);
    // Zero-filling info leaves a terminating zero after the copied text and a zero sequence number
    // for begin calls.
    RESTOREPOINTINFOW info = {};
    info.dwEventType = eventType;
    info.dwRestorePtType = restoreType;
    std::copy(text.utf16(), text.utf16() + text.size(), info.szDescription);

    switch (eventType) {
    case BEGIN_SYSTEM_CHANGE:
        qDebug() << "System restore point: trying BEGIN_SYSTEM_CHANGE";
        break;
    case END_SYSTEM_CHANGE:
        // An end that no begin opened would close nothing of ours.
        if (!m_changeOpen) {
            qDebug() << "System restore point: no restore point was begun, none to end";
            return false;
        }
        // An end sends the sequence number that its begin received.
        info.llSequenceNumber = m_sequence;
        qDebug() << "System restore point: trying END_SYSTEM_CHANGE with sequence" << m_sequence;
        break;
    case BEGIN_NESTED_SYSTEM_CHANGE:
        qDebug() << "System restore point: trying BEGIN_NESTED_SYSTEM_CHANGE";
        break;
    case END_NESTED_SYSTEM_CHANGE:
        if (m_nestedSequences.empty()) {
            qDebug() << "System restore point: no nested restore point was begun, none to end";
            return false;
        }
        // Nested begins and ends pair off last in, first out, using the deque as a stack.
        info.llSequenceNumber = m_nestedSequences.back();
        m_nestedSequences.pop_back();
        qDebug() << "System restore point: trying END_NESTED_SYSTEM_CHANGE with sequence" << info.llSequenceNumber;
        break;
    default:
        qDebug() << "Fell through to default on switch (eventType), should not happen";
        break;
    }

    STATEMGRSTATUS status = {};
    // A call fails in one of two ways: the function returns FALSE, or it returns TRUE with a
    // non-zero nStatus.
    if (!m_setRestorePoint(&info, &status)) {
        qDebug().nospace() << "Failure to create the restore point; error=" << status.nStatus;
        if (status.nStatus == DWORD(ERROR_SERVICE_DISABLED))
            qDebug() << "System Restore is turned off.";
        return false;
    }
    if (status.nStatus != DWORD(ERROR_SUCCESS)) {
        qDebug().nospace() << "Failure to create the restore point; error=" << status.nStatus;
        return false;
    }

    // State changes only after a success. A begin that gets sequence 42 stores 42 and opens the
    // change; the end then sends 42 and closes it, while m_sequence keeps 42 for sequence().
    if (eventType == BEGIN_SYSTEM_CHANGE) {
        m_sequence = status.llSequenceNumber;
        m_changeOpen = true;
    } else if (eventType == END_SYSTEM_CHANGE) {
        m_changeOpen = false;
    } else if (eventType == BEGIN_NESTED_SYSTEM_CHANGE) {
        m_nestedSequences.push_back(status.llSequenceNumber);
    }
    qDebug() << "System restore point: operation succeeded with sequence number" << status.llSequenceNumber;
    return true;
}

INT64 RestorePointClient::sequence() const
{
    return m_sequence;
}
