#pragma once

#include "CancellationToken.h"
#include "PreparedRequest.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

#include <QCoroTask>

class QNetworkAccessManager;

// The application's HTTP client: POSTs prepared requests (and GETs plain addresses) and hands back status
// and body.
//
// One QNetworkAccessManager opens at most six HTTP/1.1 connections per host and queues the rest, which
// would serialise a run whose models share a host (a local server, a gateway). The client therefore keeps
// a small pool of managers and sends each request through a manager that has a free connection to its
// origin, adding a manager when all are busy.
class HttpClient {
public:
    struct Limits {
        // A request that makes no progress for this long fails.
        std::chrono::milliseconds requestTimeout{60'000};
        // Idle limit for requests that set no transfer time-out of their own.
        std::chrono::milliseconds sessionRequestTimeout{300'000};
        // Total time a request may take, however steadily data arrives.
        std::chrono::milliseconds resourceTimeout{600'000};
        // A larger reply is abandoned instead of filling memory.
        qint64 maxBodyBytes = 64ll * 1024 * 1024;
        int maxManagers = 32;
    };

    struct Response {
        int statusCode = 0;
        QByteArray body;
    };

    explicit HttpClient(Limits limits);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Throws TransportError, CancellationError, or LLMError::invalidResponse when the reply is not HTTP.
    // `secret` is removed from every error text. The caller keeps the client alive until the task ends.
    QCoro::Task<Response> post(PreparedRequest request, CancellationToken cancel, QString secret);
    // A GET without body or extra headers, under the same limits and with the same errors as post().
    QCoro::Task<Response> get(QUrl url, CancellationToken cancel);

    // How many managers the pool holds; grows only under load.
    int managerCount() const { return int(m_managers.size()); }

    // Qt's fixed number of HTTP/1.1 connections per origin and manager.
    static constexpr int connectionsPerOrigin = 6;

private:
    QCoro::Task<Response> send(bool isGet, PreparedRequest request, CancellationToken cancel, QString secret);

    struct Pooled {
        std::unique_ptr<QNetworkAccessManager> manager;
        QHash<QString, int> inFlight; // by origin
    };

    int acquire(const QString& origin);
    void release(int index, const QString& origin);

    Limits m_limits;
    std::vector<Pooled> m_managers;
};

// `text` with every occurrence of `secret` replaced, for error texts that may echo request data.
QString redacted(QString text, const QString& secret);
