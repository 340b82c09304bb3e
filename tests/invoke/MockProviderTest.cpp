// The offline mock provider, spoken to through the real service.
#include "InvokeFixture.h"

#include "MockProvider.h"
#include "invoke/JSONCodingError.h"
#include "invoke/LLMError.h"

#include <QElapsedTimer>

using namespace std::chrono_literals;

// Each test runs the real LLMService against a loopback server that hands every request to a
// MockProvider. Request counts and texts therefore come from the mock.
class MockProviderTest : public QObject {
    Q_OBJECT

    LoopbackServer* m_server = nullptr;
    // Created in init and deleted in cleanup; the test object does not parent it.
    MockProvider* m_provider = nullptr;

    // Builds a fresh service for each call, with a 10 ms back-off so retry rows stay quick. Each
    // request carries the system prompt "Be brief" and goes to the base URL plus "/v1".
    TaskOutcome<InvokeResult> ask(const QString& provider, const QString& modelId,
                                  const QString& prompt = QStringLiteral("How do I sort a list?")) {
        LLMService service(nullptr, fastOptions(10ms));
        return awaitTask(service.invoke(userTurn(prompt), QStringLiteral("Be brief"),
                                        makeConfig(provider, modelId, m_server->baseUrl() + "/v1")));
    }

private slots:
    void init() {
        m_server = new LoopbackServer(this);
        m_provider = new MockProvider(0);
        // The handler reaches m_provider through `this`; the pointer stays valid until cleanup.
        m_server->setHandler([this](const RecordedRequest& request) { return m_provider->respond(request); });
    }
    void cleanup() {
        // The server goes first so no request can reach the handler after the provider is gone.
        delete m_server;
        delete m_provider;
    }

    // One row per request format; the "responses" row still uses the openai provider and differs
    // only by model id.
    void answersEveryDialect_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::newRow("chat") << "openai"
                              << "gpt-4o";
        QTest::newRow("anthropic") << "anthropic"
                                   << "claude-sonnet";
        QTest::newRow("responses") << "openai"
                                   << "o3-pro";
        QTest::newRow("ollama") << "ollama"
                                << "llama3.2:latest";
    }

    void answersEveryDialect() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        const auto first = ask(provider, modelId);
        VERIFY_SUCCEEDED(first);
        QVERIFY(first.value->text.startsWith("## "));
        QVERIFY(first.value->text.contains("|---|---|---|"));
        QVERIFY(first.value->text.contains("```"));
        QVERIFY(first.value->inputTokens.value_or(0) > 0);
        QVERIFY(first.value->outputTokens.value_or(0) > 0);
        // Deterministic per model, different between models.
        QCOMPARE(ask(provider, modelId).value->text, first.value->text);
        QVERIFY(ask(provider, modelId + "-other").value->text != first.value->text);
    }

    void judgePromptGetsScoresForItsModels() {
        // A judge prompt lists two models in a scores block, with every score zero. The reply must
        // return its own block scoring the same models.
        const QString prompt = QStringLiteral(
            "You are an expert AI evaluator. The user sent the same prompt to multiple LLMs.\n\n"
            "```scores\n{\n  \"dimensions\": [\"Accuracy\", \"Completeness\", \"Clarity\", \"Creativity\", "
            "\"Reasoning\"],\n  \"models\": {\n    \"GPT-4o\": [0, 0, 0, 0, 0],\n      \"Claude \\\"Q\\\"\": "
            "[0, 0, "
            "0, 0, 0]\n  }\n}\n```\n\n## Original Prompt\nUser: Q");
        const auto reply = ask("anthropic", "claude-judge", prompt);
        VERIFY_SUCCEEDED(reply);
        const QString text = reply.value->text;
        // The last opening marker is used, and the reply must end with the closing fence.
        const qsizetype open = text.lastIndexOf("```scores\n");
        QVERIFY(open >= 0);
        QVERIFY(text.endsWith("```\n"));
        // Skips the 10 characters of "```scores\n" and drops the 4 of the closing "```\n", leaving
        // only the JSON.
        const QByteArray block = text.mid(open + 10, text.size() - open - 10 - 4).toUtf8();
        const nlohmann::json scores = jsonOf(block);
        QCOMPARE(scores["dimensions"].size(), size_t(5));
        QCOMPARE(scores["models"].size(), size_t(2));
        for (const char* name : {"GPT-4o", "Claude \\\"Q\\\""}) {
            QVERIFY2(scores["models"].contains(name), name);
            // Each score must be an integer from 1 to 10.
            for (const auto& score : scores["models"][name])
                QVERIFY(score.get<int>() >= 1 && score.get<int>() <= 10);
        }
    }

    void failureModes_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        // Counts the requests the server saw, retries included. One transient fault and then
        // success gives 2; the always-429 row makes 3 before its error surfaces.
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("error"); // empty: succeeds
        QTest::newRow("rate limit once") << "openai"
                                         << "rate-limit-once" << 2 << QString();
        QTest::newRow("overloaded once") << "anthropic"
                                         << "overloaded-once" << 2 << QString();
        QTest::newRow("always 429")
            << "groq"
            << "always-429" << 3
            << R"x(HTTP 429: {"error":{"message":"Rate limit reached (mock)","type":"rate_limit_error"}})x";
        QTest::newRow("null content chat")
            << "ollama"
            << "null-content:latest" << 1 << "Invalid response: Missing choices[0].message.content";
        QTest::newRow("null content anthropic")
            << "anthropic"
            << "null-content" << 1 << "Invalid response: No text block in Anthropic response";
        // Text that is not JSON fails at byte 1 and is not retried.
        QTest::newRow("not json") << "custom"
                                  << "not-json" << 1 << "The response is not valid JSON (error at byte 1).";
    }

    void failureModes() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(int, requests);
        QFETCH(QString, error);
        const auto result = ask(provider, modelId);
        QVERIFY(result.finished);
        QCOMPARE(m_server->requests().size(), requests);
        if (error.isEmpty())
            VERIFY_SUCCEEDED(result);
        else
            QCOMPARE(result.errorText(), error);
    }

    // The endings a comparison must flag, in each dialect: half an answer cut at the token limit, and a
    // refusal.
    void endings_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("reason");
        // Three dialects times three endings make nine rows; within a dialect, only the model id
        // suffix differs.
        for (const auto& [provider, modelId] :
             {std::pair{"ollama", "llama"}, {"anthropic", "claude"}, {"openai", "o3-pro"}}) {
            QTest::addRow("cut, %s", provider) << provider << QString(modelId) + "-cut-off"
                                               << "length";
            QTest::addRow("refused, %s", provider) << provider << QString(modelId) + "-refuse"
                                                   << "refusal";
            QTest::addRow("whole, %s", provider) << provider << QString(modelId) << "stop";
        }
    }

    void endings() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(QString, reason);
        const auto result = ask(provider, modelId);
        VERIFY_SUCCEEDED(result);
        QCOMPARE(result.value->finishReason.value_or(QString()), reason);
        if (reason == "refusal")
            QCOMPARE(result.value->text, QStringLiteral("I can't help with that request."));
        if (reason == "length") {
            const QString whole = MockProvider::answerText(modelId, QStringLiteral("How do I sort a list?"));
            // A cut answer is the first half of the whole one, with size / 2 rounded down: a
            // 101-character answer leaves 50.
            QCOMPARE(result.value->text, whole.left(whole.size() / 2));
        }
    }

    // "Retry-After: 3" on every other request: the second attempt comes three seconds later.
    void retryAfterOnce() {
        QElapsedTimer clock;
        clock.start();
        const auto result = ask("openai", "gpt-4o-retry-after-once");
        VERIFY_SUCCEEDED(result);
        QCOMPARE(m_server->requests().size(), 2);
        // At least three seconds and under 3.3, so the wait follows Retry-After rather than the 10
        // ms back-off.
        QVERIFY2(clock.elapsed() >= 3000 && clock.elapsed() < 3300,
                 qPrintable(QString::number(clock.elapsed())));
    }

    void serverErrorBodyIsCut() {
        // The mock's 500 page must reach the error text as plain words, still long enough to be
        // cut.
        const auto result = ask("mistral", "server-error");
        QVERIFY(result.threw<LLMError>());
        // The page reaches the card as its words: no markup, cut with an ellipsis.
        QVERIFY2(result.errorText().startsWith("HTTP 500: Internal Server Error The mock upstream failed"),
                 qPrintable(result.errorText()));
        QVERIFY(!result.errorText().contains(QLatin1Char('<')));
        QVERIFY(result.errorText().contains("Trace frame 0"));
        QVERIFY(result.errorText().endsWith("..."));
    }

    void listsModelsLikeOllama() {
        // Calls the provider directly, without the server or a service, as a GET on the Ollama
        // model-listing path.
        RecordedRequest request;
        request.method = "GET";
        request.path = "/api/tags";
        const ScriptedResponse response = m_provider->respond(request);
        QCOMPARE(response.status, 200);
        const nlohmann::json body = jsonOf(response.body);
        // The listing has one entry per name in modelNames, and each entry's name is a string.
        QCOMPARE(body["models"].size(), size_t(MockProvider::modelNames().size()));
        for (const auto& model : body["models"])
            QVERIFY(model["name"].is_string());
    }
};

// Runs the test slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(MockProviderTest)

#include "MockProviderTest.moc"
