// What each model is sent, by the table of model capabilities: every seeded configuration with and without
// a token limit, swept and thinking, and the families with their dated, prefixed and capitalised forms.
#include "InvokeFixture.h"

#include "engine/RunVariants.h"
#include "store/ModelCapabilities.h"

#include <QRegularExpression>
#include <QSet>

using nlohmann::json;

namespace {

// Seeded model ids the services take no temperature from (they answer 400 to any other than the default).
const QSet<QString> seededWithoutTemperature = {"gpt-5",
                                                "gpt-5-mini",
                                                "gpt-5-nano",
                                                "o3",
                                                "o3-pro",
                                                "o3-mini",
                                                "o4-mini",
                                                "openai/gpt-5",
                                                "claude-opus-4-7",
                                                "sonar-reasoning",
                                                "sonar-reasoning-pro"};
// Seeded model ids that take their limit as max_completion_tokens.
const QSet<QString> seededWithCompletionTokens = {"gpt-5",   "gpt-5-mini", "gpt-5-nano",  "o3",
                                                  "o3-mini", "o4-mini",    "openai/gpt-5"};
// Seeded model ids served only on the responses endpoint.
const QSet<QString> seededResponsesOnly = {"o3-pro"};
// Seeded Anthropic model ids whose thinking is asked for in the adaptive form.
const QSet<QString> seededAdaptive = {"claude-opus-4-7", "claude-opus-4-6"};

enum class Dialect { chat, messages, responses };

Dialect dialectOf(const PreparedRequest& request) {
    const QString path = request.url.path();
    if (path.endsWith("/responses"))
        return Dialect::responses;
    return path.endsWith("/messages") ? Dialect::messages : Dialect::chat;
}

json bodyOf(const LLMConfig& config) {
    // As invoke() sends it: the temperature clamped to the provider's range first.
    LLMConfig sent = config;
    sent.temperature = LLMService::clampedTemperature(config.temperature, config.provider);
    return jsonOf(LLMService::prepareRequest(userTurn(), std::nullopt, sent).body);
}

QString describe(const LLMConfig& c) {
    return QStringLiteral("%1 %2 (max %3%4, T %5)")
        .arg(c.provider, c.modelId, c.maxTokens ? QString::number(*c.maxTokens) : QStringLiteral("-"),
             c.thinkingEnabled ? QStringLiteral(", thinking") : QString())
        .arg(c.temperature);
}

// The rules every Anthropic body keeps, whatever the model: a thinking budget of at least 1,024 below
// max_tokens, and an answer that keeps the room the user set.
void verifyThinkingRules(const json& body, const LLMConfig& c, bool adaptive) {
    const QByteArray what = describe(c).toUtf8() + " " + QByteArray::fromStdString(body.dump());
    if (!c.thinkingEnabled) {
        QVERIFY2(!body.contains("thinking"), what);
        return;
    }
    QVERIFY2(body.contains("thinking"), what);
    const qint64 maxTokens = body["max_tokens"].get<qint64>();
    if (adaptive) {
        QVERIFY2(body["thinking"] == json({{"type", "adaptive"}}), what);
        QCOMPARE(maxTokens, c.maxTokens.value_or(16384));
        return;
    }
    QVERIFY2(body["thinking"]["type"] == json("enabled"), what);
    const qint64 budget = body["thinking"]["budget_tokens"].get<qint64>();
    QVERIFY2(budget >= 1024 && budget < maxTokens, what);
    if (c.maxTokens) {
        QVERIFY2(maxTokens >= *c.maxTokens, what);
        // A limit that left the budget no room is the answer's room, with the budget on top.
        if (*c.maxTokens <= budget)
            QCOMPARE(maxTokens - budget, *c.maxTokens);
    }
}

} // namespace

class CapabilityTest : public QObject {
    Q_OBJECT

private slots:
    void everySeededConfiguration_data() {
        QTest::addColumn<qint64>("maxTokens"); // -1: not set
        QTest::newRow("no max tokens") << qint64(-1);
        QTest::newRow("max tokens 4096") << qint64(4096);
        QTest::newRow("max tokens at the budget") << qint64(10000);
        QTest::newRow("max tokens above the budget") << qint64(32000);
    }

    void everySeededConfiguration() {
        QFETCH(qint64, maxTokens);
        QCOMPARE(LLMConfig::defaultConfigs().size(), 45);
        for (LLMConfig seeded : LLMConfig::defaultConfigs()) {
            if (maxTokens >= 0)
                seeded.maxTokens = maxTokens;
            const QString id = seeded.modelId;
            const bool noTemperature = seededWithoutTemperature.contains(id);

            // The sweep: one run for a model with a fixed temperature, five otherwise.
            const QList<LLMConfig> swept = RunVariants::expand({seeded}, true, false);
            QVERIFY2(swept.size() == (noTemperature ? 1 : 5), qPrintable(id));
            QCOMPARE(RunVariants::runSummary({seeded}, true, false).total, int(swept.size()));
            QCOMPARE(RunVariants::rowBadges(seeded, true, false).sweep.value_or(QString()),
                     noTemperature ? QStringLiteral("fixed temperature") : QStringLiteral("5T"));

            // Thinking adds a variant to Anthropic models only.
            const QList<LLMConfig> runs = swept + RunVariants::expand({seeded}, false, true).mid(1);
            for (const LLMConfig& c : runs) {
                const json body = bodyOf(c);
                const QByteArray what = describe(c).toUtf8() + " " + QByteArray::fromStdString(body.dump());
                const PreparedRequest request = LLMService::prepareRequest(userTurn(), std::nullopt, c);
                const Dialect dialect = dialectOf(request);

                QCOMPARE(dialect == Dialect::responses, seededResponsesOnly.contains(id));
                QCOMPARE(dialect == Dialect::messages, c.provider == "anthropic");
                if (noTemperature || dialect == Dialect::responses)
                    QVERIFY2(!body.contains("temperature"), what);
                else if (c.thinkingEnabled)
                    QVERIFY2(body["temperature"] == json(1.0), what);
                else
                    QVERIFY2(body["temperature"] ==
                                 json(LLMService::clampedTemperature(c.temperature, c.provider)),
                             what);

                switch (dialect) {
                case Dialect::chat: {
                    const bool completion = seededWithCompletionTokens.contains(id);
                    QVERIFY2(!body.contains(completion ? "max_tokens" : "max_completion_tokens"), what);
                    const char* member = completion ? "max_completion_tokens" : "max_tokens";
                    if (c.maxTokens)
                        QVERIFY2(body[member] == json(*c.maxTokens), what);
                    else
                        QVERIFY2(!body.contains(member), what);
                    break;
                }
                case Dialect::responses:
                    QVERIFY2(body.contains("input") && !body.contains("messages"), what);
                    QVERIFY2(!body.contains("max_tokens") && !body.contains("max_completion_tokens"), what);
                    if (c.maxTokens)
                        QVERIFY2(body["max_output_tokens"] == json(*c.maxTokens), what);
                    break;
                case Dialect::messages:
                    verifyThinkingRules(body, c, seededAdaptive.contains(id));
                    if (!c.thinkingEnabled)
                        QCOMPARE(body["max_tokens"].get<qint64>(), c.maxTokens.value_or(8192));
                    break;
                }
            }
        }
    }

    // Families by their forms: dated suffixes, provider prefixes and capitals belong to the family; other
    // models of similar names do not, and a model the table does not know is sent as it always was.
    void families_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<bool>("thinking");
        QTest::addColumn<QString>("dialect");      // "chat", "messages", "responses"
        QTest::addColumn<bool>("temperature");     // a temperature member is sent
        QTest::addColumn<QString>("limitMember");  // the member that carries max tokens 2000
        QTest::addColumn<QString>("thinkingType"); // "", "enabled", "adaptive"

        auto row = [](const char* name, const char* provider, const char* modelId,
                      bool thinking = false) -> QTestData& {
            return QTest::newRow(name) << provider << modelId << thinking;
        };
        row("gpt-5 dated", "openai", "gpt-5-2025-08-07") << "chat" << false << "max_completion_tokens"
                                                         << "";
        row("gpt-5-mini capitals", "openai", "GPT-5-Mini") << "chat" << false << "max_completion_tokens"
                                                           << "";
        row("gpt-5-nano on OpenRouter", "openrouter", "openai/gpt-5-nano")
            << "chat" << false << "max_completion_tokens"
            << "";
        row("gpt-5 on a custom endpoint", "custom", "gpt-5") << "chat" << false << "max_completion_tokens"
                                                             << "";
        row("gpt-5-chat-latest is no gpt-5 form", "openai", "gpt-5-chat-latest")
            << "chat" << true << "max_tokens"
            << "";
        row("gpt-5.4 is not in the table", "openai", "gpt-5.4") << "chat" << true << "max_tokens"
                                                                << "";
        row("o1 with a suffix", "openai", "o1-preview") << "chat" << false << "max_completion_tokens"
                                                        << "";
        row("o4-mini dated", "openai", "o4-mini-2025-04-16") << "chat" << false << "max_completion_tokens"
                                                             << "";
        row("o3-mini on OpenRouter", "openrouter", "openai/o3-mini")
            << "chat" << false << "max_completion_tokens"
            << "";
        row("gpt-4o is sent as always", "openai", "gpt-4o") << "chat" << true << "max_tokens"
                                                            << "";
        row("a name starting with o is no o-series", "groq", "openhermes") << "chat" << true << "max_tokens"
                                                                           << "";
        row("-reasoning keeps its temperature rule", "perplexity", "sonar-reasoning")
            << "chat" << false << "max_tokens"
            << "";

        row("o3-pro dated", "openai", "o3-pro-2025-06-10") << "responses" << false << "max_output_tokens"
                                                           << "";
        row("o1-pro", "openai", "O1-PRO") << "responses" << false << "max_output_tokens"
                                          << "";
        row("gpt-5-pro", "openai", "gpt-5-pro") << "responses" << false << "max_output_tokens"
                                                << "";
        row("gpt-5-codex", "openai", "gpt-5-codex") << "responses" << false << "max_output_tokens"
                                                    << "";
        row("deep research", "openai", "o4-mini-deep-research-2025-06-26")
            << "responses" << false << "max_output_tokens"
            << "";
        row("codex-mini-latest is not listed as responses-only", "openai", "codex-mini-latest")
            << "chat" << true << "max_tokens"
            << "";
        row("o3-pro on OpenRouter stays on chat", "openrouter", "openai/o3-pro")
            << "chat" << false << "max_completion_tokens"
            << "";

        row("opus 4.7", "anthropic", "claude-opus-4-7") << "messages" << false << "max_tokens"
                                                        << "";
        row("opus 4.7 thinking", "anthropic", "claude-opus-4-7", true) << "messages" << false << "max_tokens"
                                                                       << "adaptive";
        row("opus 4.7 dated", "anthropic", "claude-opus-4-7-20260416") << "messages" << false << "max_tokens"
                                                                       << "";
        row("opus 4.7 on OpenRouter", "openrouter", "anthropic/claude-opus-4.7")
            << "chat" << false << "max_tokens"
            << "";
        row("opus 5", "anthropic", "claude-opus-5") << "messages" << false << "max_tokens"
                                                    << "";
        row("opus 4.6 keeps its temperature", "anthropic", "claude-opus-4-6")
            << "messages" << true << "max_tokens"
            << "";
        row("opus 4.6 thinking is adaptive", "anthropic", "claude-opus-4-6", true)
            << "messages" << true << "max_tokens"
            << "adaptive";
        row("sonnet 4.6 thinking with a budget", "anthropic", "claude-sonnet-4-6", true)
            << "messages" << true << "max_tokens"
            << "enabled";
        row("opus 4.1 is not after 4.6", "anthropic", "claude-opus-4-1") << "messages" << true << "max_tokens"
                                                                         << "";
    }

    void families() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(bool, thinking);
        QFETCH(QString, dialect);
        QFETCH(bool, temperature);
        QFETCH(QString, limitMember);
        QFETCH(QString, thinkingType);

        LLMConfig c = makeConfig(provider, modelId, QStringLiteral("https://example.test/v1"));
        c.maxTokens = 2000;
        c.thinkingEnabled = thinking;
        const PreparedRequest request = LLMService::prepareRequest(userTurn(), std::nullopt, c);
        const json body = jsonOf(request.body);
        const QByteArray what = QByteArray::fromStdString(body.dump());
        const QString path = request.url.path();
        QVERIFY2(path == "/v1/" + (dialect == "chat" ? QStringLiteral("chat/completions") : dialect), what);
        QVERIFY2(body.contains("temperature") == temperature, what);
        for (const char* member : {"max_tokens", "max_completion_tokens", "max_output_tokens"}) {
            if (limitMember == QLatin1String(member))
                QVERIFY2(body[member].get<qint64>() >= 2000, what);
            else
                QVERIFY2(!body.contains(member), what);
        }
        if (thinkingType.isEmpty())
            QVERIFY2(!body.contains("thinking"), what);
        else
            QVERIFY2(body["thinking"]["type"] == json(thinkingType.toStdString()), what);
        if (dialect == "messages")
            verifyThinkingRules(body, c, thinkingType == "adaptive");
        // A model whose temperature is fixed is swept once.
        QCOMPARE(RunVariants::expand({c}, true, false).size(), temperature ? 5 : 1);
    }

    // Every rule of the table says where it was read and when; every family it names is matched by its
    // own id, so a misspelt match kind cannot leave a rule silently unused.
    void everyRuleIsSourcedAndMatches() {
        const QList<ModelCapabilityRule>& rules = ModelCapabilities::rules();
        QVERIFY(rules.size() >= 6);
        const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        for (const ModelCapabilityRule& rule : rules) {
            QVERIFY2(!ModelCapabilities::sourceCitation(rule.source).isEmpty(), qPrintable(rule.source));
            QVERIFY2(date.match(rule.date).hasMatch(), qPrintable(rule.date));
            QVERIFY(!rule.says.isEmpty());
            QVERIFY(rule.match == "family" || rule.match == "dated" || rule.match == "contains");
            QVERIFY(rule.grants != ModelCapabilities{});
            for (const QString& family : rule.families) {
                const QString id = rule.match == "contains" ? "x" + family + "-y" : family;
                QVERIFY2(ModelCapabilities::matches(family, rule.match, id), qPrintable(family));
                const QString provider =
                    rule.providers.isEmpty() ? QStringLiteral("openai") : rule.providers.first();
                const ModelCapabilities caps = ModelCapabilities::of(provider, id);
                QVERIFY2(!rule.grants.reasoning || caps.reasoning, qPrintable(family));
                QVERIFY2(!rule.grants.fixedTemperature || caps.fixedTemperature, qPrintable(family));
                QVERIFY2(!rule.grants.responsesOnly || caps.responsesOnly, qPrintable(family));
                QVERIFY2(!rule.grants.adaptiveThinking || caps.adaptiveThinking, qPrintable(family));
            }
        }
    }
};

QTEST_GUILESS_MAIN(CapabilityTest)
#include "CapabilityTest.moc"
