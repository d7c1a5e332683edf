/*
 * Turns each installer record into listener calls and tracks a progress position that the
 * installer only describes in steps. Messages arrive through the static recordCallback, which
 * finds the receiving handler through RecordHandlerChain and passes the message to handleRecord.
 * handleRecord splits the message type into kind and style and hands each kind to a helper.
 * Progress and action messages update position, total, direction and the action-data step, and
 * every change that moves the bar is reported to the listeners.
 */
#include "install/recordinstallerhandler.h"

#include "install/installerlistenerbase.h"
#include "install/msitext.h"
#include "install/recordhandlerchain.h"

#include <QtGlobal>

#include <climits>

namespace {

// The top byte carries the message kind and the lower three bytes the message-box style, so an
// error with yes/no buttons splits into the error kind and the button flags.
constexpr UINT MessageKindMask = 0xFF000000;
constexpr UINT MessageStyleMask = 0x00FFFFFF;

std::wstring fieldText(MSIHANDLE record, UINT field)
{
    std::wstring text;
    MsiText::readRecordString(record, field, text);
    return text;
}

int fieldInt(MSIHANDLE record, UINT field)
{
    return MsiText::toInt(fieldText(record, field));
}

// Progress arithmetic in 64 bits, kept in the installer's 32-bit range.
int clampedSum(int base, long long step)
{
    // Summed in 64 bits so that a large step saturates instead of wrapping: base INT_MAX - 1 plus
    // step 5 gives INT_MAX, not a negative position.
    const long long sum = static_cast<long long>(base) + step;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

} // namespace

RecordInstallerHandler::RecordInstallerHandler() = default;

RecordInstallerHandler::~RecordInstallerHandler()
{
    // Never leave the installer calling back into a handler that is gone.
    RecordHandlerChain::instance().remove(this);
}

unsigned RecordInstallerHandler::registerHandler(unsigned filter)
{
    // The filter is stored before registering, so filter() returns the requested filter even when
    // the installer refuses it.
    m_filter = filter;
    return RecordHandlerChain::instance().push(this, filter, &RecordInstallerHandler::recordCallback,
                                               &m_previousHandler);
}

unsigned RecordInstallerHandler::unregisterHandler()
{
    return RecordHandlerChain::instance().remove(this);
}

void RecordInstallerHandler::init()
{
    InstallerHandlerBase::init();
    // The direction goes back to forward; a reverse reset from the previous session would
    // otherwise carry over.
    m_direction = 1;
    m_position = 0;
    m_total = 0;
    m_ticksPerActionData = 0;
}

int RecordInstallerHandler::position() const
{
    return m_position;
}

int RecordInstallerHandler::total() const
{
    return m_total;
}

int RecordInstallerHandler::direction() const
{
    return m_direction;
}

int RecordInstallerHandler::ticksPerActionData() const
{
    return m_ticksPerActionData;
}

int RecordInstallerHandler::language() const
{
    return m_language;
}

unsigned RecordInstallerHandler::filter() const
{
    return m_filter;
}

int RecordInstallerHandler::recordCallback(LPVOID context, UINT messageType, MSIHANDLE record)
{
    // The calling thread is looked up before the context, so a message from a worker thread's
    // installer call reaches that worker's handler even when the installer passes another
    // registration's context.
    RecordInstallerHandler *handler = RecordHandlerChain::instance().receiverFor(context);
    if (!handler)
        return 0; // not ours: the installer goes on as without a handler
    return handler->handleRecord(messageType, record);
}

int RecordInstallerHandler::handleRecord(UINT messageType, MSIHANDLE record)
{
    // Cancelling is checked before anything else; any message then answers IDCANCEL, which tells
    // the installer to stop.
    if (isCancelled())
        return IDCANCEL;
    if (record == 0)
        return IDOK;

    const UINT kind = messageType & MessageKindMask;
    const UINT flags = messageType & MessageStyleMask;
    switch (kind) {
    case INSTALLMESSAGE_ACTIONSTART: {
        // Cleared at each action start, so a step set by action info for the previous action
        // cannot move the bar during this one.
        m_ticksPerActionData = 0;
        const std::wstring name = fieldText(record, 1);
        const std::wstring description = fieldText(record, 2);
        const int language = m_language;
        return callListeners([&](InstallerListenerBase *listener) {
            return listener->actionStart(name, description, language);
        });
    }
    case INSTALLMESSAGE_ACTIONDATA: {
        // The bar moves only when action info set a step and a reset gave a total. Example: with a
        // step of 1000, position 5000 becomes 6000 for each action-data message.
        if (m_ticksPerActionData != 0 && m_total != 0) {
            m_position = clampedSum(m_position, m_ticksPerActionData);
            reportProgress();
        }
        const std::wstring text = fieldText(record, 1);
        return callListeners([&](InstallerListenerBase *listener) { return listener->actionData(text); });
    }
    case INSTALLMESSAGE_PROGRESS:
        return handleProgress(record);
    case INSTALLMESSAGE_COMMONDATA:
        return handleCommonData(record);
    case INSTALLMESSAGE_INITIALIZE:
        return callListeners([](InstallerListenerBase *listener) { return listener->initialize(); });
    case INSTALLMESSAGE_TERMINATE:
    case INSTALLMESSAGE_SHOWDIALOG:
        return IDOK;
    case INSTALLMESSAGE_FILESINUSE:
    case INSTALLMESSAGE_RMFILESINUSE:
        return handleFilesInUse(kind, record);
    case INSTALLMESSAGE_INFO:
    case INSTALLMESSAGE_FATALEXIT:
    case INSTALLMESSAGE_ERROR:
    case INSTALLMESSAGE_WARNING:
    case INSTALLMESSAGE_USER:
    case INSTALLMESSAGE_OUTOFDISKSPACE:
        return handleMessage(kind, flags, record);
    default:
        return 0; // source resolution, performance, install start and end: the installer decides
    }
}

int RecordInstallerHandler::handleProgress(MSIHANDLE record)
{
    const int type = fieldInt(record, 1);
    const int value = fieldInt(record, 2);
    const int third = fieldInt(record, 3);

    switch (type) {
    case 0: // reset: a new total; a non-zero third field means the bar runs backwards
        m_position = 0;
        m_total = value;
        m_direction = third != 0 ? -1 : 1;
        reportProgress();
        break;
    case 1: // action info: how far each action-data message moves the bar
        // The step takes the current direction, so a reverse bar counts down: value 500 with
        // direction -1 gives -500. It is bounded in 64 bits because INT_MIN times -1 does not fit
        // in an int.
        if (third != 0)
            m_ticksPerActionData = static_cast<int>(
                qBound<long long>(INT_MIN, static_cast<long long>(value) * m_direction, INT_MAX));
        break;
    case 2: // report: ticks done
        // Tick reports are ignored until a reset has given a total.
        if (m_total != 0) {
            m_position = clampedSum(m_position, static_cast<long long>(value) * m_direction);
            reportProgress();
        }
        break;
    case 3: // more ticks to come
        // Only the total grows; the position stays, so the reported fraction drops.
        m_total = clampedSum(m_total, value);
        reportProgress();
        break;
    default:
        break;
    }
    return IDOK;
}

int RecordInstallerHandler::handleCommonData(MSIHANDLE record)
{
    const int type = fieldInt(record, 1);
    if (type == 0) {
        // Type 0 carries the language identifier in field 2; the cast keeps its low 16 bits.
        m_language = static_cast<unsigned short>(fieldInt(record, 2));
    } else if (type == 2) {
        const bool show = fieldInt(record, 2) != 0;
        // The listeners' answers are dropped; this message is always answered IDOK.
        callListeners([show](InstallerListenerBase *listener) { return listener->showCancel(show); });
    }
    return IDOK;
}

int RecordInstallerHandler::handleFilesInUse(UINT kind, MSIHANDLE record)
{
    InstallerFileList files;
    const UINT count = MsiRecordGetFieldCount(record);
    // The installer returns -1 for an invalid record, and then the list stays empty.
    if (count != static_cast<UINT>(-1)) {
        // Fields come in pairs: the name is in the even field and, for the restart-manager
        // message, the process id is in the odd field before it. With 4 fields, names come from 2
        // and 4 and ids from 1 and 3.
        for (UINT i = 2; i <= count; i += 2) {
            const std::wstring name = fieldText(record, i);
            const int processId = kind == INSTALLMESSAGE_RMFILESINUSE ? fieldInt(record, i - 1) : 0;
            if (!name.empty())
                files.emplace_back(processId, name);
        }
    }
    return callListeners([&files](InstallerListenerBase *listener) { return listener->filesInUse(files); });
}

int RecordInstallerHandler::handleMessage(UINT kind, UINT flags, MSIHANDLE record)
{
    std::wstring text;
    if (MsiText::formatRecord(record, text) != ERROR_SUCCESS)
        text = fieldText(record, kind == INSTALLMESSAGE_INFO ? 0 : 1);
    const int language = m_language;
    return callListeners([&](InstallerListenerBase *listener) {
        return listener->message(static_cast<int>(kind), static_cast<int>(flags), text, language);
    });
}

void RecordInstallerHandler::reportProgress()
{
    // Copied to locals because [=] captures members through this, so the listeners would otherwise
    // read the fields when they run rather than now.
    const int position = m_position;
    const int total = m_total;
    callListeners([=](InstallerListenerBase *listener) { return listener->progress(position, total); });
}
