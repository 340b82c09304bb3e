// Provider facts, the colour helper, the derived configuration properties and date coding.
#include "store/DateCoding.h"
#include "store/LLMConfig.h"
#include "store/LLMProvider.h"

#include <QColor>
#include <QtTest>

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void providerTable_data();
    void providerTable();
    void rawValueLookup_data();
    void rawValueLookup();
    void colorFromHex_data();
    void colorFromHex();
    void effectiveBaseUrl_data();
    void effectiveBaseUrl();
    void isReasoningModel_data();
    void isReasoningModel();
    void unrunnableReason_data();
    void unrunnableReason();
    void equalityCoversEveryField();
    void dates_data();
    void dates();
};

void TestCatalogue::providerTable_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path"); // "-" means no default address
    QTest::addColumn<bool>("hasKeyPage");
    QTest::addColumn<bool>("needsKey");
    QTest::newRow("openai") << 0 << "openai"
                            << "OpenAI"
                            << "#10A37F"
                            << "https" << -1 << "/v1" << true << true;
    QTest::newRow("anthropic") << 1 << "anthropic"
                               << "Anthropic"
                               << "#D97757"
                               << "https" << -1 << "/v1" << true << true;
    QTest::newRow("gemini") << 2 << "gemini"
                            << "Google Gemini"
                            << "#4285F4"
                            << "https" << -1 << "/v1beta/openai" << true << true;
    QTest::newRow("grok") << 3 << "grok"
                          << "xAI Grok"
                          << "#1DA1F2"
                          << "https" << -1 << "/v1" << true << true;
    QTest::newRow("deepseek") << 4 << "deepseek"
                              << "DeepSeek"
                              << "#4D6BFE"
                              << "https" << -1 << "/v1" << true << true;
    QTest::newRow("groq") << 5 << "groq"
                          << "Groq"
                          << "#F55036"
                          << "https" << -1 << "/openai/v1" << true << true;
    QTest::newRow("openrouter") << 6 << "openrouter"
                                << "OpenRouter"
                                << "#6467F2"
                                << "https" << -1 << "/api/v1" << true << true;
    QTest::newRow("perplexity") << 7 << "perplexity"
                                << "Perplexity"
                                << "#20B8CD"
                                << "https" << -1 << "" << true << true;
    QTest::newRow("mistral") << 8 << "mistral"
                             << "Mistral"
                             << "#FA520F"
                             << "https" << -1 << "/v1" << true << true;
    QTest::newRow("cerebras") << 9 << "cerebras"
                              << "Cerebras"
                              << "#C7402F"
                              << "https" << -1 << "/v1" << true << true;
    QTest::newRow("ollama") << 10 << "ollama"
                            << "Ollama"
                            << "#FFFFFF"
                            << "http" << 11434 << "/v1" << false << false;
    QTest::newRow("mlx") << 11 << "mlx"
                         << "MLX (Local)"
                         << "#7C3AED"
                         << "" << -1 << "-" << false << false;
    QTest::newRow("custom") << 12 << "custom"
                            << "Custom"
                            << "#6B7280"
                            << "" << -1 << "-" << false << false;
}

void TestCatalogue::providerTable() {
    QFETCH(int, index);
    QFETCH(QString, raw);
    QFETCH(QString, name);
    QFETCH(QString, color);
    QFETCH(QString, scheme);
    QFETCH(int, port);
    QFETCH(QString, path);
    QFETCH(bool, hasKeyPage);
    QFETCH(bool, needsKey);

    QCOMPARE(LLMProvider::allCases().size(), 13);
    const LLMProvider p = LLMProvider::allCases().at(index);
    QCOMPARE(p.rawValue(), raw);
    QCOMPARE(p.displayName(), name);
    QCOMPARE(p.color(), color);
    QCOMPARE(p.needsAPIKey(), needsKey);
    QCOMPARE(LLMProvider::hostedCases().contains(p), needsKey);
    QCOMPARE(p.apiKeyURL().has_value(), hasKeyPage);
    if (hasKeyPage)
        QCOMPARE(p.apiKeyURL()->scheme(), QStringLiteral("https"));
    if (path == "-") {
        QVERIFY(!p.defaultBaseUrl().has_value());
        return;
    }
    const QUrl url(*p.defaultBaseUrl());
    QCOMPARE(url.scheme(), scheme);
    QCOMPARE(url.port(), port);
    QCOMPARE(url.path(), path);
    QVERIFY(!url.host().isEmpty());
    if (raw == "ollama")
        QCOMPARE(url.host(), QStringLiteral("localhost"));
    // The Perplexity default is the bare origin: no trailing slash to double up when paths are appended.
    QVERIFY(!p.defaultBaseUrl()->endsWith(QLatin1Char('/')));
}

void TestCatalogue::rawValueLookup_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected"); // empty: unknown
    QTest::newRow("exact") << "ollama"
                           << "ollama";
    QTest::newRow("display name") << "Ollama"
                                  << "";
    QTest::newRow("leading blank") << " openai"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("custom") << "custom"
                            << "custom";
}

void TestCatalogue::rawValueLookup() {
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    const auto p = LLMProvider::fromRawValue(raw);
    QCOMPARE(p.has_value(), !expected.isEmpty());
    if (p)
        QCOMPARE(p->rawValue(), expected);
}

void TestCatalogue::colorFromHex_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("grey");
    QTest::newRow("catalogue") << "#10A37F" << 16 << 163 << 127 << false;
    QTest::newRow("lower case, no sign") << "10a37f" << 16 << 163 << 127 << false;
    QTest::newRow("trailing punctuation") << "#10A37F;" << 16 << 163 << 127 << false;
    QTest::newRow("three digits") << "#FFF" << 0 << 0 << 0 << true;
    QTest::newRow("eight digits") << "#10A37FFF" << 0 << 0 << 0 << true;
    QTest::newRow("empty") << "" << 0 << 0 << 0 << true;
    QTest::newRow("not hex") << "zzzzzz" << 0 << 0 << 0 << false;
    QTest::newRow("digits stop at first non-hex") << "12zz34" << 0 << 0 << 0x12 << false;
    QTest::newRow("0x prefix counts toward length") << "0x10A3" << 0 << 0x10 << 0xA3 << false;
    // Length is counted in user-perceived characters, trimming goes by whole characters.
    QTest::newRow("letter beyond 16 bits inside")
        << QString::fromUtf8("1\U0001D4002345") << 0 << 0 << 1 << false;
    QTest::newRow("letter beyond 16 bits at the end")
        << QString::fromUtf8("#10A37F\U0001D400") << 0 << 0 << 0 << true;
    QTest::newRow("combining mark inside") << QString::fromUtf8("10A3\u03017F") << 0 << 0x10 << 0xA3 << false;
}

void TestCatalogue::colorFromHex() {
    QFETCH(QString, hex);
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(bool, grey);
    const QColor c = ::colorFromHex(hex);
    QCOMPARE(c.spec(), QColor::Rgb);
    QCOMPARE(c.alphaF(), 1.0f);
    // QColor keeps 16 bits a channel: equal within one step of that resolution.
    const auto near = [](float actual, float expected) { return qAbs(actual - expected) <= 1.0f / 65535.0f; };
    const float er = grey ? 0.5f : r / 255.0f, eg = grey ? 0.5f : g / 255.0f, eb = grey ? 0.5f : b / 255.0f;
    QVERIFY2(near(c.redF(), er) && near(c.greenF(), eg) && near(c.blueF(), eb),
             qPrintable(QString("got %1 %2 %3").arg(c.redF()).arg(c.greenF()).arg(c.blueF())));
}

static LLMConfig config(const QString& provider, const QString& modelId = "m") {
    LLMConfig c;
    c.id = newRecordId();
    c.name = "Test";
    c.provider = provider;
    c.modelId = modelId;
    return c;
}

void TestCatalogue::effectiveBaseUrl_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QVariant>("baseUrl"); // invalid: absent
    QTest::addColumn<QString>("expected");
    const QString openaiDefault = *LLMProvider(LLMProvider::openai).defaultBaseUrl();
    QTest::newRow("gemini empty") << "gemini" << QVariant(QString(""))
                                  << *LLMProvider(LLMProvider::gemini).defaultBaseUrl();
    // Never another service's address: the request fails as an invalid URL before it is sent.
    QTest::newRow("custom absent") << "custom" << QVariant() << "";
    QTest::newRow("custom empty") << "custom" << QVariant(QString("")) << "";
    QTest::newRow("mlx absent") << "mlx" << QVariant() << openaiDefault;
    QTest::newRow("unknown") << "Nope" << QVariant() << openaiDefault;
    QTest::newRow("blank kept") << "groq" << QVariant(QString(" ")) << " ";
    QTest::newRow("own address") << "custom" << QVariant(QString("http://127.0.0.1:9/v1/"))
                                 << "http://127.0.0.1:9/v1/";
}

void TestCatalogue::effectiveBaseUrl() {
    QFETCH(QString, provider);
    QFETCH(QVariant, baseUrl);
    QFETCH(QString, expected);
    LLMConfig c = config(provider);
    if (baseUrl.isValid())
        c.baseUrl = baseUrl.toString();
    QCOMPARE(c.effectiveBaseUrl(), expected);
}

void TestCatalogue::isReasoningModel_data() {
    QTest::addColumn<QString>("modelId");
    QTest::addColumn<bool>("expected");
    QTest::newRow("o3-mini") << "o3-mini" << true;
    QTest::newRow("O4-MINI") << "O4-MINI" << true;
    QTest::newRow("o1") << "o1" << true;
    QTest::newRow("sonar-reasoning-pro") << "sonar-reasoning-pro" << true;
    QTest::newRow("deepseek-reasoner") << "deepseek-reasoner" << false;
    QTest::newRow("gpt-4o") << "gpt-4o" << false;
    QTest::newRow("gpt-5") << "gpt-5" << true;
    QTest::newRow("gpt-5-nano dated") << "gpt-5-nano-2025-08-07" << true;
    QTest::newRow("gpt-5 on OpenRouter") << "openai/gpt-5" << true;
    QTest::newRow("gpt-5-chat-latest") << "gpt-5-chat-latest" << false;
    QTest::newRow("opus 4.7 is no reasoning model") << "claude-opus-4-7" << false;
}

void TestCatalogue::isReasoningModel() {
    QFETCH(QString, modelId);
    QFETCH(bool, expected);
    QCOMPARE(config("openai", modelId).isReasoningModel(), expected);
}

void TestCatalogue::unrunnableReason_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("excluded");
    QTest::addColumn<bool>("hasKey");
    QTest::addColumn<QString>("expected"); // empty: runnable
    QTest::newRow("unknown wins") << "Ollama" << false << false << false << "unknown provider";
    QTest::newRow("disabled before excluded") << "groq" << false << true << true << "disabled";
    QTest::newRow("excluded") << "groq" << true << true << true << "provider excluded";
    QTest::newRow("excluded local") << "ollama" << true << true << false << "provider excluded";
    QTest::newRow("custom needs no key") << "custom" << true << false << false << "";
    QTest::newRow("custom needs its address")
        << "custom-no-address" << true << false << false << "no base address";
    QTest::newRow("disabled before the address")
        << "custom-no-address" << false << false << false << "disabled";
    QTest::newRow("mlx needs no key") << "mlx" << true << false << false << "";
    QTest::newRow("no key") << "openai" << true << false << false << "no API key";
    QTest::newRow("key") << "openai" << true << false << true << "";
}

void TestCatalogue::unrunnableReason() {
    QFETCH(QString, provider);
    QFETCH(bool, enabled);
    QFETCH(bool, excluded);
    QFETCH(bool, hasKey);
    QFETCH(QString, expected);
    // A custom endpoint is runnable only with an address; blank text counts as none.
    const bool noAddress = provider == QStringLiteral("custom-no-address");
    if (noAddress)
        provider = QStringLiteral("custom");
    LLMConfig c = config(provider);
    c.baseUrl =
        noAddress ? std::optional<QString>(QStringLiteral("  ")) : QStringLiteral("http://127.0.0.1:9/v1");
    c.isEnabled = enabled;
    QSet<LLMProvider> excludedSet, keys;
    if (auto p = LLMProvider::fromRawValue(provider)) {
        if (excluded)
            excludedSet.insert(*p);
        if (hasKey)
            keys.insert(*p);
    }
    // Unrelated providers in the sets change nothing.
    keys.insert(LLMProvider::mistral);
    const auto reason = c.unrunnableReason(excludedSet, keys);
    QCOMPARE(reason.value_or(QString()), expected);
}

void TestCatalogue::equalityCoversEveryField() {
    LLMConfig base = config("openai", "gpt-4o");
    base.createdAt = base.updatedAt = currentDatabaseDate();
    QCOMPARE(base, base);
    QList<std::function<void(LLMConfig&)>> changes = {
        [](LLMConfig& c) { c.id = "X"; },
        [](LLMConfig& c) { c.name = "Other"; },
        [](LLMConfig& c) { c.provider = "groq"; },
        [](LLMConfig& c) { c.baseUrl = QString(); },
        [](LLMConfig& c) { c.apiKey = "k"; },
        [](LLMConfig& c) { c.modelId = "x"; },
        [](LLMConfig& c) { c.temperature = 0.2; },
        [](LLMConfig& c) { c.maxTokens = 10; },
        [](LLMConfig& c) { c.isEnabled = false; },
        [](LLMConfig& c) { c.sortOrder = 4; },
        [](LLMConfig& c) { c.createdAt = c.createdAt.addMSecs(1); },
        [](LLMConfig& c) { c.updatedAt = c.updatedAt.addMSecs(1); },
        [](LLMConfig& c) { c.tempMin = 0.1; },
        [](LLMConfig& c) { c.tempMax = 1.1; },
        [](LLMConfig& c) { c.thinkingEnabled = true; },
        [](LLMConfig& c) { c.isVariant = true; },
    };
    for (int i = 0; i < changes.size(); ++i) {
        LLMConfig other = base;
        changes[i](other);
        QVERIFY2(!(other == base), qPrintable(QString("field %1 ignored by equality").arg(i + 1)));
        QVERIFY2(qHash(other) != qHash(base), qPrintable(QString("field %1 ignored by hash").arg(i + 1)));
    }
}

void TestCatalogue::dates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDate d(2025, 1, 31);
    QTest::newRow("full") << "2025-01-31 14:05:09.123" << QDateTime(d, QTime(14, 5, 9, 123), Qt::UTC);
    QTest::newRow("no millis") << "2025-01-31 14:05:09" << QDateTime(d, QTime(14, 5, 9), Qt::UTC);
    QTest::newRow("no seconds") << "2025-01-31 14:05" << QDateTime(d, QTime(14, 5), Qt::UTC);
    QTest::newRow("date only") << "2025-01-31" << QDateTime(d, QTime(0, 0), Qt::UTC);
    QTest::newRow("iso T") << "2025-01-31T14:05:09.5" << QDateTime(d, QTime(14, 5, 9, 500), Qt::UTC);
    QTest::newRow("garbage") << "yesterday" << QDateTime();
}

void TestCatalogue::dates() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const auto decoded = decodeDatabaseDate(text);
    QCOMPARE(decoded.has_value(), expected.isValid());
    if (decoded)
        QCOMPARE(*decoded, expected);
    // Round trip of the stored form, whatever the local time zone.
    const QDateTime now = currentDatabaseDate();
    const QString encoded = encodeDatabaseDate(now.toLocalTime());
    QVERIFY(QRegularExpression(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}$)").match(encoded).hasMatch());
    QCOMPARE(*decodeDatabaseDate(encoded), now);
    QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                .match(newRecordId())
                .hasMatch());
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "CatalogueTest.moc"
