/*
 * Starts an Xvfb server on a display it picks itself, then drives and watches programs there by
 * running X command-line tools as child processes, each with DISPLAY set to that display. start
 * must succeed first, since every tool call and the xcb connection use m_display. Window ids pass
 * as decimal strings from xdotool into keys, type, grab and closeWindow. grab's xwd bytes feed
 * waitForSettledChange and savePng, and readText reads a PNG such as one savePng wrote. The server
 * and the optional cover window are member processes that the destructor ends.
 */
#include "tests/e2e/xsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// start checks each of these on the PATH before launching anything, and fails naming the first one
// missing.
const QStringList Tools{"Xvfb", "xdotool", "xwd", "xwininfo", "xlogo", "convert", "tesseract"};

} // namespace

XSession::XSession() = default;

// The cover is killed outright. The server is first asked to terminate and is killed only if it
// has not ended within 5 seconds.
XSession::~XSession()
{
    if (m_cover.state() != QProcess::NotRunning) {
        m_cover.kill();
        m_cover.waitForFinished(5000);
    }
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

bool XSession::start()
{
    for (const QString &tool : Tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            m_error = QStringLiteral("%1 is not installed (tools/setup-deps installs it)").arg(tool);
            return false;
        }
    }
    // The folder and its file are removed when start returns; they are only needed until the
    // number has been read.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        m_error = QStringLiteral("no temporary folder for the display number");
        return false;
    }
    // Xvfb writes the number of the display it found free to descriptor 3, which the shell
    // opens on a file before it becomes the server.
    const QString numberFile = folder.filePath(QStringLiteral("display"));
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    // "sh" fills $0 and numberFile becomes $1. exec turns the shell's process into Xvfb, so
    // m_server's process is the server itself and terminate reaches it.
    m_server.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "
                                   "3>\"$1\" 2>/dev/null"),
                    QStringLiteral("sh"), numberFile});
    if (!m_server.waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb does not start: ") + m_server.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms for up to 20 seconds, and stops early if Xvfb exits.
    while (clock.elapsed() < 20000 && m_server.state() == QProcess::Running) {
        QFile file(numberFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            // Only text ending in a newline is taken as complete, so a number caught half written
            // is read again on the next round; "99\n" gives ":99".
            if (text.endsWith('\n')) {
                m_display = QLatin1Char(':') + QString::fromLatin1(text.trimmed());
                return true;
            }
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("Xvfb named no display");
    return false;
}

// timeoutMs bounds starting and finishing separately, so a call can take up to twice it. On a
// timeout the process is killed. Whatever happened, the output read so far is returned, decoded as
// UTF-8.
QString XSession::runTool(const QString &program, const QStringList &arguments, int timeoutMs,
                          const QByteArray &input, bool *ok) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // One thread: several test programs read pictures at once on few cores.
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    bool done = process.waitForStarted(timeoutMs);
    // A null input (the default) leaves stdin untouched. An empty but non-null one still closes
    // it, so the program sees end of input.
    if (done && !input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    done = done && process.waitForFinished(timeoutMs);
    if (!done) {
        process.kill();
        process.waitForFinished(2000);
    }
    if (ok)
        *ok = done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Like runTool, but the output stays raw bytes for picture data, and the limits are fixed at 10 s
// to start and 20 s to finish. ok must not be null, since it is always written.
QByteArray XSession::runToolRaw(const QString &program, const QStringList &arguments, bool *ok) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool done = process.waitForStarted(10000) && process.waitForFinished(20000);
    if (!done) {
        process.kill();
        process.waitForFinished(2000);
    }
    *ok = done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

QStringList XSession::windowsOf(qint64 pid) const
{
    // xdotool prints one decimal window id per line. ".*" matches any name, and no output, or a
    // failed run, gives an empty list.
    const QString out = runTool(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                 QStringLiteral(".*")});
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString XSession::waitForWindow(qint64 pid, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    // do/while gives at least one look even with a zero timeout; the first id listed wins.
    do {
        const QStringList windows = windowsOf(pid);
        if (!windows.isEmpty())
            return windows.first();
        QThread::msleep(100);
    } while (clock.elapsed() < timeoutMs);
    return QString();
}

bool XSession::closeWindow(const QString &window) const
{
    bool isNumber = false;
    const xcb_window_t id = window.toUInt(&isNumber);
    // A non-numeric id returns false before any connection is made.
    if (!isNumber)
        return false;
    xcb_connection_t *connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    // Disconnects on every return path, including one for a failed connection, which xcb_connect
    // still returns as an object.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> guard(connection, xcb_disconnect);
    if (xcb_connection_has_error(connection))
        return false;
    auto atom = [connection](const char *name) {
        // only_if_exists is 0, so the server creates the atom if it is absent. A missing reply
        // gives XCB_ATOM_NONE, and free accepts the null.
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE)
        return false;

    // The message a window manager sends to the window's program when the close button of
    // the title bar is pressed.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 marks data as 32-bit items: the WM_DELETE_WINDOW atom, then a timestamp.
    message.format = 32;
    message.window = id;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the window itself with an empty event mask, so only the client that created the
    // window receives it. The checked request lets xcb_request_check wait for the server's
    // verdict.
    const xcb_void_cookie_t sent = xcb_send_event_checked(connection, 0, id, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char *>(&message));
    xcb_generic_error_t *error = xcb_request_check(connection, sent);
    // Only whether the pointer was null is used after freeing it.
    std::free(error);
    return !error;
}

QString XSession::waitForWindowBeside(qint64 pid, const QString &known, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    do {
        // Returns the first window of pid that differs from known, polling every 100 ms like
        // waitForWindow.
        for (const QString &window : windowsOf(pid)) {
            if (window != known)
                return window;
        }
        QThread::msleep(100);
    } while (clock.elapsed() < timeoutMs);
    return QString();
}

bool XSession::keys(const QString &window, const QStringList &combinations) const
{
    bool ok = false;
    // --sync waits until the focus has really moved. If focusing fails, no key is pressed and
    // false is returned; with no combinations, the result is that of focusing alone.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, 10000,
            QByteArray(), &ok);
    for (const QString &combination : combinations) {
        if (!ok)
            break;
        // A failed press stops the remaining combinations and makes the result false.
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"),
                                            combination},
                10000, QByteArray(), &ok);
        // Each press is handled before the next one comes, as with a person's hands.
        QThread::msleep(150);
    }
    return ok;
}

bool XSession::type(const QString &window, const QString &text) const
{
    bool ok = false;
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, 10000,
            QByteArray(), &ok);
    if (ok)
        runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                            QStringLiteral("--"), text},
                20000, QByteArray(), &ok);
    QThread::msleep(150);
    return ok;
}

bool XSession::coverScreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_cover.setProcessEnvironment(environment);
    m_cover.setStandardOutputFile(QProcess::nullDevice());
    m_cover.setStandardErrorFile(QProcess::nullDevice());
    // At 1024x768+0+0 the window fills exactly the 1024x768 screen that start gave Xvfb.
    m_cover.start(QStringLiteral("xlogo"), {QStringLiteral("-geometry"), QStringLiteral("1024x768+0+0")});
    if (!m_cover.waitForStarted(10000))
        return false;
    // xlogo names no process id on its window: it is the one window of its class.
    QElapsedTimer clock;
    clock.start();
    // Searches for up to 10 seconds and keeps the first id printed, trimmed. A second call finds
    // m_coverWindow already set and skips the search.
    while (m_coverWindow.isEmpty() && clock.elapsed() < 10000) {
        m_coverWindow = runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--class"), QStringLiteral("XLogo")})
                            .section(QLatin1Char('\n'), 0, 0)
                            .trimmed();
        if (m_coverWindow.isEmpty())
            QThread::msleep(100);
    }
    return !m_coverWindow.isEmpty();
}

QStringList XSession::stackingOrder() const
{
    // xwininfo lists the root's children from the top down, in hexadecimal; xdotool names
    // windows in decimal.
    static const QRegularExpression child(QStringLiteral("^\\s+0x([0-9a-fA-F]+) "));
    QStringList windows;
    const QString out = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = child.match(line);
        if (match.hasMatch())
            windows << QString::number(match.captured(1).toULongLong(nullptr, 16));
    }
    return windows;
}

QByteArray XSession::grab(const QString &window) const
{
    bool ok = false;
    const QByteArray picture =
        runToolRaw(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-id"), window}, &ok);
    return ok ? picture : QByteArray();
}

// The first grab only seeds last. For a result, three equal, non-empty grabs 200 ms apart must
// differ from previous: the second sets the count to 1, the third to 2. An empty or changed grab
// resets the count. On a timeout, last may still equal previous or be empty.
QByteArray XSession::waitForSettledChange(const QString &window, const QByteArray &previous, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    QByteArray last = grab(window);
    int sameInRow = 0;
    while (clock.elapsed() < timeoutMs) {
        QThread::msleep(200);
        const QByteArray now = grab(window);
        if (!now.isEmpty() && now != previous && now == last) {
            if (++sameInRow >= 2)
                return now;
        } else {
            sameInRow = 0;
        }
        last = now;
    }
    return last;
}

bool XSession::savePng(const QByteArray &xwd, const QString &path) const
{
    // convert reads the xwd from stdin ("xwd:-"). Success also requires a non-empty file at path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool ok = false;
    runTool(QStringLiteral("convert"), {QStringLiteral("xwd:-"), QStringLiteral("png:") + path}, 20000, xwd, &ok);
    return ok && QFileInfo(path).size() > 0;
}

QString XSession::readText(const QString &png, const QRect &area, Layout layout, const QString &language) const
{
    QTemporaryDir folder;
    const QString scaled = folder.filePath(QStringLiteral("area.png"));
    bool ok = false;
    // For example, QRect(10,20,300,40) gives the geometry "300x40+10+20". +repage drops the crop's
    // offset, so the cropped picture starts at 0,0.
    QStringList steps{png,
                      QStringLiteral("-crop"),
                      QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
                      QStringLiteral("+repage"),
                      QStringLiteral("-resize"),
                      layout == Layout::Block ? QStringLiteral("300%") : QStringLiteral("400%"),
                      QStringLiteral("-colorspace"),
                      QStringLiteral("Gray")};
    // Negating around a 50% threshold leaves only pure black and white pixels.
    if (layout == Layout::Scattered)
        steps << QStringLiteral("-negate") << QStringLiteral("-threshold") << QStringLiteral("50%")
              << QStringLiteral("-negate");
    // Appending scaled adds convert's output file as the last argument.
    runTool(QStringLiteral("convert"), steps << scaled, 20000, QByteArray(), &ok);
    if (!ok)
        return QString();
    // "-" sends the text to stdout. Page segmentation mode 6 reads one uniform block, and 11 reads
    // sparse text.
    const QString text = runTool(QStringLiteral("tesseract"),
                                 {scaled, QStringLiteral("-"), QStringLiteral("-l"), language, QStringLiteral("--psm"),
                                  layout == Layout::Block ? QStringLiteral("6") : QStringLiteral("11")},
                                 60000, QByteArray(), &ok);
    QStringList lines;
    // Each line is trimmed, and lines that are blank are dropped.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}
