#include "engine/ComparisonSummary.h"
#include "engine/LiveResult.h"

#include <QTest>

using namespace ComparisonSummary;
using OptScores = std::optional<QualityScores>;
Q_DECLARE_METATYPE(OptScores)

namespace {

QString describe(const OptScores& s) {
    if (!s)
        return QStringLiteral("none");
    QStringList models;
    for (const ModelScore& m : s->models) {
        QStringList values;
        for (double v : m.scores)
            values << QString::number(v);
        models << m.name + QStringLiteral("=[") + values.join(QLatin1Char(',')) + QStringLiteral("]");
    }
    return QStringLiteral("dims[") + s->dimensions.join(QLatin1Char(',')) + QStringLiteral("] ") +
           models.join(QLatin1Char(' '));
}

QualityScores scores(const QStringList& dims, const QList<ModelScore>& models) {
    return {dims, models};
}

const QString intro = QStringLiteral(
    "You are an expert AI evaluator. The user sent the same prompt to multiple LLMs. Analyze and compare "
    "their "
    "responses. Consider: accuracy, completeness, clarity, creativity, reasoning quality, and any notable "
    "differences.\n\nProvide a structured comparison with:\n1. A brief ranking of the responses (best to "
    "worst)\n2. Key strengths and weaknesses of each response\n3. Notable differences or unique insights "
    "from "
    "any model\n4. An overall recommendation\n\n");
const QString scoresRequest = QString::fromUtf8(
    "IMPORTANT: At the very end of your response, you MUST include a fenced code block tagged \"scores\" "
    "containing a JSON object with numeric quality scores (1-10) for each model across these dimensions. Use "
    "exactly the model names shown. Choose dimensions appropriate to the prompt type (e.g., Accuracy, "
    "Completeness, Clarity, Creativity, Reasoning \xE2\x80\x94 or substitute better ones if appropriate). "
    "Example format:\n\n```scores\n{\n  \"dimensions\": [\"Accuracy\", \"Completeness\", \"Clarity\", "
    "\"Creativity\", \"Reasoning\"],\n  \"models\": {\n    ");
const QString closing =
    QStringLiteral("\n  }\n}\n```\n\nReplace the zeros with actual 1-10 scores. This block will be parsed "
                   "programmatically to "
                   "generate a radar chart, so the JSON must be valid.\n\n## Original Prompt\n");

} // namespace

class TestSummary : public QObject {
    Q_OBJECT

private slots:
    // The whole prompt written out once, so that the pieces the other cases use are known to fit together.
    void promptGoldenFull() {
        const QList<Participant> participants{
            {"Alpha", "a-1", QString("Hello\nworld"), std::nullopt, 1234, 10, 20},
            {"Beta", "b-2", QString("ignored because it failed"), QString("HTTP 500: boom"), 50, 7,
             std::nullopt},
        };
        const QString expected = QString::fromUtf8(
            R"GOLD(You are an expert AI evaluator. The user sent the same prompt to multiple LLMs. Analyze and compare their responses. Consider: accuracy, completeness, clarity, creativity, reasoning quality, and any notable differences.

Provide a structured comparison with:
1. A brief ranking of the responses (best to worst)
2. Key strengths and weaknesses of each response
3. Notable differences or unique insights from any model
4. An overall recommendation

ADDITIONAL JUDGE INSTRUCTIONS FROM THE USER:
Prefer short answers.
Ignore style.

IMPORTANT: At the very end of your response, you MUST include a fenced code block tagged "scores" containing a JSON object with numeric quality scores (1-10) for each model across these dimensions. Use exactly the model names shown. Choose dimensions appropriate to the prompt type (e.g., Accuracy, Completeness, Clarity, Creativity, Reasoning — or substitute better ones if appropriate). Example format:

```scores
{
  "dimensions": ["Accuracy", "Completeness", "Clarity", "Creativity", "Reasoning"],
  "models": {
    "Alpha": [0, 0, 0, 0, 0],
      "Beta": [0, 0, 0, 0, 0]
  }
}
```

Replace the zeros with actual 1-10 scores. This block will be parsed programmatically to generate a radar chart, so the JSON must be valid.

## Original Prompt
System: Be brief.
User: What is 2+2?

## Model Responses

### Alpha (a-1)
- Latency: 1234ms
- Tokens: 10 in / 20 out
- Response:
Hello
world

---

### Beta (b-2)
- Latency: 50ms
- Tokens: N/A
- Response:
ERROR: HTTP 500: boom)GOLD");
        QCOMPARE(buildSummaryPrompt(participants, "What is 2+2?", QString("Be brief."),
                                    QString("Prefer short answers.\nIgnore style.")),
                 expected);
    }

    void promptGoldenVariants_data() {
        QTest::addColumn<QList<Participant>>("participants");
        QTest::addColumn<std::optional<QString>>("systemPrompt");
        QTest::addColumn<std::optional<QString>>("judgeInstructions");
        QTest::addColumn<QString>("expected");

        const Participant answered{"A", "m-a", QString("Answer A"), std::nullopt, 999, 3, 4};
        const Participant silent{"B",          "m-b",        std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt, std::nullopt};
        const Participant failed{"C", "m-c", std::nullopt, QString("Invalid URL: x"), 12, 5, std::nullopt};
        const Participant answered2{"D (T:0.7)",  "m-d", QString("Answer D"), std::nullopt, 0,
                                    std::nullopt, 9};

        QTest::newRow("answered and failed, no system prompt or instructions")
            << QList<Participant>{answered, failed, answered2} << std::optional<QString>()
            << std::optional<QString>()
            << intro + scoresRequest + "\"A\": [0, 0, 0, 0, 0],\n      \"D (T:0.7)\": [0, 0, 0, 0, 0]" +
                   closing +
                   "User: Q\n\n## Model Responses\n\n"
                   "### A (m-a)\n- Latency: 999ms\n- Tokens: 3 in / 4 out\n- Response:\nAnswer A\n\n---\n\n"
                   "### C (m-c)\n- Latency: 12ms\n- Tokens: N/A\n- Response:\nERROR: Invalid URL: "
                   "x\n\n---\n\n"
                   "### D (T:0.7) (m-d)\n- Latency: 0ms\n- Tokens: N/A\n- Response:\nAnswer D";
        QTest::newRow("nobody answered: empty models member")
            << QList<Participant>{silent, failed} << std::optional<QString>("S") << std::optional<QString>()
            << intro + scoresRequest + closing +
                   "System: S\nUser: Q\n\n## Model Responses\n\n"
                   "### B (m-b)\n- Latency: N/A\n- Tokens: N/A\n- Response:\n(no response)\n\n---\n\n"
                   "### C (m-c)\n- Latency: 12ms\n- Tokens: N/A\n- Response:\nERROR: Invalid URL: x";
        Participant cut = answered;
        cut.finishReason = QString("length");
        Participant refused = answered2;
        refused.finishReason = QString("refusal");
        Participant failedCut = failed;
        failedCut.finishReason = QString("length");
        QTest::newRow("a cut answer and a refusal say so after the heading")
            << QList<Participant>{cut, failedCut, refused} << std::optional<QString>()
            << std::optional<QString>()
            << intro + scoresRequest + "\"A\": [0, 0, 0, 0, 0],\n      \"D (T:0.7)\": [0, 0, 0, 0, 0]" +
                   closing +
                   "User: Q\n\n## Model Responses\n\n"
                   "### A (m-a) (cut off at the token limit)\n- Latency: 999ms\n- Tokens: 3 in / 4 out\n"
                   "- Response:\nAnswer A\n\n---\n\n"
                   "### C (m-c)\n- Latency: 12ms\n- Tokens: N/A\n- Response:\nERROR: Invalid URL: "
                   "x\n\n---\n\n"
                   "### D (T:0.7) (m-d) (refused)\n- Latency: 0ms\n- Tokens: N/A\n- Response:\nAnswer D";
        QTest::newRow("no participants, instructions only")
            << QList<Participant>{} << std::optional<QString>() << std::optional<QString>("Be strict.")
            << intro + "ADDITIONAL JUDGE INSTRUCTIONS FROM THE USER:\nBe strict.\n\n" + scoresRequest +
                   closing + "User: Q\n\n## Model Responses\n\n";
    }

    void promptGoldenVariants() {
        QFETCH(QList<Participant>, participants);
        QFETCH(std::optional<QString>, systemPrompt);
        QFETCH(std::optional<QString>, judgeInstructions);
        QFETCH(QString, expected);
        QCOMPARE(buildSummaryPrompt(participants, "Q", systemPrompt, judgeInstructions), expected);
    }

    void parseScoresTable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<OptScores>("expected");

        const QString valid =
            R"({"dimensions": ["Acc", "Clar"], "models": {"gemini": [1, 2], "GPT": [3, 4.5], "Claude": [5, 6]}})";
        const QualityScores validScores =
            scores({"Acc", "Clar"}, {{"Claude", {5, 6}}, {"GPT", {3, 4.5}}, {"gemini", {1, 2}}});

        QTest::newRow("block at the end") << "Summary text.\n\n```scores\n" + valid + "\n```\n \n"
                                          << "Summary text." << OptScores(validScores);
        QTest::newRow("block in the middle") << "Before. \n\n```scores\n" + valid + "```\n\n  After.\n"
                                             << "Before.\nAfter." << OptScores(validScores);
        QTest::newRow("block only") << "```scores " + valid + " ```"
                                    << "" << OptScores(validScores);
        const QString invalidThenBare = "Text\n```scores\n{not json}\n```\nLater " + valid;
        QTest::newRow("invalid fenced JSON, no fallback")
            << invalidThenBare << invalidThenBare << OptScores();
        const QString jsonTagged = "Intro\n```json\n" + valid + "\n```\nOutro";
        QTest::newRow("json tag found by the fallback") << jsonTagged << jsonTagged << OptScores(validScores);
        const QString unclosed = "Intro\n```scores\n" + valid + "\nno closing fence";
        QTest::newRow("unclosed fence runs the fallback") << unclosed << unclosed << OptScores(validScores);
        const QString tagCase = "```Scores\n" + valid + "\n```";
        QTest::newRow("tag is case-sensitive") << tagCase << tagCase << OptScores(validScores);

        const QString fiveDims = R"("dimensions": ["a", "b", "c", "d", "e"])";
        QTest::newRow("short list dropped")
            << "```scores\n{" + fiveDims + R"(, "models": {"X": [1, 2, 3, 4], "Y": [1, 2, 3, 4, 5]}})" +
                   "\n```"
            << "" << OptScores(scores({"a", "b", "c", "d", "e"}, {{"Y", {1, 2, 3, 4, 5}}}));
        const QString allShort =
            "```scores\n{" + fiveDims + R"(, "models": {"X": [1, 2, 3, 4], "Y": [5]}})" + "\n```";
        QTest::newRow("every list short") << allShort << allShort << OptScores();
        QTest::newRow("string score dropped")
            << "```scores\n" +
                   QString(
                       R"({"dimensions": ["a", "b"], "models": {"S": ["8", 7], "T": [true, 7, null, 8]}})") +
                   "\n```"
            << "" << OptScores(scores({"a", "b"}, {{"T", {7, 8}}}));
        QTest::newRow("integers, reals, out of range")
            << "```scores\n" + QString(R"({"dimensions": ["a", "b", "c"], "models": {"M": [7, 7.5, 12]}})") +
                   "\n```"
            << "" << OptScores(scores({"a", "b", "c"}, {{"M", {7, 7.5, 12}}}));
        QTest::newRow("character-code order")
            << "```scores\n" +
                   QString(
                       R"({"dimensions": ["a"], "models": {"zed": [1], "\u00c9mile": [2], "Zed": [3], "apple": [4]}})") +
                   "\n```"
            << ""
            << OptScores(scores(
                   {"a"},
                   {{"Zed", {3}}, {"apple", {4}}, {"zed", {1}}, {QString::fromUtf8("\xC3\x89mile"), {2}}}));

        const QString otherBraceFirst = "Code: `if (x) { return 1; }`\nScores: " + valid;
        QTest::newRow("first brace belongs to code") << otherBraceFirst << otherBraceFirst << OptScores();
        const QString braceInString = "Scores: {\"dimensions\": [\"x}\"], \"models\": {\"M\": [1]}}";
        QTest::newRow("braces in strings are counted") << braceInString << braceInString << OptScores();
        const QString unbalanced = R"(Scores: {"dimensions": ["a"], "models": {"M": [1]})";
        QTest::newRow("unbalanced braces") << unbalanced << unbalanced << OptScores();
        QTest::newRow("no brace at all") << "Just prose."
                                         << "Just prose." << OptScores();

        const QString modelNotArray =
            "```scores\n" + QString(R"({"dimensions": ["a"], "models": {"M": [1], "N": 5}})") + "\n```";
        QTest::newRow("a model value that is not an array") << modelNotArray << modelNotArray << OptScores();
        const QString dimNotString =
            "```scores\n" + QString(R"({"dimensions": ["a", 2], "models": {"M": [1, 2]}})") + "\n```";
        QTest::newRow("a dimension that is not a string") << dimNotString << dimNotString << OptScores();
        const QString topArray = "```scores\n[1, 2]\n```";
        QTest::newRow("top level not an object") << topArray << topArray << OptScores();
    }

    void parseScoresTable() {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QFETCH(OptScores, expected);
        const ParsedScores parsed = parseScores(text);
        QCOMPARE(parsed.cleanedText, cleaned);
        QVERIFY2(parsed.scores == expected,
                 qPrintable(describe(parsed.scores) + QStringLiteral(" != ") + describe(expected)));
    }

    void hydrateFindsTheSummaryByItsText() {
        ComparisonResult answered{"r1", "run",           "c1",         "Alpha", "openai", "gpt",
                                  0.7,  QString("Fine"), std::nullopt, 100,     1,        2};
        ComparisonResult failed{"r2",
                                "run",
                                "c2",
                                "Beta",
                                "groq",
                                "llama",
                                0.3,
                                QString("partial"),
                                QString("HTTP 429: slow down"),
                                50,
                                9,
                                std::nullopt};
        ComparisonResult empty{"r3", "run", "c3", "Gamma", "mistral", "m", 0.7};
        ComparisonResult judge{"r4",
                               "run",
                               "c4",
                               "Judge",
                               "anthropic",
                               "claude",
                               0.2,
                               QString("Alpha wins.\n\n```scores\n{\"dimensions\": [\"A\"], \"models\": "
                                       "{\"Alpha\": [9]}}\n```"),
                               std::nullopt,
                               700,
                               30,
                               40};
        judge.isSummary = true;

        const QList<LiveResult> live = LiveResult::hydrate({answered, failed, empty, judge});
        QCOMPARE(live.size(), 4);
        const LiveResult expectedAnswered{
            "r1",         "Alpha", "openai", "gpt", LiveResult::Status::completed, QString("Fine"),
            std::nullopt, 100,     1,        2};
        QCOMPARE(live[0], expectedAnswered);
        // An error text wins over a response text for the status; both are kept.
        const LiveResult expectedFailed{"r2",
                                        "Beta",
                                        "groq",
                                        "llama",
                                        LiveResult::Status::failed,
                                        QString("partial"),
                                        QString("HTTP 429: slow down"),
                                        50,
                                        9};
        QCOMPARE(live[1], expectedFailed);
        QCOMPARE(live[2].status, LiveResult::Status::pending);
        QCOMPARE(live[2].isSummary, false);
        const LiveResult expectedJudge{"r4",
                                       "Judge (Summary)",
                                       "anthropic",
                                       "claude",
                                       LiveResult::Status::completed,
                                       QString("Alpha wins."),
                                       std::nullopt,
                                       700,
                                       30,
                                       40,
                                       true,
                                       scores({"A"}, {{"Alpha", {9}}})};
        QCOMPARE(live[3], expectedJudge);
    }

    void hydrateWithoutScoresHasNoSummary() {
        ComparisonResult judge{"r1", "run", "c1", "Judge", "openai", "gpt", 0.7, QString("No block here {}")};
        judge.isSummary = true;
        const QList<LiveResult> live = LiveResult::hydrate({judge});
        QCOMPARE(live.size(), 1);
        QCOMPARE(live[0].configName, QString("Judge"));
        QCOMPARE(live[0].isSummary, false);
        QCOMPARE(live[0].responseText, std::optional<QString>("No block here {}"));
        QVERIFY(!live[0].qualityScores);
    }

    void hydrateTakesTheLastRecordWithScores() {
        const QString block = "```scores\n{\"dimensions\": [\"A\"], \"models\": {\"X\": [%1]}}\n```";
        // Neither record is flagged; the flag is not what decides.
        ComparisonResult first{"r1", "run", "c1", "First", "openai", "a", 0.7, "one\n" + block.arg(1)};
        ComparisonResult second{"r2", "run", "c2", "Second", "openai", "b", 0.7, "two\n" + block.arg(2)};
        const QList<LiveResult> live = LiveResult::hydrate({first, second});
        QCOMPARE(live[0].configName, QString("First"));
        QCOMPARE(live[0].responseText, first.responseText); // left raw
        QVERIFY(!live[0].isSummary);
        QCOMPARE(live[1].configName, QString("Second (Summary)"));
        QCOMPARE(live[1].responseText, std::optional<QString>("two"));
        QCOMPARE(live[1].qualityScores, OptScores(scores({"A"}, {{"X", {2}}})));
    }
};

QTEST_GUILESS_MAIN(TestSummary)
#include "SummaryTest.moc"
