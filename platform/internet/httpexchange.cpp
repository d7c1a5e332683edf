/*
 * Runs one HTTP request through libcurl's multi interface, pumped by the calling thread: start
 * configures the easy handle and drives the transfer until the final header block is in, then read
 * drives it again until some body is buffered and hands it out. The header and body callbacks fill
 * the Private state that both steps read, and curl results and certificate verify codes are mapped
 * to WinInet error numbers. cancel sets an atomic flag and wakes the poll, after which drive,
 * onBody and the public calls stop.
 */
#include "platform/internet/httpexchange.h"

#include "platform/loader/lazylibraries.h"
#include "platform/testcertificateauthority.h"
#include "platform/wininet.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <QtGlobal>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>

namespace Platform {

namespace {

constexpr DWORD Infinite = 0xFFFFFFFFu;
// Bounds each wait in drive, so done() and the cancel flag are checked again at least every 200 ms
// with no socket activity.
constexpr long PollMilliseconds = 200;

void initialiseCurl()
{
    // curl_global_init is not thread-safe, so it runs once per process, before the first handle is
    // made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter
{
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};

struct MultiDeleter
{
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};

struct ListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// Splits a failed peer verification by the verify result curl recorded: a name mismatch, a date
// out of range, an unknown or untrusted issuer, and a general invalid certificate for the rest.
DWORD certificateError(CURL *easy)
{
    long verifyResult = X509_V_OK;
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    switch (verifyResult) {
    case X509_V_OK: // the chain was good: the name did not match
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return ERROR_INTERNET_INVALID_CA;
    default:
        return ERROR_INTERNET_SEC_INVALID_CERT;
    }
}

// Any code not listed becomes ERROR_INTERNET_INTERNAL_ERROR.
DWORD errorFor(CURLcode code, CURL *easy)
{
    switch (code) {
    case CURLE_OK:
        return ERROR_SUCCESS;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_PEER_FAILED_VERIFICATION:
        return certificateError(easy);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_OUT_OF_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// Used only for a proxy's refused CONNECT in start; any other status gets an empty text, so the
// status line built there ends with a space.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 403:
        return "Forbidden";
    case 407:
        return "Proxy Authentication Required";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return QByteArray();
    }
}

// Compares the name before the first colon, ignoring case and spaces; a line starting with a colon
// never matches.
bool hasHeader(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

struct HttpExchange::Private
{
    explicit Private(const HttpExchangeSettings &settings)
        : settings(settings)
    {
        initialiseCurl();
        multi.reset(curl_multi_init());
        easy.reset(curl_easy_init());
    }
    // Runs before any member is destroyed, so the easy handle leaves the multi handle while both
    // exist; the declaration order then frees easy before the header list it uses, and multi last.
    ~Private()
    {
        if (added)
            curl_multi_remove_handle(multi.get(), easy.get());
    }

    DWORD configure();
    // Runs the transfer until done() holds, the transfer ends or cancel() is called.
    void drive(const std::function<bool()> &done);
    DWORD failure() const;
    void onHeaderLine(const QByteArray &line);

    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);

    HttpExchangeSettings settings;
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<curl_slist, ListDeleter> headerList;
    std::unique_ptr<CURL, EasyDeleter> easy;
    // Set only after curl_multi_add_handle succeeded, so the destructor removes only a handle that
    // was added.
    bool added = false;
    std::atomic<bool> cancelled{false};

    // The header block being received; 1xx blocks are passed over.
    int blockStatus = 0;
    QByteArray blockStatusText;
    QByteArray blockRaw;
    QList<QPair<QByteArray, QByteArray>> blockHeaders;

    // Set when the first block with a status of 200 or more ends; status, statusText, raw and
    // headers keep that block from then on.
    bool headersComplete = false;
    int status = 0;
    QByteArray statusText;
    QByteArray raw;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray body; // received and not read yet
    bool finished = false;
    // The code curl gave when the transfer ended; CURLE_OK while it still runs.
    CURLcode result = CURLE_OK;
};

size_t HttpExchange::Private::onHeader(char *data, size_t size, size_t count, void *self)
{
    // The size is passed explicitly since header data carries no terminator; returning the full
    // count tells curl all of it was taken.
    static_cast<Private *>(self)->onHeaderLine(QByteArray(data, int(size * count)));
    return size * count;
}

size_t HttpExchange::Private::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *d = static_cast<Private *>(self);
    // Returning less than size * count makes curl abort with CURLE_WRITE_ERROR, which failure
    // reports as a cancel.
    if (d->cancelled.load(std::memory_order_acquire))
        return 0;
    d->body.append(data, int(size * count));
    return size * count;
}

void HttpExchange::Private::onHeaderLine(const QByteArray &line)
{
    if (headersComplete)
        return; // trailers of a chunked body
    const QByteArray text = line.trimmed();
    // Each status line starts a new block and replaces the one before: "HTTP/1.1 200 OK" has
    // spaces at 8 and 12, giving blockStatus 200 and text "OK", while "HTTP/2 200" has no second
    // space and gets an empty text.
    if (text.startsWith("HTTP/")) {
        const QList<QByteArray> parts = text.split(' ');
        blockStatus = parts.size() > 1 ? parts.at(1).toInt() : 0;
        const int reason = text.indexOf(' ', text.indexOf(' ') + 1);
        blockStatusText = reason > 0 ? text.mid(reason + 1) : QByteArray();
        blockRaw = text + "\r\n";
        blockHeaders.clear();
        return;
    }
    if (text.isEmpty()) {
        // A blank line ends a block; only a final status is kept, so a "100 Continue" block and a
        // status line parsed as 0 are dropped.
        if (blockStatus >= 200) {
            headersComplete = true;
            status = blockStatus;
            statusText = blockStatusText;
            raw = blockRaw + "\r\n";
            headers = blockHeaders;
        }
        return;
    }
    const int colon = text.indexOf(':');
    // A line without a colon goes into the raw text only.
    if (colon > 0)
        blockHeaders.append(qMakePair(text.left(colon).trimmed(), text.mid(colon + 1).trimmed()));
    blockRaw += text + "\r\n";
}

DWORD HttpExchange::Private::configure()
{
    // The client library is loaded by the first request; a missing one was logged there.
    if (!LazyLibraries::loadInternetClient())
        return ERROR_INTERNET_INTERNAL_ERROR;
    if (!multi || !easy)
        return ERROR_NOT_ENOUGH_MEMORY;
    CURL *e = easy.get();

    curl_easy_setopt(e, CURLOPT_URL, settings.url.constData());
    // Stops curl from using signals for resolver timeouts, which are unsafe in a multithreaded
    // program.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 3xx answer reaches the caller as it is.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                     settings.http10 ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));

    QList<QByteArray> lines = settings.headers;
    // A POST always sends a body, even an empty one; other methods send one only when it is not
    // empty, so PUT with "x" takes the body branch and then sets PUT as the custom request, while
    // DELETE without a body only sets the custom request.
    const bool withBody = settings.method == "POST" || !settings.body.isEmpty();
    if (settings.method == "GET" && !withBody) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (settings.method == "HEAD" && !withBody) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (withBody) {
            // The size is set before the copy so that a body with NUL bytes is sent whole; curl
            // keeps its own copy.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(settings.body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, settings.body.constData());
            // A body goes out with the caller's Content-Type only, and without waiting
            // for a "100 Continue".
            if (!hasHeader(lines, "Content-Type"))
                lines.append("Content-Type:");
            if (!hasHeader(lines, "Expect"))
                lines.append("Expect:");
        }
        if (settings.method != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, settings.method.constData());
    }
    for (const QByteArray &line : qAsConst(lines)) {
        curl_slist *extended = curl_slist_append(headerList.get(), line.constData());
        if (!extended)
            return ERROR_NOT_ENOUGH_MEMORY;
        // curl_slist_append returns the same head after the first line, so ownership is released
        // before reset; otherwise reset would free the list just extended. On failure the old list
        // stays owned.
        headerList.release();
        headerList.reset(extended);
    }
    // With no lines the list is null and curl sends only its default headers.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());
    if (!settings.userAgent.isEmpty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, settings.userAgent.constData());

    // The proxy is always set explicitly, so that the process environment (http_proxy,
    // no_proxy) never takes part.
    curl_easy_setopt(e, CURLOPT_PROXY, settings.proxy.constData());
    // An empty no-proxy list lets a set proxy apply to every host, and an empty proxy string turns
    // proxying off.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    if (!settings.proxy.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        // Keeps the proxy's CONNECT answer out of the header callback, so only the server's blocks
        // are parsed.
        curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (!settings.proxyUser.isEmpty()) {
            curl_easy_setopt(e, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            // curl copies string options, so the temporary UTF-8 arrays may go at the end of each
            // statement.
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, settings.proxyUser.toUtf8().constData());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, settings.proxyPassword.toUtf8().constData());
        }
    }
    if (!settings.user.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, settings.user.toUtf8().constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, settings.password.toUtf8().constData());
    }

    if (settings.connectTimeout != Infinite)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(qMax<DWORD>(settings.connectTimeout, 1)));
    if (settings.receiveTimeout != Infinite) {
        // The receive timeout becomes a stall limit: less than 1 byte per second for the timeout
        // in whole seconds, rounded up, aborts; 1500 ms gives 2 s and 0 gives 1 s.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         long(qMax<DWORD>((settings.receiveTimeout + 999) / 1000, 1)));
    }

    // TLS peers are always verified.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate's name to match the host.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // A CA file named in this environment variable replaces curl's default trust store.
    const QByteArray caFile = qgetenv(Platform::TestCaFileVariable);
    if (!caFile.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, caFile.constData());

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Private::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Private::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);

    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK)
        return ERROR_INTERNET_INTERNAL_ERROR;
    added = true;
    return ERROR_SUCCESS;
}

void HttpExchange::Private::drive(const std::function<bool()> &done)
{
    while (!finished && !done()) {
        if (cancelled.load(std::memory_order_acquire))
            return;
        int running = 0;
        // A failing multi call ends the exchange, recorded as CURLE_FAILED_INIT, which maps to
        // ERROR_INTERNET_INTERNAL_ERROR.
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            finished = true;
            result = CURLE_FAILED_INIT;
            return;
        }
        int queued = 0;
        // With one easy handle, a DONE message means this transfer ended; its code is kept for
        // failure and read.
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                finished = true;
                result = message->data.result;
            }
        }
        // Checked again before polling, so a condition this pump met does not cost a wait.
        if (finished || done())
            return;
        // Returns early on socket activity or when cancel calls curl_multi_wakeup.
        curl_multi_poll(multi.get(), nullptr, 0, PollMilliseconds, nullptr);
    }
}

DWORD HttpExchange::Private::failure() const
{
    if (cancelled.load(std::memory_order_acquire))
        return ERROR_INTERNET_OPERATION_CANCELLED;
    // A callback stopped the transfer, as onBody does once cancelled, so these codes also count as
    // a cancel.
    if (result == CURLE_WRITE_ERROR || result == CURLE_ABORTED_BY_CALLBACK)
        return ERROR_INTERNET_OPERATION_CANCELLED;
    return errorFor(result, easy.get());
}

HttpExchange::HttpExchange(const HttpExchangeSettings &settings)
    : d(std::make_unique<Private>(settings))
{
}

HttpExchange::~HttpExchange() = default;

DWORD HttpExchange::start()
{
    const DWORD configured = d->configure();
    if (configured != ERROR_SUCCESS)
        return configured;
    // start returns as soon as the final headers are in; the body is left to read.
    d->drive([this] { return d->headersComplete; });
    if (d->cancelled.load(std::memory_order_acquire))
        return ERROR_INTERNET_OPERATION_CANCELLED;
    if (d->headersComplete)
        return ERROR_SUCCESS;

    // A proxy that refused the tunnel answered the CONNECT itself: its status is the answer.
    long connectCode = 0;
    curl_easy_getinfo(d->easy.get(), CURLINFO_HTTP_CONNECTCODE, &connectCode);
    // A 407 becomes status 407, text "Proxy Authentication Required" and raw "HTTP/1.1 407 Proxy
    // Authentication Required\r\n\r\n"; any buffered body is dropped and the curl error cleared.
    if (connectCode >= 300) {
        d->headersComplete = true;
        d->status = int(connectCode);
        d->statusText = reasonPhrase(d->status);
        d->raw = "HTTP/1.1 " + QByteArray::number(d->status) + ' ' + d->statusText + "\r\n\r\n";
        d->body.clear();
        d->result = CURLE_OK;
        return ERROR_SUCCESS;
    }
    return d->failure();
}

int HttpExchange::statusCode() const
{
    return d->status;
}

QByteArray HttpExchange::statusText() const
{
    return d->statusText;
}

QByteArray HttpExchange::rawHeaders() const
{
    return d->raw;
}

// found must not be null; only the final block is searched, and the first header of that name
// wins.
QByteArray HttpExchange::header(const QByteArray &name, bool *found) const
{
    for (const auto &header : d->headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            *found = true;
            return header.second;
        }
    }
    *found = false;
    return QByteArray();
}

DWORD HttpExchange::read(char *data, DWORD maxBytes, DWORD *bytesRead)
{
    *bytesRead = 0;
    if (maxBytes == 0)
        return ERROR_SUCCESS;
    // Data already buffered is handed out without pumping; otherwise this pumps until a byte
    // arrives or the transfer ends.
    d->drive([this] { return !d->body.isEmpty(); });
    if (d->cancelled.load(std::memory_order_acquire))
        return ERROR_INTERNET_OPERATION_CANCELLED;
    if (!d->body.isEmpty()) {
        // With 10 bytes buffered and maxBytes 4, this copies 4 and leaves 6 for the next call.
        const DWORD count = qMin<DWORD>(maxBytes, DWORD(d->body.size()));
        std::memcpy(data, d->body.constData(), count);
        d->body.remove(0, int(count));
        *bytesRead = count;
        return ERROR_SUCCESS;
    }
    // An empty buffer after a transfer that ended with CURLE_OK is the end of the body: success
    // with bytesRead 0.
    return d->result == CURLE_OK ? ERROR_SUCCESS : d->failure();
}

void HttpExchange::cancel()
{
    // Pairs with the acquire loads in drive, onBody and failure; the wakeup ends a curl_multi_poll
    // that is waiting.
    d->cancelled.store(true, std::memory_order_release);
    if (d->multi)
        curl_multi_wakeup(d->multi.get());
}

} // namespace Platform
