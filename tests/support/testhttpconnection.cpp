/*
 * Runs one client socket as a state machine over Phase. Reading collects bytes and parses the head
 * and body, and handleRequest() picks an answer from auth rules, scripted responses, resources or
 * the proxy settings. Answering streams the body in blocks paced by bytesWritten and an optional
 * rate timer, and endAnswer() returns to Reading, closes or stalls. As a proxy it forwards one
 * rewritten request or tunnels bytes both ways through an upstream socket, registering that
 * socket's local address in TestHttpProxyLinks so the receiving connection can mark its request as
 * forwarded or tunnelled.
 */
#include "tests/support/testhttpconnection.h"

#include "tests/support/testhttpformat.h"
#include "tests/support/testhttpserverstate.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <limits>

namespace {

// Heads larger than this are refused.
constexpr int MaxHeadSize = 64 * 1024;
// Body bytes kept queued in the socket; more waits for bytesWritten.
constexpr qint64 WriteAhead = 256 * 1024;
// The largest slice read from the file or body for one write.
constexpr qint64 BlockSize = 64 * 1024;

bool isLoopbackHost(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || QHostAddress(host).isLoopback();
}

QHostAddress hostAddress(const QString &host)
{
    const QHostAddress address(host);
    // A name that is not an address literal, such as localhost, connects to 127.0.0.1.
    return address.isNull() ? QHostAddress(QHostAddress::LocalHost) : address;
}

bool isHopByHop(const QByteArray &name)
{
    // These headers belong to the client-to-proxy hop; the forwarder drops them and writes its own
    // Content-Length and Connection.
    static const QList<QByteArray> names = {"Connection", "Keep-Alive", "Proxy-Authorization",
                                            "Proxy-Connection", "Transfer-Encoding", "Content-Length",
                                            "TE", "Trailer", "Upgrade"};
    for (const QByteArray &hopName : names) {
        if (name.compare(hopName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TestHttpConnection::TestHttpConnection(QTcpSocket *socket, bool secure,
                                       std::shared_ptr<TestHttpServerState> state, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_secure(secure)
    , m_state(std::move(state))
    , m_id(m_state->addConnection())
{
    // As a child the socket is deleted together with the connection.
    m_socket->setParent(this);
    // The timer retries sendBody() every 20 ms, because a throttled pass that writes nothing
    // produces no bytesWritten to wake it again.
    m_rateTimer.setInterval(20);
    connect(&m_rateTimer, &QTimer::timeout, this, &TestHttpConnection::sendBody);
    connect(m_socket, &QIODevice::readyRead, this, &TestHttpConnection::readInput);
    connect(m_socket, &QIODevice::bytesWritten, this, &TestHttpConnection::sendBody);
    connect(m_socket, &QAbstractSocket::disconnected, this, &TestHttpConnection::checkClosed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // Aborting takes the socket to UnconnectedState, so checkClosed() can end the connection.
        if (error == QAbstractSocket::SslHandshakeFailedError)
            m_socket->abort();
        checkClosed();
    });
    // Bytes may have arrived before the connection took the socket over.
    QMetaObject::invokeMethod(this, &TestHttpConnection::readInput, Qt::QueuedConnection);
}

TestHttpConnection::~TestHttpConnection()
{
    // The link is keyed by the upstream's local address and port, so a stale entry would
    // misclassify a later connection from the same port.
    if (m_linkPort != 0)
        TestHttpProxyLinks::remove(m_linkAddress, m_linkPort);
}

void TestHttpConnection::readInput()
{
    if (m_phase == Phase::Done)
        return;
    const QByteArray data = m_socket->readAll();
    if (m_phase == Phase::Relaying) {
        // A forwarded request is answered once; only a tunnel carries more bytes.
        if (m_linkKind == TestHttpProxyLinks::Kind::Tunnel) {
            if (m_upstream && m_upstream->state() == QAbstractSocket::ConnectedState && m_linkPort != 0)
                m_upstream->write(data);
            else
                m_upstreamPending += data;
        }
        return;
    }
    m_input += data;
    processInput();
}

void TestHttpConnection::processInput()
{
    // answer() can reach processInput() again through sendBody() and endAnswer(); the flag makes
    // that inner call a no-op while the outer loop goes on to the next request.
    if (m_processing)
        return;
    m_processing = true;
    // Loops so every request already buffered is answered; it stops when an answer is still
    // sending or the connection stalls, closes or relays.
    while (m_phase == Phase::Reading) {
        const Parse result = parseRequest();
        if (result == Parse::Incomplete)
            break;
        if (result == Parse::Invalid) {
            rejectAndClose(400);
            break;
        }
        handleRequest();
    }
    m_processing = false;
}

TestHttpConnection::Parse TestHttpConnection::parseRequest()
{
    if (!m_headDone) {
        // Blank lines before a request line are skipped.
        while (m_input.startsWith("\r\n"))
            m_input.remove(0, 2);
        const int headEnd = m_input.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return m_input.size() > MaxHeadSize ? Parse::Invalid : Parse::Incomplete;
        if (parseHead(headEnd) == Parse::Invalid)
            return Parse::Invalid;
        // The 4 covers the blank line's CRLFCRLF.
        m_input.remove(0, headEnd + 4);
        // The parsed head is kept across calls while the body is still arriving.
        m_headDone = true;
    }
    Parse result = Parse::Complete;
    if (m_chunked) {
        result = takeChunkedBody();
    } else if (m_input.size() < m_contentLength) {
        result = Parse::Incomplete;
    } else {
        m_request.body = m_input.left(int(m_contentLength));
        m_input.remove(0, int(m_contentLength));
    }
    // 100 Continue goes out at most once per request, only when the head asked for it and the body
    // is not yet complete.
    if (result == Parse::Incomplete && !m_continueSent
        && m_request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        m_continueSent = true;
    }
    // Clearing the flag lets the next call parse a new head.
    if (result == Parse::Complete)
        m_headDone = false;
    return result;
}

TestHttpConnection::Parse TestHttpConnection::parseHead(int headEnd)
{
    // Splitting on LF and chopping CR accepts bare LF line ends too.
    QList<QByteArray> lines = m_input.left(headEnd).split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    m_request = TestHttpRequest();
    m_request.time = QDateTime::currentDateTimeUtc();
    m_request.connectionId = m_id;
    m_request.secure = m_secure;
    // A request coming from this process's own proxy upstream is recognized by the source address
    // and port that openUpstream() registered.
    const TestHttpProxyLinks::Kind link = TestHttpProxyLinks::kind(m_socket->peerAddress(), m_socket->peerPort());
    m_request.forwarded = link == TestHttpProxyLinks::Kind::Forward;
    m_request.tunnelled = link == TestHttpProxyLinks::Kind::Tunnel;

    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    // Exactly three space-separated parts are required, so a double space or a missing version is
    // invalid.
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1."))
        return Parse::Invalid;
    m_request.method = requestLine.at(0);
    m_request.target = requestLine.at(1);
    m_request.version = requestLine.at(2);
    for (const QByteArray &line : qAsConst(lines)) {
        const int colon = line.indexOf(':');
        // A line with no name before a colon makes the whole request invalid.
        if (colon <= 0)
            return Parse::Invalid;
        m_request.headers.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
    }
    // CONNECT targets are host:port and have no path.
    if (m_request.method != "CONNECT") {
        m_request.path = QUrl::fromEncoded(m_request.target).path(QUrl::FullyDecoded);
        if (m_request.path.isEmpty())
            m_request.path = QStringLiteral("/");
    }

    // Chunked encoding takes precedence, and any Content-Length is then ignored.
    m_chunked = m_request.header("Transfer-Encoding").toLower().contains("chunked");
    m_contentLength = 0;
    if (!m_chunked && m_request.hasHeader("Content-Length")) {
        m_contentLength = TestHttpFormat::parseDecimal(m_request.header("Content-Length"));
        // A negative value, or one above INT_MAX, is refused, keeping the later int casts in
        // range.
        if (m_contentLength < 0 || m_contentLength > std::numeric_limits<int>::max())
            return Parse::Invalid;
    }
    m_continueSent = false;
    return Parse::Complete;
}

TestHttpConnection::Parse TestHttpConnection::takeChunkedBody()
{
    QByteArray body;
    // The scan does not consume input, so an incomplete body leaves m_input whole and the next
    // call parses it again from the start.
    int position = 0;
    for (;;) {
        const int lineEnd = m_input.indexOf("\r\n", position);
        if (lineEnd < 0)
            return Parse::Incomplete;
        QByteArray sizeText = m_input.mid(position, lineEnd - position);
        const int extension = sizeText.indexOf(';');
        // Chunk extensions after ';' are ignored.
        if (extension >= 0)
            sizeText.truncate(extension);
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        // The bound keeps lineEnd + size + 4 within int; e.g. a size line ending at 10 allows at
        // most INT_MAX − 14 bytes.
        if (!ok || size < 0 || size > std::numeric_limits<int>::max() - lineEnd - 4)
            return Parse::Invalid;
        position = lineEnd + 2;
        if (size == 0)
            break;
        // The data needs its trailing CRLF as well; e.g. size 5 at position 3 needs at least 10
        // buffered bytes.
        if (m_input.size() < position + size + 2)
            return Parse::Incomplete;
        body += m_input.mid(position, int(size));
        position += int(size) + 2;
    }
    // Trailer fields up to the empty line.
    for (;;) {
        const int lineEnd = m_input.indexOf("\r\n", position);
        if (lineEnd < 0)
            return Parse::Incomplete;
        const bool last = lineEnd == position;
        position = lineEnd + 2;
        if (last)
            break;
    }
    m_request.body = body;
    // Input is consumed only once the whole chunked body and its trailer are present.
    m_input.remove(0, position);
    return Parse::Complete;
}

void TestHttpConnection::handleRequest()
{
    const bool absoluteTarget = !m_request.target.startsWith('/') && m_request.target.contains("://");
    if (m_request.method == "CONNECT" || absoluteTarget) {
        if (m_state->isProxyEnabled()) {
            handleProxyRequest();
            return;
        }
        if (m_request.method == "CONNECT") {
            answer(TestHttpAnswer::fixed(405));
            return;
        }
        // An absolute target sent to an origin server is served by its path.
    }

    // The auth check runs before any scripted response is looked up, so a refused request never
    // reaches the scripts.
    const TestHttpBasicAuth auth = m_state->basicAuth(m_request.path);
    if (auth.isRequired() && !auth.accepts(m_request.header("Authorization"))) {
        TestHttpAnswer challenge = TestHttpAnswer::fixed(401, "Authentication required");
        challenge.setHeader("WWW-Authenticate", auth.challenge());
        challenge.setHeadOnly(m_request.method == "HEAD");
        answer(challenge);
        return;
    }

    const std::optional<TestHttpResponse> script = m_state->takeResponse(m_request.path);
    // A silent script logs the request and never answers; in Stalled, later bytes are buffered but
    // not parsed.
    if (script && script->kind() == TestHttpResponse::Kind::Silent) {
        m_state->logRequest(m_request);
        m_phase = Phase::Stalled;
        return;
    }
    TestHttpAnswer reply;
    if (script && script->kind() == TestHttpResponse::Kind::Fixed) {
        reply = TestHttpAnswer::fixed(script->status(), script->body());
        reply.setHeadOnly(m_request.method == "HEAD");
    } else if (const std::optional<TestHttpResource> resource = m_state->resource(m_request.path)) {
        reply = resource->answer(m_request);
    } else {
        reply = TestHttpAnswer::fixed(404, "Not found");
        reply.setHeadOnly(m_request.method == "HEAD");
    }
    // A script of another kind still edits the resource's answer or the 404 answer.
    if (script)
        reply.applyScript(*script);
    answer(reply);
}

void TestHttpConnection::handleProxyRequest()
{
    const TestHttpBasicAuth auth = m_state->proxyAuth();
    if (auth.isRequired() && !auth.accepts(m_request.header("Proxy-Authorization"))) {
        TestHttpAnswer challenge = TestHttpAnswer::fixed(407, "Proxy authentication required");
        challenge.setHeader("Proxy-Authenticate", auth.challenge());
        // Passing false makes every proxy error close the connection.
        answer(challenge, false);
        return;
    }

    const bool tunnel = m_request.method == "CONNECT";
    QUrl url = tunnel ? QUrl(QStringLiteral("http://") + QString::fromLatin1(m_request.target))
                      : QUrl::fromEncoded(m_request.target);
    int port = url.port(tunnel ? -1 : 80);
    const QByteArray route = m_state->proxyRoute(url.host().toLatin1() + ':' + QByteArray::number(port));
    if (!route.isEmpty()) {
        const QUrl routed(QStringLiteral("http://") + QString::fromLatin1(route));
        url.setHost(routed.host());
        url.setPort(routed.port());
        port = routed.port();
    }
    if (!url.isValid() || url.host().isEmpty() || port <= 0
        || (!tunnel && url.scheme() != QLatin1String("http"))) {
        answer(TestHttpAnswer::fixed(400), false);
        return;
    }
    // Only loopback targets are reached, and only after routing.
    if (!isLoopbackHost(url.host())) {
        answer(TestHttpAnswer::fixed(403, "Only loopback targets"), false);
        return;
    }
    if (tunnel) {
        openUpstream(url.host(), quint16(port), TestHttpProxyLinks::Kind::Tunnel, QByteArray());
        return;
    }

    // The origin gets the path form of the target and closes after its answer.
    const int authorityStart = m_request.target.indexOf("://") + 3;
    const int pathStart = m_request.target.indexOf('/', authorityStart);
    QByteArray forwarded = m_request.method + ' '
        + (pathStart < 0 ? QByteArray("/") : m_request.target.mid(pathStart)) + " HTTP/1.1\r\n";
    for (const auto &header : qAsConst(m_request.headers)) {
        if (!isHopByHop(header.first))
            forwarded += header.first + ": " + header.second + "\r\n";
    }
    // A chunked body has already been joined, so it is resent with an explicit Content-Length of
    // its size.
    if (!m_request.body.isEmpty() || m_request.hasHeader("Content-Length") || m_chunked)
        forwarded += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
    // Connection: close makes the origin end the upstream socket; its disconnected handler then
    // closes the client side.
    forwarded += "Connection: close\r\n\r\n" + m_request.body;
    openUpstream(url.host(), quint16(port), TestHttpProxyLinks::Kind::Forward, forwarded);
}

bool TestHttpConnection::wantsKeepAlive() const
{
    // HTTP/1.0 clients, a Connection: close request and a server without keep-alive all lead to a
    // close.
    return m_state->keepAlive() && m_request.version == "HTTP/1.1"
        && !m_request.header("Connection").toLower().contains("close");
}

void TestHttpConnection::answer(TestHttpAnswer reply, bool keepAlive)
{
    // A false keepAlive from the caller forces a close whatever the request asked.
    reply.finish(keepAlive && wantsKeepAlive());
    m_request.responseStatus = reply.status();
    // The request is logged with its final status before any bytes go out.
    m_state->logRequest(m_request);

    m_answer = reply;
    m_bodySent = 0;
    m_phase = Phase::Answering;
    if (!m_answer.filePath().isEmpty() && m_answer.bytesToSend() > 0) {
        m_file.setFileName(m_answer.filePath());
        // When the file cannot be opened or positioned, the socket is aborted, because the head
        // would promise bytes that cannot be sent.
        if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(m_answer.fileOffset())) {
            m_socket->abort();
            return;
        }
    }
    m_socket->write(m_answer.head());
    // The rate clock starts when the head is written, so pacing counts body bytes from then.
    if (m_answer.bytesPerSecond() > 0) {
        m_rateClock.start();
        m_rateTimer.start();
    }
    sendBody();
}

void TestHttpConnection::sendBody()
{
    if (m_phase != Phase::Answering || m_sending)
        return;
    m_sending = true;
    const qint64 total = m_answer.bytesToSend();
    // Writing stops while 256 KiB or more is queued, and bytesWritten resumes it; e.g. a 1 MiB
    // body goes out 64 KiB at a time until the queue fills.
    while (m_bodySent < total && m_socket->bytesToWrite() < WriteAhead) {
        qint64 block = qMin(BlockSize, total - m_bodySent);
        if (m_answer.bytesPerSecond() > 0) {
            // E.g. at 10000 bytes per second, 500 ms allow 5000 bytes in total; with 3000 already
            // sent, the next block is at most 2000.
            const qint64 allowed = m_answer.bytesPerSecond() * m_rateClock.elapsed() / 1000 - m_bodySent;
            if (allowed <= 0)
                break;
            block = qMin(block, allowed);
        }
        const QByteArray data = m_file.isOpen() ? m_file.read(block)
                                                : m_answer.body().mid(int(m_bodySent), int(block));
        if (data.isEmpty()) {
            // The file shrank under the answer: nothing sensible is left to send.
            m_sending = false;
            m_socket->abort();
            return;
        }
        m_socket->write(data);
        m_bodySent += data.size();
    }
    m_sending = false;
    // An empty body, as for HEAD or 204, reaches this at once and ends right after the head.
    if (m_bodySent >= total)
        endAnswer();
}

void TestHttpConnection::endAnswer()
{
    m_rateTimer.stop();
    m_file.close();
    switch (m_answer.ending()) {
    case TestHttpAnswer::Ending::Stall:
        m_phase = Phase::Stalled;
        break;
    case TestHttpAnswer::Ending::Close:
        m_phase = Phase::Closing;
        // Closing waits for disconnected, which leads to checkClosed().
        m_socket->disconnectFromHost();
        break;
    case TestHttpAnswer::Ending::Complete:
        m_phase = Phase::Reading;
        // Resetting drops the finished answer, and processInput() then handles any request already
        // buffered.
        m_answer = TestHttpAnswer();
        processInput();
        break;
    }
}

void TestHttpConnection::rejectAndClose(int status)
{
    // Buffered input is dropped so nothing after the bad request is parsed.
    m_headDone = false;
    m_input.clear();
    answer(TestHttpAnswer::fixed(status), false);
}

void TestHttpConnection::openUpstream(const QString &host, quint16 port, TestHttpProxyLinks::Kind kind,
                                      const QByteArray &firstBytes)
{
    m_phase = Phase::Relaying;
    m_linkKind = kind;
    m_upstreamPending = firstBytes;
    // Bytes already received after a CONNECT head belong to the tunnel and go upstream first.
    if (kind == TestHttpProxyLinks::Kind::Tunnel)
        m_upstreamPending += m_input;
    m_input.clear();

    m_upstream = new QTcpSocket(this);
    // The link is registered before any byte is written upstream, so the receiving connection
    // finds it when it parses the head.
    connect(m_upstream, &QAbstractSocket::connected, this, [this] {
        m_linkAddress = m_upstream->localAddress();
        m_linkPort = m_upstream->localPort();
        TestHttpProxyLinks::add(m_linkAddress, m_linkPort, m_linkKind);
        if (m_linkKind == TestHttpProxyLinks::Kind::Tunnel) {
            // A tunnel's 200 is sent and logged only once the upstream is connected.
            m_request.responseStatus = 200;
            m_socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
        }
        m_state->logRequest(m_request);
        m_upstream->write(m_upstreamPending);
        m_upstreamPending.clear();
    });
    connect(m_upstream, &QIODevice::readyRead, this, &TestHttpConnection::relayFromUpstream);
    connect(m_upstream, &QAbstractSocket::disconnected, this, [this] {
        // Upstream data still unread is relayed before the client side is closed.
        relayFromUpstream();
        closeUpstream();
        if (m_phase == Phase::Relaying) {
            m_phase = Phase::Closing;
            m_socket->disconnectFromHost();
        }
    });
    connect(m_upstream, &QAbstractSocket::errorOccurred, this, [this] {
        // Failures after the connection was made end through disconnected().
        if (m_linkPort != 0 || m_phase != Phase::Relaying)
            return;
        m_upstream->deleteLater();
        m_upstream = nullptr;
        answer(TestHttpAnswer::fixed(502, "Cannot reach the target"), false);
    });
    m_upstream->connectToHost(hostAddress(host), port);
}

void TestHttpConnection::relayFromUpstream()
{
    // Upstream bytes are relayed only while Relaying.
    if (m_upstream && m_phase == Phase::Relaying)
        m_socket->write(m_upstream->readAll());
}

void TestHttpConnection::closeUpstream()
{
    if (m_linkPort != 0) {
        TestHttpProxyLinks::remove(m_linkAddress, m_linkPort);
        m_linkPort = 0;
    }
    if (m_upstream) {
        m_upstream->disconnectFromHost();
        m_upstream->deleteLater();
        m_upstream = nullptr;
    }
}

void TestHttpConnection::checkClosed()
{
    // The connection acts only once the socket is fully unconnected; the Done check stops it from
    // finishing twice.
    if (m_socket->state() != QAbstractSocket::UnconnectedState || m_phase == Phase::Done)
        return;
    if (m_phase == Phase::Relaying && m_upstream) {
        if (m_linkKind == TestHttpProxyLinks::Kind::Tunnel && m_linkPort != 0)
            m_upstream->write(m_upstreamPending + m_socket->readAll());
        m_upstream->disconnectFromHost();
    }
    finish();
}

void TestHttpConnection::finish()
{
    m_phase = Phase::Done;
    m_rateTimer.stop();
    // The owner receives the signal and deletes the connection later.
    emit closed(this);
}
