// How the answer and the token counts are read out of a successful reply in each dialect.
#include "InvokeFixture.h"

#include "invoke/JSONCodingError.h"
#include "invoke/LLMError.h"
#include "invoke/ResponseReader.h"

#include <QFile>

class ResponseTest : public QObject {
    Q_OBJECT

    LoopbackServer* m_server = nullptr;

private slots:
    void init() { m_server = new LoopbackServer(this); }
    void cleanup() { delete m_server; }

    void extraction_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");        // the answer, or the error description
        QTest::addColumn<qint64>("inputTokens");  // -1: absent
        QTest::addColumn<qint64>("outputTokens"); // -1: absent
        QTest::addColumn<bool>("fails");

        const qint64 none = -1;
        auto chat = [](const char* name) -> QTestData& {
            return QTest::newRow(name) << "openai"
                                       << "gpt-4o";
        };
        auto anthropic = [](const char* name) -> QTestData& {
            return QTest::newRow(name) << "anthropic"
                                       << "claude";
        };
        auto responses = [](const char* name) -> QTestData& {
            return QTest::newRow(name) << "openai"
                                       << "o3-pro";
        };
        const QString missingChoice = "Invalid response: Missing choices[0].message.content";

        chat("chat answer with usage")
            << QByteArray(R"({"choices":[{"message":{"content":"  Hi **there**\n"}}],
                              "usage":{"prompt_tokens":12,"completion_tokens":34}})")
            << "  Hi **there**\n"
            << qint64(12) << qint64(34) << false;
        chat("chat usage in input/output names")
            << QByteArray(
                   R"({"choices":[{"message":{"content":"a"}}],"usage":{"input_tokens":5,"output_tokens":6}})")
            << "a" << qint64(5) << qint64(6) << false;
        chat("chat counts must be integers") << QByteArray(R"({"choices":[{"message":{"content":"a"}}],
                              "usage":{"prompt_tokens":12.0,"input_tokens":7,"completion_tokens":"3"}})")
                                             << "a" << qint64(7) << none << false;
        chat("chat without usage") << QByteArray(R"({"choices":[{"message":{"content":""}}],"usage":null})")
                                   << "" << none << none << false;
        chat("chat empty choices") << QByteArray(R"({"choices":[]})") << missingChoice << none << none
                                   << true;
        chat("chat null content") << QByteArray(R"({"choices":[{"message":{"content":null}}]})")
                                  << missingChoice << none << none << true;
        chat("chat refusal is the answer")
            << QByteArray(R"({"choices":[{"message":{"content":null,"refusal":"no"}}]})") << "no" << none
            << none << false;
        chat("chat content of another type") << QByteArray(R"({"choices":[{"message":{"content":[1]}}]})")
                                             << missingChoice << none << none << true;
        chat("chat choices is an object") << QByteArray(R"({"choices":{"message":{"content":"a"}}})")
                                          << missingChoice << none << none << true;
        chat("chat first choice not an object")
            << QByteArray(R"({"choices":["a"]})") << missingChoice << none << none << true;
        chat("chat top level array") << QByteArray(R"([{"choices":[]}])") << missingChoice << none << none
                                     << true;

        anthropic("anthropic skips thinking blocks")
            << QByteArray(
                   R"({"content":[{"type":"thinking","thinking":"hmm"},{"type":"text","text":"Answer "},
                                         {"type":"text","text":"ignored"}],
                              "usage":{"input_tokens":3,"output_tokens":4}})")
            << "Answer " << qint64(3) << qint64(4) << false;
        anthropic("anthropic ignores chat usage names")
            << QByteArray(R"({"content":[{"type":"text","text":"a"}],"usage":{"prompt_tokens":3}})") << "a"
            << none << none << false;
        anthropic("anthropic empty content")
            << QByteArray(R"({"content":[]})") << "Invalid response: No text block in Anthropic response"
            << none << none << true;
        anthropic("anthropic first text block without text")
            << QByteArray(R"({"content":[{"type":"text"},{"type":"text","text":"later"}]})")
            << "Invalid response: No text block in Anthropic response" << none << none << true;
        anthropic("anthropic missing content")
            << QByteArray(R"({"type":"error"})")
            << "Invalid response: Missing content array in Anthropic response" << none << none << true;
        anthropic("anthropic content with a non-object")
            << QByteArray(R"({"content":[{"type":"text","text":"a"},"b"]})")
            << "Invalid response: Missing content array in Anthropic response" << none << none << true;
        anthropic("anthropic top level string")
            << QByteArray(R"("text")") << "Invalid response: Missing content array in Anthropic response"
            << none << none << true;

        responses("responses joins every text part")
            << QByteArray(R"({"output":[{"type":"reasoning","summary":[]},
                                        {"type":"message","content":[{"type":"output_text","text":"Hello "},
                                                                     {"type":"output_text","text":"world"}]}],
                              "output_text":"not used","usage":{"input_tokens":8,"output_tokens":9}})")
            << "Hello world" << qint64(8) << qint64(9) << false;
        responses("responses leaves out reasoning text and summaries")
            << QByteArray(R"({"output":[{"type":"reasoning","summary":[{"type":"summary_text","text":"S"}],
                                         "content":[{"type":"reasoning_text","text":"R"}]},
                                        {"type":"message","content":[{"type":"output_text","text":"A"}]}],
                              "usage":{"input_tokens":1,"output_tokens":90}})")
            << "A" << qint64(1) << qint64(90) << false;
        responses("responses reads only message items")
            << QByteArray(R"({"output":[{"type":"reasoning","content":[{"type":"output_text","text":"R"}]},
                                        {"content":[{"type":"output_text","text":"untyped"}]},
                                        {"type":"message","content":[{"type":"reasoning_text","text":"x"},
                                                                     {"type":"output_text","text":"A"}]}]})")
            << "A" << none << none << false;
        responses("responses falls back to output_text")
            << QByteArray(
                   R"({"output":[{"type":"message","content":[{"type":"refusal"}]}],"output_text":"X"})")
            << "X" << none << none << false;
        responses("responses empty output_text")
            << QByteArray(R"({"output":[],"output_text":""})")
            << "Invalid response: No text in Responses API output" << none << none << true;
        responses("responses missing output")
            << QByteArray(R"({"output_text":"X"})")
            << "Invalid response: Missing output array in Responses API response" << none << none << true;
        responses("responses output with a non-object")
            << QByteArray(R"({"output":[1],"output_text":"X"})")
            << "Invalid response: Missing output array in Responses API response" << none << none << true;
    }

    void extraction() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        QFETCH(qint64, inputTokens);
        QFETCH(qint64, outputTokens);
        QFETCH(bool, fails);

        m_server->enqueue(ScriptedResponse::json(200, reply));
        LLMService service;
        const auto outcome = invokeOnce(service, makeConfig(provider, modelId, m_server->baseUrl()));
        QVERIFY(outcome.finished);
        QCOMPARE(m_server->requests().size(), 1); // never retried
        if (fails) {
            QVERIFY(outcome.threw<LLMError>());
            QCOMPARE(outcome.errorText(), text);
            return;
        }
        VERIFY_SUCCEEDED(outcome);
        QCOMPARE(outcome.value->text, text);
        QCOMPARE(outcome.value->inputTokens.value_or(-1), inputTokens);
        QCOMPARE(outcome.value->outputTokens.value_or(-1), outputTokens);
    }

    // Why the model stopped, read from each dialect into one vocabulary; names it does not know are kept.
    void finishReasons_data() {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("reason"); // empty: absent
        QTest::addColumn<QString>("text");

        auto chat = [](const char* name, const char* finish) -> QTestData& {
            return QTest::newRow(name)
                   << "chat"
                   << QByteArray(R"({"choices":[{"message":{"content":"a"},"finish_reason":)") + finish +
                          "}]}";
        };
        chat("chat stop", R"("stop")") << "stop"
                                       << "a";
        chat("chat length", R"("length")") << "length"
                                           << "a";
        chat("chat content_filter", R"("content_filter")") << "content_filter"
                                                           << "a";
        chat("chat unknown kept", R"("tool_calls")") << "tool_calls"
                                                     << "a";
        chat("chat null", "null") << ""
                                  << "a";
        chat("chat not a string", "3") << ""
                                       << "a";
        QTest::newRow("chat absent") << "chat" << QByteArray(R"({"choices":[{"message":{"content":"a"}}]})")
                                     << ""
                                     << "a";
        QTest::newRow("chat refusal beats stop")
            << "chat"
            << QByteArray(
                   R"({"choices":[{"message":{"content":null,"refusal":"I cannot"},"finish_reason":"stop"}]})")
            << "refusal"
            << "I cannot";

        auto messages = [](const char* name, const char* stop) -> QTestData& {
            return QTest::newRow(name)
                   << "anthropic"
                   << QByteArray(R"({"content":[{"type":"text","text":"a"}],"stop_reason":)") + stop + "}";
        };
        messages("messages end_turn", R"("end_turn")") << "stop"
                                                       << "a";
        messages("messages stop_sequence", R"("stop_sequence")") << "stop"
                                                                 << "a";
        messages("messages max_tokens", R"("max_tokens")") << "length"
                                                           << "a";
        messages("messages refusal", R"("refusal")") << "refusal"
                                                     << "a";
        messages("messages context window", R"("model_context_window_exceeded")")
            << "model_context_window_exceeded"
            << "a";
        messages("messages pause_turn kept", R"("pause_turn")") << "pause_turn"
                                                                << "a";
        messages("messages null", "null") << ""
                                          << "a";

        auto responses = [](const char* name, const char* tail) -> QTestData& {
            return QTest::newRow(name)
                   << "responses"
                   << QByteArray(
                          R"({"output":[{"type":"message","content":[{"type":"output_text","text":"a"}]}],)") +
                          tail + "}";
        };
        responses("responses completed", R"("status":"completed","incomplete_details":null)") << "stop"
                                                                                              << "a";
        responses("responses cut",
                  R"("status":"incomplete","incomplete_details":{"reason":"max_output_tokens"})")
            << "length"
            << "a";
        responses("responses filtered",
                  R"("status":"incomplete","incomplete_details":{"reason":"content_filter"})")
            << "content_filter"
            << "a";
        responses("responses incomplete without details", R"("status":"incomplete")") << "incomplete"
                                                                                      << "a";
        responses("responses other reason kept",
                  R"("status":"incomplete","incomplete_details":{"reason":"x"})")
            << "x"
            << "a";
        responses("responses without status", R"("usage":null)") << ""
                                                                 << "a";
        QTest::newRow("responses refusal part")
            << "responses" << QByteArray(R"({"status":"completed","output":[{"type":"message","content":[
                                 {"type":"refusal","refusal":"I cannot help with that."}]}]})")
            << "refusal"
            << "I cannot help with that.";
    }

    void finishReasons() {
        QFETCH(QString, dialect);
        QFETCH(QByteArray, reply);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        const nlohmann::json root = ResponseReader::parse(reply);
        const InvokeResult result = dialect == "chat"        ? ResponseReader::chatCompletions(root)
                                    : dialect == "anthropic" ? ResponseReader::anthropicMessages(root)
                                                             : ResponseReader::responses(root);
        QCOMPARE(result.text, text);
        QCOMPARE(result.finishReason.value_or(QString()), reason);
    }

    // The example replies the providers publish, read as the service reads them off the wire.
    void publishedExamples_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("textStart");
        QTest::addColumn<QString>("textEnd");
        QTest::addColumn<qint64>("inputTokens");
        QTest::addColumn<qint64>("outputTokens");
        QTest::addColumn<QString>("reason");

        QTest::newRow("chat completion") << "openai-chat-completion.json"
                                         << "openai"
                                         << "gpt-5.4"
                                         << "Hello! How can I assist you today?"
                                         << "today?" << qint64(19) << qint64(10) << "stop";
        QTest::newRow("responses") << "openai-responses.json"
                                   << "openai"
                                   << "o3-pro"
                                   << "In a peaceful grove beneath a silver moon"
                                   << "sparkled like stardust." << qint64(36) << qint64(87) << "stop";
        QTest::newRow("responses with a reasoning item")
            << "openai-responses-reasoning.json"
            << "openai"
            << "o3-pro"
            << "In a peaceful grove beneath a silver moon"
            << "sparkled like stardust." << qint64(36) << qint64(151) << "stop";
        QTest::newRow("messages with a thinking block") << "anthropic-messages-thinking.json"
                                                        << "anthropic"
                                                        << "claude-fable-5"
                                                        << "Hi"
                                                        << "Hi" << qint64(28) << qint64(106) << "refusal";
    }

    void publishedExamples() {
        QFETCH(QString, fixture);
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(QString, textStart);
        QFETCH(QString, textEnd);
        QFETCH(qint64, inputTokens);
        QFETCH(qint64, outputTokens);
        QFETCH(QString, reason);

        QFile file(QStringLiteral(VOREL_INVOKE_FIXTURES "/") + fixture);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        m_server->enqueue(ScriptedResponse::json(200, file.readAll()));
        LLMService service;
        const auto outcome = invokeOnce(service, makeConfig(provider, modelId, m_server->baseUrl()));
        VERIFY_SUCCEEDED(outcome);
        QVERIFY2(outcome.value->text.startsWith(textStart), qPrintable(outcome.value->text));
        QVERIFY2(outcome.value->text.endsWith(textEnd), qPrintable(outcome.value->text));
        // No reasoning summary, reasoning text or thinking in the answer.
        for (const char* reasoning : {"Planning a bedtime story", "calm ending suits", "solar eclipse"})
            QVERIFY(!outcome.value->text.contains(QLatin1String(reasoning)));
        QCOMPARE(outcome.value->inputTokens.value_or(-1), inputTokens);
        QCOMPARE(outcome.value->outputTokens.value_or(-1), outputTokens);
        QCOMPARE(outcome.value->finishReason.value_or(QString()), reason);
    }

    void bodyThatIsNotJSON_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("description");
        QTest::newRow("html") << QByteArray("<html>oops</html>")
                              << "The response is not valid JSON (error at byte 1).";
        QTest::newRow("empty") << QByteArray() << "The response is not valid JSON (error at byte 1).";
        QTest::newRow("cut short") << QByteArray(R"({"choices":[)")
                                   << "The response is not valid JSON (error at byte 13).";
        // Numbers beyond a double are as unreadable as a syntax error, wherever they stand.
        QTest::newRow("number beyond a double")
            << QByteArray("2e2222") << "The response is not valid JSON (error at byte 6).";
        QTest::newRow("overflow in a member nobody reads")
            << QByteArray(R"({"choices":[{"message":{"content":"a"}}],"usage":{"total":-1e400}})")
            << "The response is not valid JSON (error at byte 64).";
    }

    void bodyThatIsNotJSON() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, description);
        m_server->enqueue(ScriptedResponse::json(200, reply));
        LLMService service;
        const auto outcome = invokeOnce(service, makeConfig("openai", "gpt-4o", m_server->baseUrl()));
        QVERIFY(outcome.threw<JSONCodingError>());
        QCOMPARE(outcome.errorText(), description);
    }

    void chunkedReplyIsReadWhole() {
        ScriptedResponse reply =
            ScriptedResponse::json(200, R"({"choices":[{"message":{"content":"streamed in pieces"}}]})");
        reply.delivery = ScriptedResponse::Delivery::chunked;
        m_server->enqueue(reply);
        LLMService service;
        const auto outcome = invokeOnce(service, makeConfig("openai", "gpt-4o", m_server->baseUrl()));
        VERIFY_SUCCEEDED(outcome);
        QCOMPARE(outcome.value->text, QStringLiteral("streamed in pieces"));
    }
};

QTEST_GUILESS_MAIN(ResponseTest)

#include "ResponseTest.moc"
