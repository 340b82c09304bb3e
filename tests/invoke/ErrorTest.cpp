// Failures of one attempt and their texts: HTTP statuses, transport faults, time-outs, the local
// inference placeholder. The API key must not leak into any of them, nor into any log line.
#include "InvokeFixture.h"

#include "invoke/LLMError.h"
#include "invoke/MLXInferenceService.h"
#include "invoke/TransportError.h"

namespace {
// Every message logged while one row runs. It is filled by captureMessage, emptied in init and
// searched for the key in cleanup.
QStringList capturedMessages;
// Handler that was active before init. cleanup restores it, and captureMessage also calls it so
// messages still reach the normal output.
QtMessageHandler previousHandler = nullptr;

// Records the text before forwarding it, so a message is checked even if the earlier handler
// discards it.
void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    capturedMessages.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

QString repeated(const QString& piece, int times) {
    return piece.repeated(times);
}

// One value per row of transport_data; transport switches on it to set up the server and the
// options.
enum class Fault { drop, truncate, redirectLoop, refused, stall, tooSlow, tooLarge };
} // namespace

// Needed so QTest::addColumn<Fault> and QFETCH can store the enum in a data row.
Q_DECLARE_METATYPE(Fault)

class ErrorTest : public QObject {
    Q_OBJECT

    LoopbackServer* m_server = nullptr;

private slots:
    void init() {
        m_server = new LoopbackServer(this);
        capturedMessages.clear();
        // Installed for each row after the list is emptied, so a row is checked only against its
        // own messages.
        previousHandler = qInstallMessageHandler(captureMessage);
    }

    void cleanup() {
        // Restores the earlier handler before the checks below; a failing QVERIFY2 in cleanup
        // fails the row that just ran.
        qInstallMessageHandler(previousHandler);
        // init gives every row a fresh server, so no queued responses or recorded requests carry
        // over to the next row.
        delete m_server;
        for (const QString& message : std::as_const(capturedMessages))
            QVERIFY2(!message.contains(secretKey), qPrintable("key in a log line: " + message));
    }

    // Each row gives the status and body the server sends and the exact error text expected. The
    // cut keeps 200 user-perceived characters and then adds "...".
    void httpStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("description");

        const QString a200 = repeated("a", 200);
        // 250 characters are cut to the first 200 plus "...".
        QTest::newRow("body over 200 characters is cut")
            << 500 << repeated("a", 250).toUtf8() << "HTTP 500: " + a200 + "...";
        // Exactly 200 characters stay whole, so the limit includes its bound.
        QTest::newRow("body of exactly 200 characters is whole")
            << 400 << a200.toUtf8() << "HTTP 400: " + a200;
        // "e" with a combining accent is one character of two code units.
        const QString accented = QStringLiteral("e\u0301");
        // 201 accented letters are 402 code units. The text keeps 200 letters, which is 400 code
        // units; counting code units instead would cut after 100 letters.
        QTest::newRow("cut counts user-perceived characters")
            << 502 << repeated(accented, 201).toUtf8() << "HTTP 502: " + repeated(accented, 200) + "...";
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
        // Each flag is two code points forming one user-perceived character. So 200 flags stay
        // within the limit, although they take 800 UTF-16 code units.
        QTest::newRow("200 flags are not cut")
            << 500 << repeated(flag, 200).toUtf8() << "HTTP 500: " + repeated(flag, 200);
        // The explicit length of 6 keeps the embedded NUL and "bad" in the body. Bytes that are
        // not valid UTF-8 are reported as "No body", not as mangled text.
        QTest::newRow("body that is not UTF-8") << 404
                                                << QByteArray("\xff\xfe\x00"
                                                              "bad",
                                                              6)
                                                << "HTTP 404: No body";
        // A body ending inside a multi-byte sequence counts as invalid UTF-8 too.
        QTest::newRow("UTF-8 cut inside a character")
            << 500 << QByteArray("ok \xe2\x82") << "HTTP 500: No body";
        // An empty body leaves nothing after "HTTP 401: ", unlike the "No body" of undecodable
        // bytes.
        QTest::newRow("empty body") << 401 << QByteArray() << "HTTP 401: ";
        // 20 MB of 'x' starting with "<html". The expected text is the first 200 raw characters: 5
        // of the tag and 195 'x'. A body this large still ends as an HTTP error with the options
        // from fastOptions.
        QByteArray huge(20 * 1024 * 1024, 'x');
        huge.replace(0, 5, "<html");
        QTest::newRow("20 MB body") << 500 << huge << "HTTP 500: <html" + repeated("x", 195) + "...";
        // The key echoed in the body appears as "[redacted]" in the error text.
        QTest::newRow("body echoing the key")
            << 401 << ("{\"error\":\"Incorrect API key provided: " + secretKey.toUtf8() + "\"}")
            << "HTTP 401: {\"error\":\"Incorrect API key provided: [redacted]\"}";
        // The single request checked in httpStatus shows that this 500 gets no second attempt.
        QTest::newRow("not retried 500") << 500 << QByteArray("boom") << "HTTP 500: boom";
        // Qt files this status under proxy errors; it is still the server's answer.
        QTest::newRow("proxy authentication status") << 407 << QByteArray("proxy") << "HTTP 407: proxy";
        // Without a Location header, a 302 is reported as its status and body.
        QTest::newRow("redirect without location") << 302 << QByteArray("moved") << "HTTP 302: moved";
        // An error page reads as its text: no tags, scripts or styles, white space folded, entities read.
        QTest::newRow("HTML error page")
            << 500
            << QByteArray("<!DOCTYPE html>\n<html><head><title>Oops</title><style>body { color: red }</style>"
                          "</head>\n<body>\n  <h1>Internal&nbsp;Server Error</h1>\n<script>alert(1)</script>"
                          "<p>The server had a problem &amp; could not\n\n   answer.</p><!-- node 7 "
                          "--></body></html>")
            << "HTTP 500: Internal Server Error The server had a problem & could not answer.";
        // The CR LF, the line feed and the run of spaces each fold into one space, and the
        // trailing break is dropped.
        QTest::newRow("line breaks of a plain body are folded")
            << 502 << QByteArray("upstream\r\n  timed out\n") << "HTTP 502: upstream timed out";
    }

    void httpStatus() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, description);
        // The lambda captures the fetched values by reference; it runs only inside invokeOnce
        // below, while they are alive. Every row is served as text/html.
        m_server->setHandler([&](const RecordedRequest&) {
            ScriptedResponse response;
            response.status = status;
            response.body = body;
            response.headers = {{"Content-Type", "text/html"}};
            return response;
        });
        LLMService service(nullptr, fastOptions());
        const auto outcome = invokeOnce(service, makeConfig("openai", "gpt-4o", m_server->baseUrl()));
        QVERIFY(outcome.finished);
        QVERIFY2(outcome.threw<LLMError>(), qPrintable(outcome.errorText()));
        QCOMPARE(outcome.errorText(), description);
        // Exactly one request: none of these statuses is retried or followed.
        QCOMPARE(m_server->requests().size(), 1);
        try {
            // Rethrown to reach the concrete LLMError and check its kind, status and description.
            // The QVERIFY2 above already fails the row for any other exception type.
            std::rethrow_exception(outcome.error);
        } catch (const LLMError& error) {
            QCOMPARE(error.kind(), LLMError::Kind::httpError);
            QCOMPARE(error.statusCode(), status);
            QCOMPARE(error.errorDescription(), description);
        }
    }

    // An empty description accepts any non-empty text without the key, for faults whose exact
    // wording is not pinned.
    void transport_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("description"); // empty: any text that is not the key
        QTest::newRow("dropped connection") << Fault::drop << QString();
        QTest::newRow("truncated body") << Fault::truncate << QString();
        QTest::newRow("redirect loop") << Fault::redirectLoop << QString();
        QTest::newRow("nobody listening") << Fault::refused << QString();
        QTest::newRow("no progress") << Fault::stall << "The request timed out.";
        QTest::newRow("request takes too long") << Fault::tooSlow << "The request timed out.";
        QTest::newRow("reply over the size limit") << Fault::tooLarge << "The response is too large.";
    }

    void transport() {
        QFETCH(Fault, fault);
        QFETCH(QString, description);
        LLMService::Options options = fastOptions();
        // Only the refused case changes it, pointing the service at a port with no server.
        QString baseUrl = m_server->baseUrl();
        switch (fault) {
        case Fault::drop:
            m_server->setHandler([](const RecordedRequest&) {
                return ScriptedResponse::withDelivery(ScriptedResponse::Delivery::drop);
            });
            break;
        case Fault::truncate:
            m_server->enqueue(ScriptedResponse::withDelivery(ScriptedResponse::Delivery::truncate));
            break;
        case Fault::redirectLoop:
            // Each 307 points back to the same path on the same server, so following never ends.
            // The outcome must be a TransportError, not an HTTP status.
            m_server->setHandler([&](const RecordedRequest& request) {
                ScriptedResponse response;
                response.status = 307;
                response.headers = {{"Location", m_server->baseUrl().toUtf8() + request.path}};
                return response;
            });
            break;
        // The braces scope `closed` to this case, so it is destroyed at the break, before the
        // request is made.
        case Fault::refused: {
            LoopbackServer closed;
            baseUrl = closed.baseUrl(); // the port is free again once `closed` is gone
            break;
        }
        case Fault::stall:
            // Both timeout rows set a 300 ms limit against a reply that never comes, and both
            // expect the same text. They differ only in which option is set.
            options.requestTimeout = std::chrono::milliseconds(300);
            m_server->enqueue(ScriptedResponse::withDelivery(ScriptedResponse::Delivery::hang));
            break;
        case Fault::tooSlow:
            options.resourceTimeout = std::chrono::milliseconds(300);
            m_server->enqueue(ScriptedResponse::withDelivery(ScriptedResponse::Delivery::hang));
            break;
        case Fault::tooLarge:
            // The 2 MB of spaces plus "{}" would parse as JSON, so the only fault is passing the 1
            // MB limit.
            options.maxResponseBytes = 1024 * 1024;
            m_server->enqueue(ScriptedResponse::json(200, QByteArray(2 * 1024 * 1024, ' ') + "{}"));
            break;
        }
        // Built after the switch so the changed options take effect.
        LLMService service(nullptr, options);
        const auto outcome = invokeOnce(service, makeConfig("openai", "gpt-4o", baseUrl));
        QVERIFY(outcome.finished);
        QVERIFY2(outcome.threw<TransportError>(), qPrintable(outcome.errorText()));
        // Whatever the fault, the text is never empty and never carries the key.
        QVERIFY(!outcome.errorText().isEmpty());
        QVERIFY(!outcome.errorText().contains(secretKey));
        if (!description.isEmpty())
            QCOMPARE(outcome.errorText(), description);
    }

    // A redirect could carry the key header to another host: it is answered as the status it is, body and
    // all.
    void redirectToAnotherOriginIsNotFollowed_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("otherScheme"); // same host and port, but https
        QTest::newRow("307") << 307 << false;
        QTest::newRow("308") << 308 << false;
        QTest::newRow("302") << 302 << false;
        QTest::newRow("301 to https") << 301 << true;
    }

    void redirectToAnotherOriginIsNotFollowed() {
        QFETCH(int, status);
        QFETCH(bool, otherScheme);
        LoopbackServer elsewhere;
        ScriptedResponse response;
        response.status = status;
        // In the 301 row, the target differs only in scheme, which still counts as another origin.
        // The other rows use a second loopback server on its own port.
        const QString target =
            otherScheme ? m_server->baseUrl().replace("http:", "https:") : elsewhere.baseUrl();
        response.headers = {{"Location", target.toUtf8() + "/v1/chat/completions"}};
        response.body = "moved";
        m_server->enqueue(response);
        LLMService service(nullptr, fastOptions());
        const auto outcome = invokeOnce(service, makeConfig("openai", "gpt-4o", m_server->baseUrl()));
        QVERIFY(outcome.threw<LLMError>());
        QCOMPARE(outcome.errorText(), QStringLiteral("HTTP %1: moved").arg(status));
        // `elsewhere` got nothing and the first server exactly one request, so the Location was
        // not followed.
        QVERIFY(elsewhere.requests().isEmpty());
        QCOMPARE(m_server->requests().size(), 1);
    }

    // A redirect on the same host is followed: 307 and 308 repeat the request, key included.
    void sameOriginRedirectIsFollowed_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method"); // of the second request
        QTest::newRow("307 repeats the POST") << 307 << QByteArray("POST");
        QTest::newRow("308 repeats the POST") << 308 << QByteArray("POST");
        QTest::newRow("303 turns into a GET") << 303 << QByteArray("GET");
    }

    void sameOriginRedirectIsFollowed() {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        ScriptedResponse redirect;
        redirect.status = status;
        // A relative Location resolves against the request URL, so "/v1/chat/completions" becomes
        // "/v2/chat/completions" on the same server.
        redirect.headers = {{"Location", "/v2/chat/completions"}};
        m_server->enqueue(redirect);
        m_server->enqueue(ScriptedResponse::json(200, R"({"choices":[{"message":{"content":"moved on"}}]})"));
        LLMService service(nullptr, fastOptions());
        // The base URL ends in "/v1" so the first request's path differs from the redirect target.
        const auto outcome = invokeOnce(service, makeConfig("openai", "gpt-4o", m_server->baseUrl() + "/v1"));
        VERIFY_SUCCEEDED(outcome);
        QCOMPARE(outcome.value->text, QStringLiteral("moved on"));
        const auto& requests = m_server->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].path, QByteArray("/v2/chat/completions"));
        QCOMPARE(requests[1].method, method);
        // The key header is sent again because the target shares the origin.
        QCOMPARE(requests[1].header("Authorization"), "Bearer " + secretKey.toUtf8());
        // 307 and 308 resend the same body; the GET after a 303 has none.
        QCOMPARE(requests[1].body, method == "POST" ? requests[0].body : QByteArray());
    }

    void keyWithLineBreakIsNotSent_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("key");
        QTest::newRow("bearer header, injected header") << "openai"
                                                        << "sk-1\r\nX-Injected: yes";
        QTest::newRow("key header, trailing line feed") << "anthropic"
                                                        << "sk-1\n";
        // The length 6 keeps the NUL and the 'x'; without it, fromUtf8 would stop at the NUL and
        // leave just "sk-1".
        QTest::newRow("bearer header, NUL") << "groq" << QString::fromUtf8("sk-1\0x", 6);
    }

    void keyWithLineBreakIsNotSent() {
        QFETCH(QString, provider);
        QFETCH(QString, key);
        LLMService service(nullptr, fastOptions());
        // The row's key replaces secretKey for this config.
        const auto outcome = invokeOnce(service, makeConfig(provider, "model", m_server->baseUrl(), key));
        QVERIFY(outcome.threw<TransportError>());
        // The same text covers a CR LF, a lone line feed and a NUL.
        QCOMPARE(outcome.errorText(), QStringLiteral("The request was not sent: a header contains a line "
                                                     "break (check the API key for stray characters)."));
        // The key is rejected before any connection is made, so the server records nothing.
        QVERIFY(m_server->requests().isEmpty());
    }

    // An "mlx" config goes to the MLXInferenceService handed to LLMService. It fails there with
    // its own error type, and no HTTP request is made.
    void mlxConfigurationFailsWithoutRequest() {
        MLXInferenceService mlx;
        LLMService service(&mlx, fastOptions());
        const auto outcome =
            invokeOnce(service, makeConfig("mlx", "mlx-community/Qwen", m_server->baseUrl()));
        QVERIFY(outcome.finished);
        QVERIFY(outcome.threw<MLXInferenceError>());
        QCOMPARE(outcome.errorText(),
                 QStringLiteral("MLX local inference is not available. Add mlx-c dependencies to enable."));
        QVERIFY(m_server->requests().isEmpty());
        // The failure leaves the service idle with no memory reported.
        QCOMPARE(mlx.state(), MLXInferenceService::State::idle());
        QCOMPARE(mlx.memoryUsageMB(), 0);
    }

    void errorDescriptions_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        // The int column picks the factory in errorDescriptions: 0 is invalidURL, 1 is
        // invalidResponse and anything else is noConfig.
        QTest::newRow("invalidURL") << 0 << "Invalid URL: x";
        QTest::newRow("invalidResponse") << 1 << "Invalid response: Not an HTTP response";
        QTest::newRow("noConfig") << 2 << "No configuration";
    }

    void errorDescriptions() {
        QFETCH(int, kind);
        QFETCH(QString, description);
        const LLMError error = kind == 0   ? LLMError::invalidURL("x")
                               : kind == 1 ? LLMError::invalidResponse("Not an HTTP response")
                                           : LLMError::noConfig("No configuration");
        // errorDescription and what() give the same text, the latter as UTF-8 bytes.
        QCOMPARE(error.errorDescription(), description);
        QCOMPARE(QString::fromUtf8(error.what()), description);
    }
};

// Runs the test slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(ErrorTest)

#include "ErrorTest.moc"
