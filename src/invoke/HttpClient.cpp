#include "HttpClient.h"

#include "LLMError.h"
#include "TransportError.h"

#include <algorithm>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoroNetworkReply>

namespace {

QString originOf(const QUrl& url) {
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

// Errors Qt derives from the status line; for these the status and body are the answer. A redirect that is
// not followed (to another origin, or without a usable Location) is answered by its own status too.
bool isStatusError(QNetworkReply::NetworkError error, int status) {
    const int code = int(error);
    if (status >= 300 && status <= 399)
        return error == QNetworkReply::NoError || error == QNetworkReply::InsecureRedirectError ||
               error == QNetworkReply::ProtocolUnknownError;
    // Qt files a 407 under proxy errors; its status and body reach us like any other answer.
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
           error == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499) ||
           (error == QNetworkReply::ProxyAuthenticationRequiredError && status == 407);
}

QString transportText(QNetworkReply* reply, int status) {
    // A redirect loop sometimes ends in Qt's "Unknown error" instead of "Too many redirects".
    if (status >= 300 && status <= 399 && reply->error() != QNetworkReply::TooManyRedirectsError)
        return QStringLiteral("Following a redirect failed: ") + reply->errorString();
    return reply->errorString();
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

} // namespace

QString redacted(QString text, const QString& secret) {
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("[redacted]"));
    return text;
}

HttpClient::HttpClient(Limits limits) : m_limits(limits) {}

HttpClient::~HttpClient() = default;

int HttpClient::acquire(const QString& origin) {
    int best = -1;
    for (int i = 0; i < int(m_managers.size()); ++i) {
        const int load = m_managers[size_t(i)].inFlight.value(origin);
        if (load < connectionsPerOrigin) {
            best = i;
            break;
        }
        if (best < 0 || load < m_managers[size_t(best)].inFlight.value(origin))
            best = i;
    }
    const bool allBusy = best < 0 || m_managers[size_t(best)].inFlight.value(origin) >= connectionsPerOrigin;
    if (allBusy && int(m_managers.size()) < m_limits.maxManagers) {
        auto manager = std::make_unique<QNetworkAccessManager>();
        manager->setTransferTimeout(int(m_limits.sessionRequestTimeout.count()));
        // Only same-origin redirects: a key header must never follow a redirect to another host.
        manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        m_managers.push_back({std::move(manager), {}});
        best = int(m_managers.size()) - 1;
    }
    ++m_managers[size_t(best)].inFlight[origin];
    return best;
}

void HttpClient::release(int index, const QString& origin) {
    auto& inFlight = m_managers[size_t(index)].inFlight;
    if (--inFlight[origin] <= 0)
        inFlight.remove(origin);
}

QCoro::Task<HttpClient::Response> HttpClient::post(PreparedRequest prepared, CancellationToken cancel,
                                                   QString secret) {
    return send(false, std::move(prepared), std::move(cancel), std::move(secret));
}

QCoro::Task<HttpClient::Response> HttpClient::get(QUrl url, CancellationToken cancel) {
    return send(true, PreparedRequest{std::move(url), QNetworkRequest(), {}}, std::move(cancel), QString());
}

QCoro::Task<HttpClient::Response> HttpClient::send(bool isGet, PreparedRequest prepared,
                                                   CancellationToken cancel, QString secret) {
    cancel.throwIfCancelled();
    // A header value is a single line: a line break in it (an API key pasted with one, say) would
    // end the header early and let the rest be read as headers of its own.
    for (const QByteArray& name : prepared.request.rawHeaderList()) {
        const QByteArray value = prepared.request.rawHeader(name);
        if (std::any_of(value.cbegin(), value.cend(),
                        [](char c) { return c == '\r' || c == '\n' || c == '\0'; }))
            throw TransportError(TransportError::Kind::network,
                                 QStringLiteral("The request was not sent: a header contains a line break "
                                                "(check the API key for stray characters)."));
    }
    const QString origin = originOf(prepared.url);
    const int index = acquire(origin);
    QNetworkRequest request = prepared.request;
    request.setUrl(prepared.url);
    request.setTransferTimeout(int(m_limits.requestTimeout.count()));
    request.setMaximumRedirectsAllowed(10);

    QNetworkAccessManager& manager = *m_managers[size_t(index)].manager;
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(isGet ? manager.get(request)
                                                             : manager.post(request, prepared.body));
    QNetworkReply* raw = reply.get();

    bool resourceTimedOut = false;
    bool tooLarge = false;
    // Owned by the reply, not by this frame: the frame may end inside the timer's own signal.
    auto* resourceTimer = new QTimer(raw);
    resourceTimer->setSingleShot(true);
    QObject::connect(resourceTimer, &QTimer::timeout, raw, [&resourceTimedOut, raw] {
        resourceTimedOut = true;
        raw->abort();
    });
    resourceTimer->start(m_limits.resourceTimeout);
    const qint64 maxBodyBytes = m_limits.maxBodyBytes;
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [&tooLarge, raw, maxBodyBytes](qint64 received) {
                         if (received > maxBodyBytes && !tooLarge) {
                             tooLarge = true;
                             raw->abort();
                         }
                     });
    QObject::connect(cancel.signal(), &CancellationSignal::cancelled, raw, [raw] { raw->abort(); });

    co_await raw;
    resourceTimer->stop();
    release(index, origin);

    if (cancel.isCancelled())
        throw CancellationError();
    if (tooLarge)
        throw TransportError(TransportError::Kind::tooLarge, QStringLiteral("The response is too large."));
    const QNetworkReply::NetworkError error = raw->error();
    // Qt reports its own transfer time-out as a cancelled operation; nothing else here cancels.
    if (resourceTimedOut || error == QNetworkReply::TimeoutError ||
        error == QNetworkReply::OperationCanceledError)
        throw TransportError(TransportError::Kind::timedOut, QStringLiteral("The request timed out."));

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int statusCode = status.isValid() ? status.toInt() : 0;
    if (!isStatusError(error, statusCode))
        throw TransportError(TransportError::Kind::network, redacted(transportText(raw, statusCode), secret));
    if (!status.isValid())
        throw LLMError::invalidResponse(QStringLiteral("Not an HTTP response"));
    co_return Response{status.toInt(), raw->readAll()};
}
