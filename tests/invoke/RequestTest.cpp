// What goes on the wire: method, path, headers and JSON body of each dialect.
#include "InvokeFixture.h"

#include "invoke/LLMError.h"

using nlohmann::json;

namespace {
const QByteArray okChat = R"({"choices":[{"message":{"role":"assistant","content":"ok"}}]})";
const QByteArray okAnthropic = R"({"content":[{"type":"text","text":"ok"}]})";
const QByteArray okResponses =
    R"({"output":[{"type":"message","content":[{"type":"output_text","text":"ok"}]}]})";

QByteArray okBodyFor(const QString& path) {
    if (path.endsWith(QLatin1String("/messages")))
        return okAnthropic;
    if (path.endsWith(QLatin1String("/responses")))
        return okResponses;
    return okChat;
}
} // namespace

class RequestTest : public QObject {
    Q_OBJECT

    LoopbackServer* m_server = nullptr;

    // Sends one invocation that the server answers successfully and returns the request it recorded.
    RecordedRequest roundTrip(const LLMConfig& config, std::optional<QString> systemPrompt) {
        m_server->setHandler([](const RecordedRequest& request) {
            return ScriptedResponse::json(200, okBodyFor(QString::fromUtf8(request.path)));
        });
        LLMService service;
        const auto outcome = invokeOnce(service, config, std::move(systemPrompt));
        if (!outcome.value)
            qWarning("invocation failed: %s", qPrintable(outcome.errorText()));
        return m_server->requests().value(0);
    }

private slots:
    void init() { m_server = new LoopbackServer(this); }
    void cleanup() { delete m_server; }

    void body_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<qint64>("maxTokens"); // -1: not set
        QTest::addColumn<bool>("thinking");
        QTest::addColumn<QVariant>("systemPrompt"); // null: absent
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");

        const QVariant none;
        const QString chat = QStringLiteral("/v1/chat/completions");
        const QString messages = QStringLiteral("/v1/messages");
        const QString responses = QStringLiteral("/v1/responses");
        const QByteArray user = R"({"role":"user","content":"Hello there"})";

        QTest::newRow("chat with system prompt")
            << "openai"
            << "gpt-4o" << 0.7 << qint64(-1) << false << QVariant("Be brief") << chat
            << R"({"model":"gpt-4o","stream":false,"temperature":0.7,"messages":[
                  {"role":"system","content":"Be brief"},)" +
                   user + "]}";
        QTest::newRow("chat clamps above 2") << "openai"
                                             << "gpt-4o" << 2.5 << qint64(-1) << false << none << chat
                                             << R"({"model":"gpt-4o","stream":false,"temperature":2.0,
                                                   "messages":[)" +
                                                    user + "]}";
        QTest::newRow("chat clamps below 0") << "groq"
                                             << "llama" << -0.3 << qint64(-1) << false << none << chat
                                             << R"({"model":"llama","stream":false,"temperature":0,
                                                   "messages":[)" +
                                                    user + "]}";
        QTest::newRow("unknown provider clamps at 2")
            << "acme"
            << "m" << 3.0 << qint64(-1) << false << none << chat
            << R"({"model":"m","stream":false,"temperature":2.0,"messages":[)" + user + "]}";
        QTest::newRow("reasoning model sends no temperature, max_completion_tokens when set")
            << "openai"
            << "o4-mini" << 0.7 << qint64(1000) << false << none << chat
            << R"({"model":"o4-mini","stream":false,"max_completion_tokens":1000,"messages":[)" + user + "]}";
        QTest::newRow("empty system prompt is not sent")
            << "openai"
            << "gpt-4o" << 1.0 << qint64(-1) << false << QVariant("") << chat
            << R"({"model":"gpt-4o","stream":false,"temperature":1.0,"messages":[)" + user + "]}";
        QTest::newRow("blank system prompt is sent")
            << "openai"
            << "gpt-4o" << 1.0 << qint64(-1) << false << QVariant(" ") << chat
            << R"({"model":"gpt-4o","stream":false,"temperature":1.0,"messages":[
                  {"role":"system","content":" "},)" +
                   user + "]}";
        QTest::newRow("o3-pro elsewhere speaks chat completions")
            << "openrouter"
            << "o3-pro" << 0.7 << qint64(-1) << false << none << chat
            << R"({"model":"o3-pro","stream":false,"messages":[)" + user + "]}";
        QTest::newRow("mlx without a local service speaks chat completions")
            << "mlx"
            << "local-model" << 0.5 << qint64(-1) << false << none << chat
            << R"({"model":"local-model","stream":false,"temperature":0.5,"messages":[)" + user + "]}";

        QTest::newRow("anthropic clamps at 1")
            << "anthropic"
            << "claude" << 1.7 << qint64(-1) << false << none << messages
            << R"({"model":"claude","stream":false,"max_tokens":8192,"temperature":1.0,"messages":[)" + user +
                   "]}";
        QTest::newRow("anthropic without thinking")
            << "anthropic"
            << "claude" << 0.3 << qint64(-1) << false << QVariant("Sys") << messages
            << R"({"model":"claude","stream":false,"max_tokens":8192,"temperature":0.3,"system":"Sys",
                  "messages":[)" +
                   user + "]}";
        QTest::newRow("anthropic thinking")
            << "anthropic"
            << "claude" << 0.3 << qint64(-1) << true << QVariant("") << messages
            << R"({"model":"claude","stream":false,"max_tokens":16384,"temperature":1.0,
                  "thinking":{"type":"enabled","budget_tokens":10000},"messages":[)" +
                   user + "]}";
        QTest::newRow("anthropic thinking puts the budget on top of a max_tokens that leaves it no room")
            << "anthropic"
            << "claude" << 0.3 << qint64(4096) << true << none << messages
            << R"({"model":"claude","stream":false,"max_tokens":14096,"temperature":1.0,
                  "thinking":{"type":"enabled","budget_tokens":10000},"messages":[)" +
                   user + "]}";
        QTest::newRow("anthropic thinking keeps a max_tokens above the budget")
            << "anthropic"
            << "claude" << 0.3 << qint64(10001) << true << none << messages
            << R"({"model":"claude","stream":false,"max_tokens":10001,"temperature":1.0,
                  "thinking":{"type":"enabled","budget_tokens":10000},"messages":[)" +
                   user + "]}";
        QTest::newRow("opus 4.7 takes no temperature")
            << "anthropic"
            << "claude-opus-4-7" << 0.7 << qint64(-1) << false << none << messages
            << R"({"model":"claude-opus-4-7","stream":false,"max_tokens":8192,"messages":[)" + user + "]}";
        QTest::newRow("opus 4.7 thinks adaptively")
            << "anthropic"
            << "claude-opus-4-7" << 0.7 << qint64(4096) << true << none << messages
            << R"({"model":"claude-opus-4-7","stream":false,"max_tokens":4096,"thinking":{"type":"adaptive"},
                  "messages":[)" +
                   user + "]}";
        QTest::newRow("anthropic reasoning model sends no temperature")
            << "anthropic"
            << "claude-x-reasoning" << 0.3 << qint64(-1) << false << none << messages
            << R"({"model":"claude-x-reasoning","stream":false,"max_tokens":8192,"messages":[)" + user + "]}";

        QTest::newRow("o3-pro in capitals speaks responses")
            << "openai"
            << "O3-PRO" << 0.2 << qint64(2000) << false << QVariant("Dev") << responses
            << R"({"model":"O3-PRO","max_output_tokens":2000,"input":[
                  {"role":"developer","content":"Dev"},)" +
                   user + "]}";
        QTest::newRow("responses without system prompt or max tokens")
            << "openai"
            << "o3-pro" << 0.2 << qint64(-1) << false << QVariant("") << responses
            << R"({"model":"o3-pro","input":[)" + user + "]}";
    }

    void body() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(double, temperature);
        QFETCH(qint64, maxTokens);
        QFETCH(bool, thinking);
        QFETCH(QVariant, systemPrompt);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);

        LLMConfig config = makeConfig(provider, modelId, m_server->baseUrl() + "/v1");
        config.temperature = temperature;
        if (maxTokens >= 0)
            config.maxTokens = maxTokens;
        config.thinkingEnabled = thinking;
        const std::optional<QString> system =
            systemPrompt.isNull() ? std::nullopt : std::optional<QString>(systemPrompt.toString());

        const RecordedRequest request = roundTrip(config, system);
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(QString::fromUtf8(request.path), path);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        const json sent = jsonOf(request.body);
        const json expected = jsonOf(body);
        QVERIFY2(sent == expected, (sent.dump() + "\nexpected\n" + expected.dump()).c_str());
    }

    void headers_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QVariant>("apiKey"); // null: absent
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("xApiKey");
        QTest::addColumn<QByteArray>("anthropicVersion");

        const QByteArray none;
        QTest::newRow("chat with key")
            << "openai"
            << "gpt-4o" << QVariant("sk-1") << QByteArray("Bearer sk-1") << none << none;
        QTest::newRow("chat without key") << "ollama"
                                          << "llama3" << QVariant() << none << none << none;
        QTest::newRow("chat with empty key") << "custom"
                                             << "m" << QVariant("") << none << none << none;
        QTest::newRow("anthropic with key")
            << "anthropic"
            << "claude" << QVariant("ak-2") << none << QByteArray("ak-2") << QByteArray("2023-06-01");
        QTest::newRow("anthropic without key")
            << "anthropic"
            << "claude" << QVariant() << none << none << QByteArray("2023-06-01");
        QTest::newRow("responses with key")
            << "openai"
            << "o3-pro" << QVariant("sk-3") << QByteArray("Bearer sk-3") << none << none;
        QTest::newRow("responses without key") << "openai"
                                               << "o3-pro" << QVariant() << none << none << none;
    }

    void headers() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(QVariant, apiKey);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, xApiKey);
        QFETCH(QByteArray, anthropicVersion);

        const LLMConfig config =
            makeConfig(provider, modelId, m_server->baseUrl(),
                       apiKey.isNull() ? std::nullopt : std::optional<QString>(apiKey.toString()));
        const RecordedRequest request = roundTrip(config, std::nullopt);
        QCOMPARE(m_server->requests().size(), 1);
        // Absent means absent: not an empty value.
        QCOMPARE(request.hasHeader("Authorization"), !authorization.isNull());
        QCOMPARE(request.header("Authorization"), authorization);
        QCOMPARE(request.hasHeader("x-api-key"), !xApiKey.isNull());
        QCOMPARE(request.header("x-api-key"), xApiKey);
        QCOMPARE(request.hasHeader("anthropic-version"), !anthropicVersion.isNull());
        QCOMPARE(request.header("anthropic-version"), anthropicVersion);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void baseUrlSlashesAreTrimmed_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("none") << ""
                              << "/v1";
        QTest::newRow("trailing") << ""
                                  << "/v1/";
        QTest::newRow("several trailing") << ""
                                          << "/v1///";
        QTest::newRow("leading and trailing") << "//"
                                              << "/v1/";
    }

    void baseUrlSlashesAreTrimmed() {
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        for (const QString& provider : {QStringLiteral("openai"), QStringLiteral("anthropic")}) {
            m_server->clearRequests();
            roundTrip(makeConfig(provider, "gpt-4o", prefix + m_server->baseUrl() + suffix), std::nullopt);
            QCOMPARE(m_server->requests().size(), 1);
            QCOMPARE(m_server->requests().at(0).path,
                     provider == "openai" ? QByteArray("/v1/chat/completions") : QByteArray("/v1/messages"));
        }
    }

    void invalidBaseUrl_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("description");
        QTest::newRow("blank") << "custom"
                               << "m"
                               << " "
                               << "Invalid URL:  ";
        QTest::newRow("no scheme") << "ollama"
                                   << "m"
                                   << "localhost:11434/v1/"
                                   << "Invalid URL: localhost:11434/v1";
        QTest::newRow("other scheme") << "anthropic"
                                      << "m"
                                      << "ftp://example.com/"
                                      << "Invalid URL: ftp://example.com";
        QTest::newRow("no host") << "openai"
                                 << "o3-pro"
                                 << "https:///v1"
                                 << "Invalid URL: https:///v1";
        QTest::newRow("scheme only") << "custom"
                                     << "m"
                                     << "http://"
                                     << "Invalid URL: http:";
        QTest::newRow("space inside") << "custom"
                                      << "m"
                                      << "http://exa mple.com"
                                      << "Invalid URL: http://exa mple.com";
    }

    void invalidBaseUrl() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(QString, baseUrl);
        QFETCH(QString, description);
        LLMService service;
        const auto outcome = invokeOnce(service, makeConfig(provider, modelId, baseUrl));
        QVERIFY(outcome.finished);
        QVERIFY(outcome.threw<LLMError>());
        QCOMPARE(outcome.errorText(), description);
        QVERIFY(m_server->requests().isEmpty());
    }

    void buildersShareTheRequestSettings() {
        const LLMConfig config = makeConfig("openai", "gpt-4o", "https://api.example.com/v1/");
        for (const PreparedRequest& prepared :
             {LLMService::buildOpenAIRequest(userTurn(), std::nullopt, config),
              LLMService::buildAnthropicRequest(userTurn(), std::nullopt, config),
              LLMService::buildResponsesRequest(userTurn(), std::nullopt, config)}) {
            QVERIFY(prepared.url.toString().startsWith("https://api.example.com/v1/"));
            QCOMPARE(prepared.request.rawHeader("Content-Type"), QByteArray("application/json"));
        }
    }

    // Models that think before answering send nothing for minutes; only they get the session's limit.
    void idleLimit_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<bool>("thinking");
        QTest::addColumn<bool>("thinksLong");
        QTest::newRow("chat model") << "openai"
                                    << "gpt-4o" << false << false;
        QTest::newRow("chat reasoning model") << "openai"
                                              << "o4-mini" << false << true;
        QTest::newRow("anthropic") << "anthropic"
                                   << "claude-sonnet-4" << false << false;
        QTest::newRow("anthropic with thinking") << "anthropic"
                                                 << "claude-sonnet-4" << true << true;
        QTest::newRow("responses dialect") << "openai"
                                           << "o3-pro" << false << true;
    }

    void idleLimit() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(bool, thinking);
        QFETCH(bool, thinksLong);
        LLMConfig config = makeConfig(provider, modelId, "https://api.example.com/v1");
        config.thinkingEnabled = thinking;
        const PreparedRequest prepared =
            modelId == "o3-pro"       ? LLMService::buildResponsesRequest(userTurn(), std::nullopt, config)
            : provider == "anthropic" ? LLMService::buildAnthropicRequest(userTurn(), std::nullopt, config)
                                      : LLMService::buildOpenAIRequest(userTurn(), std::nullopt, config);
        QCOMPARE(prepared.thinksLong, thinksLong);
        const LLMService service;
        QCOMPARE(service.options().requestTimeout, std::chrono::milliseconds(60'000));
        QCOMPARE(service.options().sessionRequestTimeout, std::chrono::milliseconds(300'000));
    }
};

QTEST_GUILESS_MAIN(RequestTest)

#include "RequestTest.moc"
