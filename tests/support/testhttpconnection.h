// One client connection of TestHttpServer, on the server's thread: reads requests,
// answers them (scripted faults included), or relays them as a proxy.
#pragma once

#include "tests/support/testhttpanswer.h"
#include "tests/support/testhttpproxylinks.h"
#include "tests/support/testhttprequest.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <memory>

class QTcpSocket;
class TestHttpServerState;

class TestHttpConnection : public QObject
{
    Q_OBJECT
public:
    // Takes the socket over (it becomes a child of the connection).
    TestHttpConnection(QTcpSocket *socket, bool secure, std::shared_ptr<TestHttpServerState> state,
                       QObject *parent = nullptr);
    ~TestHttpConnection() override;

Q_SIGNALS:
    // The connection is over; the owner deletes it later.
    void closed(TestHttpConnection *connection);

private:
    enum class Phase { Reading, Answering, Stalled, Closing, Relaying, Done };
    enum class Parse { Incomplete, Complete, Invalid };

    void readInput();
    void processInput();
    Parse parseRequest();
    Parse parseHead(int headEnd);
    Parse takeChunkedBody();
    void handleRequest();
    void handleProxyRequest();
    bool wantsKeepAlive() const;

    void answer(TestHttpAnswer reply, bool keepAlive = true);
    void sendBody();
    void endAnswer();
    void rejectAndClose(int status);

    void openUpstream(const QString &host, quint16 port, TestHttpProxyLinks::Kind kind,
                      const QByteArray &firstBytes);
    void relayFromUpstream();
    void closeUpstream();
    void checkClosed();
    void finish();

    QTcpSocket *m_socket;
    const bool m_secure;
    std::shared_ptr<TestHttpServerState> m_state;
    const int m_id;
    Phase m_phase = Phase::Reading;
    bool m_processing = false;   // guards processInput() against re-entry
    bool m_sending = false;      // guards sendBody() against re-entry
    QByteArray m_input;

    // The request being read.
    bool m_headDone = false;
    TestHttpRequest m_request;
    qint64 m_contentLength = 0;
    bool m_chunked = false;
    bool m_continueSent = false;

    // The answer being sent.
    TestHttpAnswer m_answer;
    QFile m_file;
    qint64 m_bodySent = 0;
    QElapsedTimer m_rateClock;
    QTimer m_rateTimer;

    // Proxy relay.
    QTcpSocket *m_upstream = nullptr;
    QHostAddress m_linkAddress;
    quint16 m_linkPort = 0;
    TestHttpProxyLinks::Kind m_linkKind = TestHttpProxyLinks::Kind::None;
    QByteArray m_upstreamPending;
};
