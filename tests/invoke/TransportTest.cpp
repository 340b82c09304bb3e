// The connection under an invocation: a request that is never sent twice, replies that arrive cut,
// long-thinking models, cancellation in the middle of a reply, and all of it over TLS as well.
#include "InvokeFixture.h"

#include "invoke/LLMError.h"
#include "invoke/TransportError.h"

using namespace std::chrono_literals;
using Transport = LoopbackServer::Transport;
using Delivery = ScriptedResponse::Delivery;

Q_DECLARE_METATYPE(ScriptedResponse::Delivery)

namespace {

QByteArray okBodyFor(const QString& provider, const QString& modelId) {
    if (provider == QLatin1String("anthropic"))
        return R"({"content":[{"type":"text","text":"fine"}]})";
    if (modelId == QLatin1String("o3-pro"))
        return R"({"output":[{"type":"message","content":[{"type":"output_text","text":"fine"}]}]})";
    return R"({"choices":[{"message":{"content":"fine"}}]})";
}

const char* transportName(Transport transport) {
    return transport == Transport::tls ? "https" : "http";
}

// The loopback server's certificate is trusted by these options only, never system-wide.
LLMService::Options optionsFor(Transport transport) {
    LLMService::Options options = fastOptions();
    if (transport == Transport::tls)
        options.tlsConfiguration = LoopbackServer::clientTlsConfiguration();
    return options;
}

void addDialectRows(const char* what) {
    const QList<QPair<QString, QString>> dialects{
        {"openai", "gpt-4o"}, {"anthropic", "claude-sonnet-4"}, {"openai", "o3-pro"}};
    for (Transport transport : {Transport::plain, Transport::tls}) {
        for (const auto& [provider, modelId] : dialects) {
            QTest::addRow("%s %s/%s %s", what, qPrintable(provider), qPrintable(modelId),
                          transportName(transport))
                << transport << provider << modelId;
        }
    }
}

} // namespace

class TransportTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    // A provider that read the request and then dropped the connection may have done (and billed) the
    // work: the request must not go out again, and the call fails.
    void requestIsNotSentAgainWhenTheConnectionCloses_data() {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        addDialectRows("closed after reading");
    }

    void requestIsNotSentAgainWhenTheConnectionCloses() {
        QFETCH(Transport, transport);
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        LoopbackServer server(transport);
        ScriptedResponse drop = ScriptedResponse::withDelivery(Delivery::drop);
        drop.delayMs = 50;
        server.enqueue(drop);
        server.enqueue(ScriptedResponse::json(200, okBodyFor(provider, modelId)));
        LLMService service(nullptr, optionsFor(transport));
        const auto outcome = invokeOnce(service, makeConfig(provider, modelId, server.baseUrl()));
        QVERIFY2(outcome.threw<TransportError>(), qPrintable(outcome.errorText()));
        QCOMPARE(outcome.errorText(), QStringLiteral("The connection was closed before a reply arrived."));
        // A repeat would follow at once; give it the time to show.
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 1);
    }

    // Each cut is repeated: a race that takes the short body for the whole one shows up in a few percent of
    // trials only.
    void cutReplyIsAlwaysATransportError_data() {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<int>("status");
        QTest::addColumn<Delivery>("delivery");
        for (Transport transport : {Transport::plain, Transport::tls}) {
            for (int status : {200, 400, 429}) {
                QTest::addRow("%d short of its length, %s", status, transportName(transport))
                    << transport << status << Delivery::truncate;
                QTest::addRow("%d without its last chunk, %s", status, transportName(transport))
                    << transport << status << Delivery::truncateChunked;
            }
        }
    }

    void cutReplyIsAlwaysATransportError() {
        QFETCH(Transport, transport);
        QFETCH(int, status);
        QFETCH(Delivery, delivery);
        constexpr int trials = 50;
        LoopbackServer server(transport);
        ScriptedResponse reply = ScriptedResponse::json(
            status, status == 200
                        ? okBodyFor("openai", "gpt-4o")
                        : QByteArray(R"({"error":{"message":"Rate limit reached, try again later"}})"));
        reply.delivery = delivery;
        server.setHandler([reply](const RecordedRequest&) { return reply; });
        LLMService service(nullptr, optionsFor(transport));
        int takenAsWhole = 0;
        QString example;
        for (int trial = 0; trial < trials; ++trial) {
            const auto outcome = invokeOnce(service, makeConfig("openai", "gpt-4o", server.baseUrl()));
            QVERIFY(outcome.finished);
            QVERIFY(!outcome.errorText().contains(secretKey));
            if (!outcome.threw<TransportError>()) {
                ++takenAsWhole;
                example = outcome.value ? "answer " + outcome.value->text : outcome.errorText();
            }
        }
        QVERIFY2(takenAsWhole == 0, qPrintable(QStringLiteral("%1 of %2 cut replies taken as whole, e.g. %3")
                                                   .arg(takenAsWhole)
                                                   .arg(trials)
                                                   .arg(example)));
        // A cut 429 is no rate limit: nothing was retried.
        QCOMPARE(server.requests().size(), trials);
    }

    // Non-streamed answers of thinking models arrive only once the thinking is done, often after more than
    // the ordinary idle limit.
    void longThinkingOutlastsTheOrdinaryLimit_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<bool>("thinking");
        QTest::addColumn<int>("answerAfterMs");
        QTest::addColumn<bool>("answered");
        QTest::newRow("ordinary chat model times out") << "openai"
                                                       << "gpt-4o" << false << 600 << false;
        QTest::newRow("ordinary anthropic model times out") << "anthropic"
                                                            << "claude-sonnet-4" << false << 600 << false;
        QTest::newRow("reasoning model waits") << "openai"
                                               << "o4-mini" << false << 600 << true;
        QTest::newRow("anthropic with thinking waits") << "anthropic"
                                                       << "claude-sonnet-4" << true << 600 << true;
        QTest::newRow("responses dialect waits") << "openai"
                                                 << "o3-pro" << false << 600 << true;
        QTest::newRow("reasoning model past the session limit") << "openai"
                                                                << "o4-mini" << false << 3000 << false;
    }

    void longThinkingOutlastsTheOrdinaryLimit() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(bool, thinking);
        QFETCH(int, answerAfterMs);
        QFETCH(bool, answered);
        LoopbackServer server;
        ScriptedResponse reply = ScriptedResponse::json(200, okBodyFor(provider, modelId));
        reply.delayMs = answerAfterMs;
        server.enqueue(reply);
        LLMService::Options options = fastOptions();
        options.requestTimeout = 200ms;
        options.sessionRequestTimeout = 1500ms;
        LLMService service(nullptr, options);
        LLMConfig config = makeConfig(provider, modelId, server.baseUrl());
        config.thinkingEnabled = thinking;
        const auto outcome = invokeOnce(service, config);
        QVERIFY(outcome.finished);
        if (answered) {
            VERIFY_SUCCEEDED(outcome);
            QCOMPARE(outcome.value->text, QStringLiteral("fine"));
        } else {
            QVERIFY(outcome.threw<TransportError>());
            QCOMPARE(outcome.errorText(), QStringLiteral("The request timed out."));
        }
    }

    void cancelInTheMiddleOfAReply_data() {
        QTest::addColumn<Transport>("transport");
        QTest::newRow("http") << Transport::plain;
        QTest::newRow("https") << Transport::tls;
    }

    void cancelInTheMiddleOfAReply() {
        QFETCH(Transport, transport);
        LoopbackServer server(transport);
        ScriptedResponse half = ScriptedResponse::json(200, okBodyFor("openai", "gpt-4o"));
        half.delivery = Delivery::stallMidBody;
        server.enqueue(half);
        server.enqueue(ScriptedResponse::json(200, okBodyFor("openai", "gpt-4o")));
        CancellationToken cancel;
        // Well after the first half of the body went out.
        connect(&server, &LoopbackServer::requestReceived, this,
                [cancel] { QTimer::singleShot(150, [cancel] { cancel.cancel(); }); });
        LLMService service(nullptr, optionsFor(transport));
        const auto outcome =
            invokeOnce(service, makeConfig("openai", "gpt-4o", server.baseUrl()), std::nullopt, cancel);
        QVERIFY(outcome.finished);
        QVERIFY2(outcome.threw<CancellationError>(), qPrintable(outcome.errorText()));
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 1);
    }

    void httpsRoundTrip_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QByteArray>("keyHeader");
        QTest::addColumn<QByteArray>("keyValue");
        QTest::newRow("chat completions")
            << "openai"
            << "gpt-4o" << QByteArray("Authorization") << "Bearer " + secretKey.toUtf8();
        QTest::newRow("anthropic messages")
            << "anthropic"
            << "claude-sonnet-4" << QByteArray("x-api-key") << secretKey.toUtf8();
        QTest::newRow("responses") << "openai"
                                   << "o3-pro" << QByteArray("Authorization")
                                   << "Bearer " + secretKey.toUtf8();
    }

    void httpsRoundTrip() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(QByteArray, keyHeader);
        QFETCH(QByteArray, keyValue);
        LoopbackServer server(Transport::tls);
        QVERIFY(server.baseUrl().startsWith("https://"));
        server.enqueue(ScriptedResponse::json(200, okBodyFor(provider, modelId)));
        LLMService service(nullptr, optionsFor(Transport::tls));
        const auto outcome = invokeOnce(service, makeConfig(provider, modelId, server.baseUrl() + "/v1"));
        VERIFY_SUCCEEDED(outcome);
        QCOMPARE(outcome.value->text, QStringLiteral("fine"));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().header(keyHeader), keyValue);
    }

    // Without the test certificate among the trusted ones the handshake fails and nothing is sent.
    void untrustedCertificateIsRefused() {
        LoopbackServer server(Transport::tls);
        server.enqueue(ScriptedResponse::json(200, okBodyFor("openai", "gpt-4o")));
        LLMService service(nullptr, fastOptions());
        const auto outcome = invokeOnce(service, makeConfig("openai", "gpt-4o", server.baseUrl()));
        QVERIFY2(outcome.threw<TransportError>(), qPrintable(outcome.errorText()));
        QVERIFY(!outcome.errorText().isEmpty());
        QVERIFY(!outcome.errorText().contains(secretKey));
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TransportTest)

#include "TransportTest.moc"
