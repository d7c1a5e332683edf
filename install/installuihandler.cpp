/*
 * Turns installer messages into signals and makes the installing thread wait on questions. ask and
 * filesInUse clear m_answered and emit the question. waitForAnswer then waits until dialogresult
 * stores the button and sets the flag, or until nothing is connected to the question's signal. The
 * message-box style decides both the buttons offered and how the pressed button maps back to an
 * installer code.
 */
#include "install/installuihandler.h"

#include "common/qtport.h"
#include "platform/msi.h"

#include <QtDebug>

InstallUIHandler::InstallUIHandler(QObject *parent)
    : QObject(parent)
{
    registerMetaTypes();
}

InstallUIHandler::~InstallUIHandler() = default;

void InstallUIHandler::registerMetaTypes()
{
    qRegisterMetaType<InstallerFileList>("InstallerFileList");
    // The type is also registered under its spelled-out name, so a connection that names it either
    // way can be queued.
    qRegisterMetaType<InstallerFileList>("std::vector<std::pair<int,std::wstring>>");
    qRegisterMetaType<QMessageBox::StandardButtons>("QMessageBox::StandardButtons");
    qRegisterMetaType<QMessageBox::Icon>("QMessageBox::Icon");
}

int InstallUIHandler::message(int type, int flags, const std::wstring &text, int)
{
    const QString messageText = QString::fromStdWString(text);
    switch (static_cast<unsigned>(type)) {
    case INSTALLMESSAGE_FATALEXIT:
    case INSTALLMESSAGE_ERROR:
    case INSTALLMESSAGE_OUTOFDISKSPACE:
        // Errors, fatal exits and out-of-disk messages all ask with a critical icon. flags carries
        // the box style, which picks the buttons.
        return ask(messageText, flags, QMessageBox::Critical);
    case INSTALLMESSAGE_WARNING:
        return ask(messageText, flags, QMessageBox::Warning);
    case INSTALLMESSAGE_USER:
        // User text passes unchanged, while info text below has surrounding whitespace trimmed.
        emit messageUser(messageText);
        return IDOK;
    case INSTALLMESSAGE_INFO:
        emit messageInfo(messageText.trimmed());
        return IDOK;
    default:
        // Any other kind is acknowledged with IDOK and emits nothing.
        return IDOK;
    }
}

int InstallUIHandler::filesInUse(const InstallerFileList &files)
{
    // The flag is cleared before the emit, because clearing it after could erase an answer that
    // arrives quickly.
    m_answered.store(false, std::memory_order_release);
    emit rmFilesInUse(files);
    // The MB_OK style makes answerCode map the page's button the plain way.
    return waitForAnswer(QMetaMethod::fromSignal(&InstallUIHandler::rmFilesInUse), MB_OK);
}

int InstallUIHandler::actionStart(const std::wstring &, const std::wstring &description, int)
{
    emit actionStart(QString::fromStdWString(description));
    return IDOK;
}

int InstallUIHandler::actionData(const std::wstring &text)
{
    emit actionData(QString::fromStdWString(text));
    return IDOK;
}

int InstallUIHandler::progress(int position, int total)
{
    emit sendProgress(position, total);
    return IDOK;
}

int InstallUIHandler::initialize()
{
    emit initializeInstall();
    return IDOK;
}

void InstallUIHandler::dialogresult(QMessageBox::StandardButtons button)
{
    // The answer first: the installing thread reads it as soon as the flag is set.
    m_answer.store(static_cast<int>(button), std::memory_order_release);
    emit Done();
    // The flag is set last, so the waiting thread is released only after Done has gone out.
    m_answered.store(true, std::memory_order_release);
}

int InstallUIHandler::ask(const QString &text, int style, QMessageBox::Icon icon)
{
    m_answered.store(false, std::memory_order_release);
    emit showdialog(text, buttonsForStyle(style), icon);
    return waitForAnswer(QMetaMethod::fromSignal(&InstallUIHandler::showdialog), style);
}

int InstallUIHandler::waitForAnswer(const QMetaMethod &question, int style)
{
    QtPort::WaitWithQtEvents wait([this, &question] {
        // The wait keeps going while there is no answer and something still receives the question.
        // When the page disconnects, the wait ends with no answer.
        return !m_answered.load(std::memory_order_acquire) && isSignalConnected(question);
    });
    wait.Wait();
    if (!m_answered.load(std::memory_order_acquire)) {
        qWarning() << "Nobody is left to answer the installer's question; cancelling it.";
        return IDCANCEL;
    }
    return answerCode(QMessageBox::StandardButtons(m_answer.load(std::memory_order_acquire)), style);
}

QMessageBox::StandardButtons InstallUIHandler::buttonsForStyle(int style)
{
    // Only the button-type bits count here, and higher icon or default-button bits are ignored.
    switch (static_cast<UINT>(style) & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case MB_CANCELTRYCONTINUE:
        // Retry and Ignore stand in for Try Again and Continue, and answerCode maps them back for
        // this style.
        return QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Cancel;
    default:
        // Any type not listed offers Ok alone.
        return QMessageBox::Ok;
    }
}

int InstallUIHandler::answerCode(QMessageBox::StandardButtons button, int style)
{
    // Cancel / Try Again / Continue boxes answer with their own codes: the installer
    // does not take Retry or Ignore for them.
    if ((static_cast<UINT>(style) & MB_TYPEMASK) == MB_CANCELTRYCONTINUE) {
        if (button == QMessageBox::Retry)
            return IDTRYAGAIN;
        if (button == QMessageBox::Ignore)
            return IDCONTINUE;
    }
    // A value holding several buttons, or none, matches no case and reads as IDOK.
    switch (static_cast<int>(button)) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Cancel:
        return IDCANCEL;
    default:
        return IDOK;
    }
}
