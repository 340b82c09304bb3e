// How the answer and the token counts are read out of a successful reply in each dialect.
#include "InvokeFixture.h"

#include "invoke/JSONCodingError.h"
#include "invoke/LLMError.h"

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
        chat("chat null content") << QByteArray(
                                         R"({"choices":[{"message":{"content":null,"refusal":"no"}}]})")
                                  << missingChoice << none << none << true;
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
