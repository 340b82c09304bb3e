// Answers asked for as event streams, over real HTTP to the loopback server: the same answer as unstreamed,
// the providers' published streams, and every way a stream can go wrong.
#include "InvokeFixture.h"

#include "MockProvider.h"
#include "invoke/JSONCodingError.h"
#include "invoke/LLMError.h"
#include "invoke/TransportError.h"

#include <QFile>

using namespace std::chrono_literals;
using Delivery = ScriptedResponse::Delivery;

namespace {

LLMService::Options streaming(bool on = true) {
    LLMService::Options options = fastOptions(10ms);
    options.stream = on;
    return options;
}

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(VOREL_INVOKE_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Data-only chat chunks of one answer, in pieces, as a compatible server sends them.
QByteArray chatChunk(const QByteArray& delta, const QByteArray& finish = "null") {
    return R"(data: {"object":"chat.completion.chunk","choices":[{"index":0,"delta":)" + delta +
           R"(,"finish_reason":)" + finish + "}]}\n\n";
}

struct Seen {
    QString answer;
    QString thinking;
    int pieces = 0;
};

} // namespace

class StreamingTest : public QObject {
    Q_OBJECT

    LoopbackServer* m_server = nullptr;

    TaskOutcome<InvokeResult> ask(const LLMConfig& config, LLMService::Options options = streaming(),
                                  Seen* seen = nullptr) {
        LLMService service(nullptr, options);
        StreamObserver observer;
        if (seen)
            observer = [seen](const StreamDelta& delta) {
                (delta.thinking ? seen->thinking : seen->answer) += delta.text;
                ++seen->pieces;
            };
        return awaitTask(service.invoke(userTurn(), QStringLiteral("Be brief"), config, {}, observer));
    }

    LLMConfig scripted(const QString& provider = QStringLiteral("openai"),
                       const QString& modelId = QStringLiteral("gpt-4o")) {
        return makeConfig(provider, modelId, m_server->baseUrl() + "/v1");
    }

private slots:
    void init() { m_server = new LoopbackServer(this); }
    void cleanup() { delete m_server; }

    // The request body asks for the stream only when streaming is on, and for the usage only where the
    // provider documents the option.
    void requestBodies_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<bool>("stream");
        QTest::addColumn<QByteArray>("streamMember"); // its JSON, or empty when absent
        QTest::addColumn<bool>("streamOptions");
        QTest::newRow("openai on") << "openai"
                                   << "gpt-4o" << true << QByteArray("true") << true;
        QTest::newRow("openai off") << "openai"
                                    << "gpt-4o" << false << QByteArray("false") << false;
        QTest::newRow("mistral on, no documented option")
            << "mistral"
            << "mistral-large" << true << QByteArray("true") << false;
        QTest::newRow("custom on") << "custom"
                                   << "any" << true << QByteArray("true") << false;
        QTest::newRow("anthropic on") << "anthropic"
                                      << "claude-sonnet-4-5" << true << QByteArray("true") << false;
        QTest::newRow("anthropic off") << "anthropic"
                                       << "claude-sonnet-4-5" << false << QByteArray("false") << false;
        QTest::newRow("responses on") << "openai"
                                      << "o3-pro" << true << QByteArray("true") << false;
        QTest::newRow("responses off: no member") << "openai"
                                                  << "o3-pro" << false << QByteArray() << false;
    }

    void requestBodies() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(bool, stream);
        QFETCH(QByteArray, streamMember);
        QFETCH(bool, streamOptions);
        const nlohmann::json body = jsonOf(
            LLMService::prepareRequest(userTurn(), std::nullopt,
                                       makeConfig(provider, modelId, "https://example.test/v1"), stream)
                .body);
        if (streamMember.isEmpty())
            QVERIFY(!body.contains("stream"));
        else
            QCOMPARE(QByteArray::fromStdString(body.at("stream").dump()), streamMember);
        QCOMPARE(body.contains("stream_options"), streamOptions);
        if (streamOptions)
            QCOMPARE(QByteArray::fromStdString(body["stream_options"].dump()),
                     QByteArray(R"({"include_usage":true})"));
    }

    // Through the mock provider, a streamed answer is the unstreamed one: text, counts, finish reason.
    void streamedEqualsUnstreamed_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<bool>("thinking");
        QTest::addColumn<bool>("estimated");
        QTest::newRow("chat with usage") << "openai"
                                         << "gpt-4o" << false << false;
        QTest::newRow("chat without usage: estimated") << "custom"
                                                       << "qwen2.5:7b" << false << true;
        QTest::newRow("chat cut at the limit") << "openai"
                                               << "cut-off" << false << false;
        QTest::newRow("chat refusal") << "openai"
                                      << "refuse" << false << false;
        QTest::newRow("messages") << "anthropic"
                                  << "claude-sonnet-4-5" << false << false;
        QTest::newRow("messages with thinking") << "anthropic"
                                                << "claude-sonnet-4-5" << true << false;
        QTest::newRow("messages refusal") << "anthropic"
                                          << "refuse" << false << false;
        QTest::newRow("responses") << "openai"
                                   << "o3-pro" << false << false;
    }

    void streamedEqualsUnstreamed() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(bool, thinking);
        QFETCH(bool, estimated);
        MockProvider mock(0, MockProvider::Streaming{0, 0});
        m_server->setHandler([&mock](const RecordedRequest& request) { return mock.respond(request); });
        LLMConfig config = scripted(provider, modelId);
        config.thinkingEnabled = thinking;

        const auto plain = ask(config, streaming(false));
        VERIFY_SUCCEEDED(plain);
        Seen seen;
        const auto streamed = ask(config, streaming(true), &seen);
        VERIFY_SUCCEEDED(streamed);
        QVERIFY(jsonOf(m_server->requests().last().body).at("stream") == true);

        QCOMPARE(streamed.value->text, plain.value->text);
        QCOMPARE(streamed.value->inputTokens, plain.value->inputTokens);
        QCOMPARE(streamed.value->outputTokens, plain.value->outputTokens);
        QCOMPARE(streamed.value->finishReason, plain.value->finishReason);
        QVERIFY(streamed.value->streamed);
        QVERIFY(!plain.value->streamed);
        QCOMPARE(streamed.value->tokensEstimated, estimated);
        QVERIFY(!plain.value->timeToFirstTokenMs);
        QVERIFY(streamed.value->timeToFirstTokenMs.has_value());
        QCOMPARE(streamed.value->timeToFirstThinkingMs.has_value(), thinking);
        // The observer saw the answer piece by piece, and thinking never as answer.
        QCOMPARE(seen.answer, plain.value->text);
        QVERIFY(seen.pieces > 2);
        QCOMPARE(seen.thinking.isEmpty(), !thinking);
    }

    // The providers' own example streams.
    void publishedStreams_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("input");
        QTest::addColumn<qint64>("output");
        QTest::addColumn<QString>("finish");
        QTest::newRow("chat") << "openai-chat-stream.sse"
                              << "openai"
                              << "gpt-4o"
                              << "Hello" << qint64(9) << qint64(2) << "stop";
        QTest::newRow("messages") << "anthropic-messages-stream.sse"
                                  << "anthropic"
                                  << "claude-3-opus-latest"
                                  << "Hello there!" << qint64(11) << qint64(6) << "stop";
        QTest::newRow("responses")
            << "openai-responses-stream.sse"
            << "openai"
            << "o3-pro"
            << "In a shimmering forest under a sky full of stars, a lonely unicorn named Lila discovered a "
               "hidden pond that glowed with moonlight. Every night, she would leave sparkling, magical "
               "flowers by the water's edge, hoping to share her beauty with others. One enchanting evening, "
               "she woke to find a group of friendly animals gathered around, eager to be friends and share "
               "in her magic."
            << qint64(0) << qint64(0) << "stop";
    }

    void publishedStreams() {
        QFETCH(QString, file);
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(QString, text);
        QFETCH(qint64, input);
        QFETCH(qint64, output);
        QFETCH(QString, finish);
        // Cut every 5 bytes, so that events and lines come apart across reads.
        QList<QByteArray> pieces;
        const QByteArray bytes = fixture(file);
        for (qsizetype at = 0; at < bytes.size(); at += 5)
            pieces.append(bytes.mid(at, 5));
        m_server->enqueue(ScriptedResponse::eventStream(pieces, 1));
        const auto outcome = ask(scripted(provider, modelId));
        VERIFY_SUCCEEDED(outcome);
        QCOMPARE(outcome.value->text, text);
        QCOMPARE(outcome.value->inputTokens, std::optional<qint64>(input));
        QCOMPARE(outcome.value->outputTokens, std::optional<qint64>(output));
        QCOMPARE(outcome.value->finishReason, std::optional<QString>(finish));
        QVERIFY(!outcome.value->tokensEstimated);
    }

    // Streams that end well although they are framed unusually.
    void unusualStreams_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QString>("text");
        const QByteArray done = "data: [DONE]\n\n";
        QTest::newRow("keep-alive comments between events")
            << QList<QByteArray>{": keep-alive\n\n", chatChunk(R"({"content":"Hi"})"), ": ping\n\n",
                                 chatChunk(R"({"content":" you"})", "\"stop\""), done}
            << "Hi you";
        QTest::newRow("events split inside a line and inside a character")
            << QList<QByteArray>{"da",
                                 "ta: {\"choices\":[{\"delta\":{\"content\":\"Gr\xC3",
                                 "\xBC\xC3\x9F"
                                 "e\"}}]}\r",
                                 "\n\r\n",
                                 chatChunk("{}", "\"stop\""),
                                 done}
            << QString::fromUtf8("Grüße");
        QTest::newRow("CRLF line ends")
            << QList<QByteArray>{chatChunk(R"({"content":"a"})").replace("\n", "\r\n"),
                                 chatChunk("{}", "\"stop\"").replace("\n", "\r\n"), "data: [DONE]\r\n\r\n"}
            << "a";
        QTest::newRow("no [DONE] after a finish reason and a framed end")
            << QList<QByteArray>{chatChunk(R"({"content":"ok"})", "\"stop\"")} << "ok";
        QTest::newRow("events after [DONE] are ignored")
            << QList<QByteArray>{chatChunk(R"({"content":"x"})", "\"stop\""), done,
                                 chatChunk(R"({"content":"y"})")}
            << "x";
    }

    void unusualStreams() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, text);
        m_server->enqueue(ScriptedResponse::eventStream(pieces, 2));
        const auto outcome = ask(scripted(QStringLiteral("mistral"), QStringLiteral("mistral-large")));
        VERIFY_SUCCEEDED(outcome);
        QCOMPARE(outcome.value->text, text);
        QCOMPARE(outcome.value->finishReason, std::optional<QString>(QStringLiteral("stop")));
        // Mistral's stream carried no usage: the counts are estimates, and say so.
        QVERIFY(outcome.value->tokensEstimated);
    }

    // A streamed request answered with one JSON document is read as unstreamed.
    void jsonReplyToAStreamedRequest() {
        m_server->enqueue(ScriptedResponse::json(
            200, R"({"choices":[{"message":{"content":"plain"},"finish_reason":"stop"}],)"
                 R"("usage":{"prompt_tokens":3,"completion_tokens":1}})"));
        const auto outcome = ask(scripted());
        VERIFY_SUCCEEDED(outcome);
        QCOMPARE(outcome.value->text, QStringLiteral("plain"));
        QCOMPARE(outcome.value->outputTokens, std::optional<qint64>(1));
        QVERIFY(!outcome.value->streamed);
    }

    // Every broken stream fails the call with a clear error, after exactly one request: nothing is taken
    // as whole, nothing is retried once the reply began.
    void brokenStreams_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("delivery");
        QTest::addColumn<QString>("error");
        const QByteArray anthropicStart =
            "event: message_start\ndata: "
            "{\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":3}}}"
            "\n\nevent: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":0,"
            "\"content_block\":{\"type\":\"text\",\"text\":\"\"}}\n\n"
            "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":"
            "{\"type\":\"text_delta\",\"text\":\"Half an\"}}\n\n";
        const QString cut = QStringLiteral("The connection was closed before the reply was complete.");
        const QString ended = QStringLiteral("The answer stream ended before its last event.");
        QTest::newRow("chat: connection cut")
            << "openai"
            << "gpt-4o" << QList<QByteArray>{chatChunk(R"({"content":"Half"})")} << int(Delivery::streamCut)
            << cut;
        QTest::newRow("messages: connection cut")
            << "anthropic"
            << "claude-sonnet-4-5" << QList<QByteArray>{anthropicStart} << int(Delivery::streamCut) << cut;
        QTest::newRow("messages: framed end without message_stop")
            << "anthropic"
            << "claude-sonnet-4-5" << QList<QByteArray>{anthropicStart} << int(Delivery::stream) << ended;
        QTest::newRow("chat: framed end without finish reason or [DONE]")
            << "openai"
            << "gpt-4o" << QList<QByteArray>{chatChunk(R"({"content":"Half"})")} << int(Delivery::stream)
            << ended;
        QTest::newRow("chat: ends mid-event")
            << "openai"
            << "gpt-4o" << QList<QByteArray>{chatChunk(R"({"content":"a"})", "\"stop\""), "data: {\"choi"}
            << int(Delivery::stream) << ended;
        QTest::newRow("responses: no response.completed")
            << "openai"
            << "o3-pro"
            << QList<QByteArray>{"event: response.output_text.delta\ndata: {\"type\":\"response.output_text."
                                 "delta\",\"delta\":\"In\"}\n\n"}
            << int(Delivery::stream) << ended;
        QTest::newRow("messages: error event")
            << "anthropic"
            << "claude-sonnet-4-5"
            << QList<QByteArray>{anthropicStart,
                                 "event: error\ndata: "
                                 "{\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\","
                                 "\"message\":\"Overloaded\"}}\n\n"}
            << int(Delivery::stream)
            << "The provider ended the answer with an error: Overloaded (overloaded_error)";
        QTest::newRow("chat: error object")
            << "openai"
            << "gpt-4o"
            << QList<QByteArray>{chatChunk(R"({"content":"a"})"), "data: {\"error\":{\"message\":\"Upstream "
                                                                  "gone\",\"type\":\"server_error\"}}\n\n"}
            << int(Delivery::stream)
            << "The provider ended the answer with an error: Upstream gone (server_error)";
        QTest::newRow("responses: error event")
            << "openai"
            << "o3-pro"
            << QList<QByteArray>{"event: error\ndata: "
                                 "{\"type\":\"error\",\"code\":\"ERR_SOMETHING\",\"message\":"
                                 "\"Something went wrong\",\"param\":null,\"sequence_number\":1}\n\n"}
            << int(Delivery::stream)
            << "The provider ended the answer with an error: Something went wrong (ERR_SOMETHING)";
        QTest::newRow("responses: response.failed")
            << "openai"
            << "o3-pro"
            << QList<
                   QByteArray>{"event: response.failed\ndata: {\"type\":\"response.failed\",\"response\":{"
                               "\"status\":\"failed\",\"error\":{\"code\":\"server_error\",\"message\":\"The "
                               "model failed to generate a response.\"}}}\n\n"}
            << int(Delivery::stream)
            << "The provider ended the answer with an error: The model failed to generate a response. "
               "(server_error)";
        QTest::newRow("malformed JSON in one event")
            << "openai"
            << "gpt-4o"
            << QList<QByteArray>{chatChunk(R"({"content":"a"})"), "data: {\"choices\":[{\"delta\":\n\n",
                                 chatChunk("{}", "\"stop\""), "data: [DONE]\n\n"}
            << int(Delivery::stream) << "An event of the answer stream is not valid JSON.";
    }

    void brokenStreams() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, delivery);
        QFETCH(QString, error);
        m_server->enqueue(ScriptedResponse::eventStream(pieces, 1, Delivery(delivery)));
        Seen seen;
        const auto outcome = ask(scripted(provider, modelId), streaming(), &seen);
        QVERIFY(outcome.finished);
        QVERIFY2(!outcome.value, qPrintable(outcome.value ? outcome.value->text : QString()));
        QCOMPARE(outcome.errorText(), error);
        QCOMPARE(m_server->requests().size(), 1);
    }

    // An overloaded status before the stream begins is retried as ever; the stream of the retry is the
    // answer.
    void overloadBeforeTheStreamIsRetried() {
        m_server->enqueue(ScriptedResponse::json(529, R"({"error":{"message":"Overloaded"}})"));
        m_server->enqueue(ScriptedResponse::eventStream(
            {chatChunk(R"({"content":"second"})", "\"stop\""), "data: [DONE]\n\n"}));
        const auto outcome = ask(scripted());
        VERIFY_SUCCEEDED(outcome);
        QCOMPARE(outcome.value->text, QStringLiteral("second"));
        QCOMPARE(m_server->requests().size(), 2);
    }

    // The idle limit runs between events: a slow stream whose events keep coming lives longer than the
    // limit, one that stalls longer than the limit fails as timed out.
    void idleLimitBetweenEvents() {
        LLMService::Options options = streaming();
        options.requestTimeout = 300ms;
        QList<QByteArray> slow;
        for (int i = 0; i < 8; ++i)
            slow.append(chatChunk(R"({"content":"x"})"));
        slow.append(chatChunk("{}", "\"stop\""));
        slow.append("data: [DONE]\n\n");
        m_server->enqueue(ScriptedResponse::eventStream(slow, 100));
        const auto steady = ask(scripted(), options);
        VERIFY_SUCCEEDED(steady);
        QCOMPARE(steady.value->text, QStringLiteral("xxxxxxxx"));
        // Eight tokens over the seven gaps of about 100 ms between them.
        QVERIFY(steady.value->tokensPerSecond.has_value());

        m_server->enqueue(ScriptedResponse::eventStream(
            {chatChunk(R"({"content":"x"})"), chatChunk("{}", "\"stop\"")}, 1000));
        const auto stalled = ask(scripted(), options);
        QVERIFY(stalled.threw<TransportError>());
        QCOMPARE(stalled.errorText(), QStringLiteral("The request timed out."));
    }

    // A stream of a million one-character deltas is read to its end and gives the whole answer.
    void millionDeltas() {
        QByteArray body;
        const QByteArray one = R"(data: {"choices":[{"delta":{"content":"a"}}]})"
                               "\n\n";
        body.reserve(one.size() * 1'000'000 + 100);
        for (int i = 0; i < 1'000'000; ++i)
            body += one;
        body += chatChunk("{}", "\"stop\"") + "data: [DONE]\n\n";
        QList<QByteArray> pieces;
        for (qsizetype at = 0; at < body.size(); at += 1 << 20)
            pieces.append(body.mid(at, 1 << 20));
        m_server->enqueue(ScriptedResponse::eventStream(pieces));
        int seen = 0;
        LLMService service(nullptr, streaming());
        // Two seconds normally. Under the sanitizer run, which records a full stack for every allocation
        // (for its leak reports), the million deltas take many minutes.
        const auto outcome = awaitTask(
            service.invoke(userTurn(), std::nullopt, scripted(), {}, [&seen](const StreamDelta&) { ++seen; }),
            std::chrono::minutes(25));
        VERIFY_SUCCEEDED(outcome);
        QCOMPARE(outcome.value->text.size(), 1'000'000);
        QCOMPARE(seen, 1'000'000);
    }

    // One event of 50 MB, sent in pieces, is one delta of the whole answer; one that takes the reply past
    // the size limit ends the call as too large, without a second request.
    void hugeEvents_data() {
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<bool>("answered");
        QTest::newRow("50 MB") << 50 << true;
        QTest::newRow("past the limit") << 70 << false;
    }
    void hugeEvents() {
        QFETCH(int, megabytes);
        QFETCH(bool, answered);
        const QByteArray text(qsizetype(megabytes) * 1024 * 1024, 'x');
        const QByteArray body = "data: {\"choices\":[{\"delta\":{\"content\":\"" + text + "\"}}]}\n\n" +
                                chatChunk("{}", "\"stop\"") + "data: [DONE]\n\n";
        QList<QByteArray> pieces;
        for (qsizetype at = 0; at < body.size(); at += 4 << 20)
            pieces.append(body.mid(at, 4 << 20));
        m_server->enqueue(ScriptedResponse::eventStream(pieces));
        int seen = 0;
        LLMService service(nullptr, streaming());
        // A few seconds normally; several times that under the sanitizers.
        const auto outcome = awaitTask(
            service.invoke(userTurn(), std::nullopt, scripted(), {}, [&seen](const StreamDelta&) { ++seen; }),
            std::chrono::minutes(5));
        QVERIFY(outcome.finished);
        if (answered) {
            VERIFY_SUCCEEDED(outcome);
            QCOMPARE(outcome.value->text.size(), text.size());
            QCOMPARE(seen, 1);
        } else {
            QVERIFY(!outcome.value);
            QCOMPARE(outcome.errorText(), QStringLiteral("The response is too large."));
        }
        QCOMPARE(m_server->requests().size(), 1);
    }

    // The mock provider's failures on purpose, as the application meets them.
    void mockProviderFaults_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("error");
        QTest::newRow("chat cut") << "ollama"
                                  << "stream-cut:latest"
                                  << "The connection was closed before the reply was complete.";
        QTest::newRow("messages error") << "anthropic"
                                        << "stream-error"
                                        << "The provider ended the answer with an error: Overloaded (mock) "
                                           "(overloaded_error)";
        QTest::newRow("responses error") << "openai"
                                         << "o3-pro-stream-error"
                                         << "The provider ended the answer with an error: The mock model "
                                            "failed mid-answer (server_error)";
    }

    void mockProviderFaults() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(QString, error);
        MockProvider mock(0, MockProvider::Streaming{200, 20});
        m_server->setHandler([&mock](const RecordedRequest& request) { return mock.respond(request); });
        Seen seen;
        const auto outcome = ask(scripted(provider, modelId), streaming(), &seen);
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.errorText(), error);
        QCOMPARE(m_server->requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(StreamingTest)

#include "StreamingTest.moc"
