#include "engine/RunVariants.h"

#include <QRegularExpression>
#include <QTest>

using namespace RunVariants;
using OptDouble = std::optional<double>;
Q_DECLARE_METATYPE(OptDouble)

namespace {

LLMConfig config(QString name, QString provider, QString modelId, OptDouble tempMin = std::nullopt,
                 OptDouble tempMax = std::nullopt) {
    LLMConfig c;
    c.id = name.toUpper() + "-ID";
    c.name = name;
    c.provider = provider;
    c.modelId = modelId;
    c.temperature = 0.9;
    c.maxTokens = 2048;
    c.apiKey = QString("key");
    c.sortOrder = 4;
    c.tempMin = tempMin;
    c.tempMax = tempMax;
    return c;
}

// A variant differs from its source only in the fields the variant kind changes.
void verifyCopiedFrom(const LLMConfig& variant, const LLMConfig& source) {
    LLMConfig normalized = variant;
    normalized.id = source.id;
    normalized.name = source.name;
    normalized.temperature = source.temperature;
    normalized.thinkingEnabled = source.thinkingEnabled;
    normalized.isVariant = source.isVariant;
    QCOMPARE(normalized, source);
    QVERIFY(variant.isVariant);
    QVERIFY(variant.id != source.id);
    QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                .match(variant.id)
                .hasMatch());
}

} // namespace

class TestVariants : public QObject {
    Q_OBJECT

private slots:
    void sweep_data() {
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<OptDouble>("tempMin");
        QTest::addColumn<OptDouble>("tempMax");
        QTest::addColumn<QList<double>>("temperatures");
        QTest::addColumn<QStringList>("suffixes"); // of the expansion with the sweep on
        QTest::addColumn<QString>("badge");

        const QStringList five{" (T:0.0)", " (T:0.3)", " (T:0.7)", " (T:1.0)", " (T:1.5)"};
        QTest::newRow("unbounded") << "gpt-4o" << OptDouble() << OptDouble()
                                   << QList<double>{0.0, 0.3, 0.7, 1.0, 1.5} << five << "5T";
        QTest::newRow("0.5 to 1.2") << "gpt-4o" << OptDouble(0.5) << OptDouble(1.2) << QList<double>{0.7, 1.0}
                                    << QStringList{" (T:0.7)", " (T:1.0)"} << "2T";
        QTest::newRow("0.0 to 0.0") << "gpt-4o" << OptDouble(0.0) << OptDouble(0.0) << QList<double>{0.0}
                                    << QStringList{" (T:0.0)"} << "1T";
        QTest::newRow("bounds are inclusive")
            << "gpt-4o" << OptDouble(0.3) << OptDouble(1.0) << QList<double>{0.3, 0.7, 1.0}
            << QStringList{" (T:0.3)", " (T:0.7)", " (T:1.0)"} << "3T";
        QTest::newRow("only a minimum")
            << "gpt-4o" << OptDouble(1.0) << OptDouble() << QList<double>{1.0, 1.5}
            << QStringList{" (T:1.0)", " (T:1.5)"} << "2T";
        // No value in range: the configuration runs as it is.
        QTest::newRow("1.6 to 2.0") << "gpt-4o" << OptDouble(1.6) << OptDouble(2.0) << QList<double>{}
                                    << QStringList{""} << "";
        // Models the services take no temperature from run once; the row says why.
        QTest::newRow("o3-mini") << "o3-mini" << OptDouble() << OptDouble()
                                 << QList<double>{0.0, 0.3, 0.7, 1.0, 1.5} << QStringList{""}
                                 << "fixed temperature";
        QTest::newRow("-reasoning") << "sonar-Reasoning-pro" << OptDouble() << OptDouble()
                                    << QList<double>{0.0, 0.3, 0.7, 1.0, 1.5} << QStringList{""}
                                    << "fixed temperature";
        QTest::newRow("gpt-5 dated") << "gpt-5-mini-2025-08-07" << OptDouble() << OptDouble()
                                     << QList<double>{0.0, 0.3, 0.7, 1.0, 1.5} << QStringList{""}
                                     << "fixed temperature";
        QTest::newRow("opus 4.7") << "claude-opus-4-7" << OptDouble() << OptDouble()
                                  << QList<double>{0.0, 0.3, 0.7, 1.0, 1.5} << QStringList{""}
                                  << "fixed temperature";
        QTest::newRow("responses-only")
            << "o1-pro" << OptDouble() << OptDouble() << QList<double>{0.0, 0.3, 0.7, 1.0, 1.5}
            << QStringList{""} << "fixed temperature";
    }

    void sweep() {
        QFETCH(QString, modelId);
        QFETCH(OptDouble, tempMin);
        QFETCH(OptDouble, tempMax);
        QFETCH(QList<double>, temperatures);
        QFETCH(QStringList, suffixes);
        QFETCH(QString, badge);

        const LLMConfig source = config("Model", "openai", modelId, tempMin, tempMax);
        QCOMPARE(sweepTemperatures(source), temperatures);

        const QList<LLMConfig> expanded = expand({source}, true, true);
        QCOMPARE(expanded.size(), suffixes.size());
        const bool swept = suffixes != QStringList{""};
        for (qsizetype i = 0; i < expanded.size(); ++i) {
            QCOMPARE(expanded[i].name, "Model" + suffixes[i]);
            if (swept) {
                QCOMPARE(expanded[i].temperature, temperatures[i]);
                verifyCopiedFrom(expanded[i], source);
            } else {
                QCOMPARE(expanded[i], source);
            }
        }

        const RunSummary summary = runSummary({source}, true, false);
        QCOMPARE(summary, (RunSummary{1, int(suffixes.size()) - 1, int(suffixes.size())}));
        QCOMPARE(rowBadges(source, true, true),
                 (RowBadges{badge.isEmpty() ? std::nullopt : std::optional<QString>(badge), false}));
        // With the switch off nothing changes.
        QCOMPARE(expand({source}, false, false), QList<LLMConfig>{source});
        QCOMPARE(runSummary({source}, false, false), (RunSummary{1, 0, 1}));
        QCOMPARE(rowBadges(source, false, false), RowBadges{});
    }

    // A fixed-temperature model still gets its Thinking variant; the sweep leaves it one run.
    void fixedTemperatureWithThinking() {
        const LLMConfig opus = config("Opus", "anthropic", "claude-opus-4-7");
        const QList<LLMConfig> expanded = expand({opus}, true, true);
        QCOMPARE(expanded.size(), 2);
        QCOMPARE(expanded[0], opus);
        QCOMPARE(expanded[1].name, QString("Opus (Thinking)"));
        QCOMPARE(runSummary({opus}, true, true), (RunSummary{1, 1, 2}));
        QCOMPARE(rowBadges(opus, true, true), (RowBadges{QString("fixed temperature"), true}));
    }

    void sweepAndThinkingForAnthropic() {
        const LLMConfig claude = config("Claude", "anthropic", "claude-sonnet");
        const LLMConfig gpt = config("GPT", "openai", "gpt-4o", 0.5, 1.2);
        const LLMConfig routed = config("Routed", "openrouter", "anthropic/claude-sonnet");

        const QList<LLMConfig> expanded = expand({claude, gpt, routed}, true, true);
        QStringList names;
        for (const LLMConfig& c : expanded)
            names << c.name;
        QCOMPARE(names, (QStringList{"Claude (T:0.0)", "Claude (T:0.3)", "Claude (T:0.7)", "Claude (T:1.0)",
                                     "Claude (T:1.5)", "Claude (Thinking)", "GPT (T:0.7)", "GPT (T:1.0)",
                                     "Routed (T:0.0)", "Routed (T:0.3)", "Routed (T:0.7)", "Routed (T:1.0)",
                                     "Routed (T:1.5)"}));

        // The thinking variant is made from the configuration as selected, not from a swept copy.
        const LLMConfig& thinking = expanded[5];
        QVERIFY(thinking.thinkingEnabled);
        QCOMPARE(thinking.temperature, claude.temperature);
        verifyCopiedFrom(thinking, claude);
        for (const LLMConfig& c : expanded)
            if (&c != &thinking)
                QVERIFY(!c.thinkingEnabled);

        QCOMPARE(runSummary({claude}, true, true), (RunSummary{1, 5, 6}));
        const RunSummary all = runSummary({claude, gpt, routed}, true, true);
        QCOMPARE(all, (RunSummary{3, 5 + 1 + 4, 13}));
        QCOMPARE(all.total, int(expanded.size()));
        QCOMPARE(rowBadges(claude, true, true), (RowBadges{QString("5T"), true}));
        QCOMPARE(rowBadges(routed, false, true), RowBadges{});
    }

    void thinkingOnly() {
        const LLMConfig claude = config("Claude", "anthropic", "claude-opus");
        const LLMConfig capitalised = config("Odd", "Anthropic", "claude-opus");
        const QList<LLMConfig> expanded = expand({claude, capitalised}, false, true);
        QCOMPARE(expanded.size(), 3);
        QCOMPARE(expanded[0], claude);
        QCOMPARE(expanded[1].name, QString("Claude (Thinking)"));
        QCOMPARE(expanded[2], capitalised);
        QCOMPARE(runSummary({claude, capitalised}, false, true), (RunSummary{2, 1, 3}));
    }

    void variantIdsAreFreshEachTime() {
        const LLMConfig claude = config("Claude", "anthropic", "claude-opus");
        const QList<LLMConfig> first = expand({claude}, true, true);
        const QList<LLMConfig> second = expand({claude}, true, true);
        QSet<QString> ids;
        for (const LLMConfig& c : first + second)
            ids.insert(c.id);
        QCOMPARE(ids.size(), first.size() + second.size());
    }
};

QTEST_GUILESS_MAIN(TestVariants)
#include "VariantsTest.moc"
