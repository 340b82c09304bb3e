#include "engine/JudgeVerdict.h"
#include "engine/LiveResult.h"

#include <QTest>

using namespace JudgeVerdict;
using Scored = QList<std::optional<QList<double>>>;
Q_DECLARE_METATYPE(JudgeVerdict::Attribution)

namespace {

// Four answers, in the order sent. "Twin" shares its model id with "Solo" (a variant of the same model).
const QList<Candidate> four{
    {"Alpha", "a-1", "openai"},
    {"Beta", "b-2", "anthropic"},
    {"Solo", "s-1", "groq"},
    {"Twin", "s-1", "groq"},
};

// "Alpha=[8,7] Beta=- ..." per candidate, so a failing row says which answer got what.
QString describe(const QList<Candidate>& candidates, const Scored& scores) {
    QStringList parts;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        QString values = QStringLiteral("-");
        if (i < scores.size() && scores[i]) {
            QStringList numbers;
            for (double v : *scores[i])
                numbers << formatPoints(v);
            values = QStringLiteral("[") + numbers.join(',') + QStringLiteral("]");
        }
        parts << candidates[i].configName + QStringLiteral("=") + values;
    }
    return parts.join(' ');
}

QString describe(const std::optional<QualityScores>& scores) {
    if (!scores)
        return QStringLiteral("none");
    QStringList models;
    for (const ModelScore& m : scores->models) {
        QStringList numbers;
        for (double v : m.scores)
            numbers << formatPoints(v);
        models << m.name + QStringLiteral("=[") + numbers.join(',') + QStringLiteral("]");
    }
    return scores->dimensions.join(',') + QStringLiteral(" | ") + models.join(' ');
}

Attribution scored(const QStringList& dimensions, const Scored& scores) {
    return Attribution{dimensions, scores, {}, {}};
}

QString scoresBlock(const QString& models, const QString& dimensions = "\"Accuracy\", \"Clarity\"") {
    return QStringLiteral("```scores\n{\"dimensions\": [") + dimensions + QStringLiteral("], \"models\": {") +
           models + QStringLiteral("}}\n```");
}

} // namespace

class TestVerdict : public QObject {
    Q_OBJECT

private slots:
    void labelsByPosition_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::newRow("first") << 0 << "Response A";
        QTest::newRow("last single letter") << 25 << "Response Z";
        QTest::newRow("first double") << 26 << "Response AA";
        QTest::newRow("second double") << 27 << "Response AB";
        QTest::newRow("last double") << 701 << "Response ZZ";
        QTest::newRow("first triple") << 702 << "Response AAA";
    }
    void labelsByPosition() {
        QFETCH(int, position);
        QFETCH(QString, label);
        QCOMPARE(JudgeVerdict::label(position), label);
    }

    void labelsInReverseOrder() {
        QCOMPARE(labels(3, false), (QStringList{"Response A", "Response B", "Response C"}));
        // Reversed, the last answer sent is read first and so becomes "Response A".
        QCOMPARE(labels(3, true), (QStringList{"Response C", "Response B", "Response A"}));
    }

    // The prompt with hidden names: every trace of a name or model id is replaced by the label, in the
    // sections and in the scores example, and a failed answer keeps its label without a score line.
    void labelPrompt_data() {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("names shown") << QStringList{}
                                     << QStringList{"### Alpha (a-1)\n", "### Beta (b-2)\n",
                                                    "\"Alpha\": [0, 0, 0, 0, 0]",
                                                    "Use exactly the model names shown."}
                                     << QStringList{"Response A", "response labels"};
        QTest::newRow("labels in order sent")
            << QStringList{"Response A", "Response B", "Response C"}
            << QStringList{"### Response A\n- Latency",
                           "### Response B\n",
                           "### Response C\n",
                           "\"Response A\": [0, 0, 0, 0, 0],\n      \"Response B\": [0, 0, 0, 0, 0]\n  }",
                           "Use exactly the response labels shown.",
                           "ERROR: timed out"}
            << QStringList{"Alpha", "Beta", "Gamma", "a-1", "b-2", "c-3", "\"Response C\": [0"};
        QTest::newRow("labels that do not fit are not used")
            << QStringList{"Response A"} << QStringList{"### Alpha (a-1)\n", "model names shown"}
            << QStringList{"Response A"};
    }
    void labelPrompt() {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QList<ComparisonSummary::Participant> participants{
            {"Alpha", "a-1", QString("first answer"), std::nullopt, 100, 1, 2},
            {"Beta", "b-2", QString("second answer"), std::nullopt, 200, 3, 4},
            {"Gamma", "c-3", std::nullopt, QString("timed out"), 300, std::nullopt, std::nullopt},
        };
        const QString prompt =
            ComparisonSummary::buildSummaryPrompt(participants, "Q", std::nullopt, std::nullopt, labels);
        for (const QString& text : present)
            QVERIFY2(prompt.contains(text), qPrintable(text));
        for (const QString& text : absent)
            QVERIFY2(!prompt.contains(text), qPrintable(text));
    }

    // Every row is a scores block of one pass and the candidates each answer ends up with.
    void attribution_data() {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("ignored");
        QTest::addColumn<QStringList>("outOfRange");

        const QStringList sent = labels(4, false);
        const QStringList reversed = labels(4, true);
        QTest::newRow("labels map back in order sent")
            << scoresBlock("\"Response A\": [8, 7], \"Response B\": [5, 6], \"Response C\": [9, 9], "
                           "\"Response D\": [2, 3]")
            << sent << "Alpha=[8,7] Beta=[5,6] Solo=[9,9] Twin=[2,3]" << QStringList{} << QStringList{};
        QTest::newRow("labels map back in reverse order")
            << scoresBlock("\"Response A\": [8, 7], \"Response B\": [5, 6], \"Response C\": [9, 9], "
                           "\"Response D\": [2, 3]")
            << reversed << "Alpha=[2,3] Beta=[9,9] Solo=[5,6] Twin=[8,7]" << QStringList{} << QStringList{};
        QTest::newRow("label in other case")
            << scoresBlock("\"response a\": [8, 7], \" Response B \": [5, 6]") << sent
            << "Alpha=[8,7] Beta=[5,6] Solo=- Twin=-" << QStringList{} << QStringList{};
        QTest::newRow("unknown label ignored")
            << scoresBlock("\"Response A\": [8, 7], \"Response E\": [9, 9]") << sent
            << "Alpha=[8,7] Beta=- Solo=- Twin=-" << QStringList{"Response E"} << QStringList{};
        QTest::newRow("label without hidden names ignored")
            << scoresBlock("\"Response A\": [8, 7], \"Beta\": [4, 4]") << QStringList{}
            << "Alpha=- Beta=[4,4] Solo=- Twin=-" << QStringList{"Response A"} << QStringList{};
        QTest::newRow("same label twice leaves the answer unscored")
            << scoresBlock("\"Response A\": [8, 7], \"Response A\": [3, 3], \"Response B\": [5, 6]") << sent
            << "Alpha=- Beta=[5,6] Solo=- Twin=-" << QStringList{"Response A"} << QStringList{};
        QTest::newRow("names instead of labels")
            << scoresBlock("\"Alpha\": [8, 7], \"Beta\": [5, 6]") << sent
            << "Alpha=[8,7] Beta=[5,6] Solo=- Twin=-" << QStringList{} << QStringList{};
        QTest::newRow("model id when unique")
            << scoresBlock("\"b-2\": [5, 6]") << QStringList{} << "Alpha=- Beta=[5,6] Solo=- Twin=-"
            << QStringList{} << QStringList{};
        QTest::newRow("model id shared by two answers names neither")
            << scoresBlock("\"s-1\": [5, 6]") << QStringList{} << "Alpha=- Beta=- Solo=- Twin=-"
            << QStringList{"s-1"} << QStringList{};
        QTest::newRow("label and name agreeing")
            << scoresBlock("\"Response A\": [8, 7], \"Alpha\": [8, 7]") << sent
            << "Alpha=[8,7] Beta=- Solo=- Twin=-" << QStringList{} << QStringList{};
        QTest::newRow("label and name disagreeing")
            << scoresBlock("\"Response A\": [8, 7], \"Alpha\": [2, 2], \"Beta\": [5, 5]") << sent
            << "Alpha=- Beta=[5,5] Solo=- Twin=-" << QStringList{"Alpha", "Response A"} << QStringList{};
        QTest::newRow("scores outside 1-10")
            << scoresBlock("\"Response A\": [0, 7], \"Response B\": [5, 11], \"Response C\": [1, 10]") << sent
            << "Alpha=- Beta=- Solo=[1,10] Twin=-" << QStringList{} << QStringList{"Alpha", "Beta"};
    }
    void attribution() {
        QFETCH(QString, block);
        QFETCH(QStringList, labels);
        QFETCH(QString, expected);
        QFETCH(QStringList, ignored);
        QFETCH(QStringList, outOfRange);
        const ComparisonSummary::ParsedScores parsed = ComparisonSummary::parseScores(block);
        QVERIFY(parsed.scores);
        const Attribution a =
            attribute(*parsed.scores, ComparisonSummary::repeatedModelKeys(block), four, labels);
        QCOMPARE(describe(four, a.scores), expected);
        QStringList ignoredSorted = a.ignoredKeys;
        ignoredSorted.sort();
        QCOMPARE(ignoredSorted, ignored);
        QCOMPARE(a.outOfRange, outOfRange);
    }

    // A label that is also some answer's configuration name means the answer at that label's position.
    void labelComesBeforeName() {
        const QList<Candidate> odd{{"Response B", "x-1", "openai"}, {"Plain", "y-1", "openai"}};
        const QualityScores parsed{{"Accuracy"}, {{"Response B", {9}}}};
        const Attribution a = attribute(parsed, {}, odd, labels(2, false));
        QCOMPARE(describe(odd, a.scores), QString("Response B=- Plain=[9]"));
    }

    void repeatedKeysOnlyInModels() {
        const QString text =
            QStringLiteral("Intro {\"dimensions\": [\"A\"], \"models\": {\"X\": [1], \"X\": [2], "
                           "\"Y\": [3], \"Y\": [3]}, \"extra\": {\"X\": 1, \"X\": 2}}");
        QCOMPARE(ComparisonSummary::repeatedModelKeys(text), (QStringList{"X", "Y"}));
        QCOMPARE(ComparisonSummary::repeatedModelKeys(scoresBlock("\"X\": [1, 2]")), QStringList{});
    }

    void merge_data() {
        QTest::addColumn<Attribution>("first");
        QTest::addColumn<Attribution>("second");
        QTest::addColumn<QString>("scores");
        QTest::addColumn<QString>("agreement");
        QTest::addColumn<QString>("note");
        const QStringList ac{"Accuracy", "Clarity"};

        QTest::newRow("three of four ranks")
            << scored(ac,
                      {QList<double>{9, 9}, QList<double>{7, 7}, QList<double>{5, 5}, QList<double>{3, 3}})
            << scored(ac,
                      {QList<double>{9, 8}, QList<double>{7, 7}, QList<double>{3, 2.5}, QList<double>{5, 5}})
            << "Accuracy,Clarity | Alpha=[9,8.5] Beta=[7,7] Solo=[4,3.8] Twin=[4,4]"
            << "Both orders agree on 2 of 4 ranks; largest difference 2.5 points"
            << "";
        QTest::newRow("the issue's example")
            << scored(ac,
                      {QList<double>{9, 9}, QList<double>{7, 7}, QList<double>{5, 5}, QList<double>{3, 3}})
            << scored(ac, {QList<double>{9, 9}, QList<double>{7, 7}, QList<double>{5, 2.5},
                           QList<double>{3, 4.5}})
            << "Accuracy,Clarity | Alpha=[9,9] Beta=[7,7] Solo=[5,3.8] Twin=[3,3.8]"
            << "Both orders agree on 3 of 4 ranks; largest difference 2.5 points"
            << "";
        QTest::newRow("ties share a rank")
            << scored(ac, {QList<double>{8, 8}, QList<double>{8, 8}, QList<double>{5, 5}, std::nullopt})
            << scored(ac, {QList<double>{7, 7}, QList<double>{7, 7}, QList<double>{6, 6}, std::nullopt})
            << "Accuracy,Clarity | Alpha=[7.5,7.5] Beta=[7.5,7.5] Solo=[5.5,5.5]"
            << "Both orders agree on 3 of 3 ranks; largest difference 1 point"
            << "";
        QTest::newRow("only the second order scored")
            << scored(ac, {std::nullopt, std::nullopt, std::nullopt, std::nullopt})
            << scored(ac, {QList<double>{4, 5}, std::nullopt, std::nullopt, std::nullopt})
            << "Accuracy,Clarity | Alpha=[4,5]"
            << ""
            << "";
        QTest::newRow("an answer scored in one order only")
            << scored(ac, {QList<double>{8, 8}, QList<double>{6, 6}, std::nullopt, std::nullopt})
            << scored(ac, {QList<double>{8, 6}, std::nullopt, QList<double>{5, 5}, std::nullopt})
            << "Accuracy,Clarity | Alpha=[8,7] Beta=[6,6] Solo=[5,5]"
            << "Both orders agree on 1 of 1 rank; largest difference 2 points"
            << "Scored in one order only: Beta, Solo.";
        QTest::newRow("dimensions matched by name, in the first order's order")
            << scored({"Accuracy", "Depth", "Clarity"}, {QList<double>{8, 1, 6}, QList<double>{4, 1, 4}})
            << scored({"clarity", "Style", "accuracy"}, {QList<double>{6, 9, 8}, QList<double>{5, 9, 3}})
            << "Accuracy,Clarity | Alpha=[8,6] Beta=[3.5,4.5]"
            << "Both orders agree on 2 of 2 ranks; largest difference 1 point"
            << "";
        QTest::newRow("no dimension in common")
            << scored({"Accuracy", "Clarity"}, {QList<double>{8, 6}, QList<double>{4, 4}})
            << scored({"Style", "Tone"}, {QList<double>{1, 1}, QList<double>{9, 9}})
            << "Accuracy,Clarity | Alpha=[8,6] Beta=[4,4]"
            << ""
            << "The two orders scored different dimensions; the chart shows the order sent.";
    }
    void merge() {
        QFETCH(Attribution, first);
        QFETCH(Attribution, second);
        QFETCH(QString, scores);
        QFETCH(QString, agreement);
        QFETCH(QString, note);
        first.scores.resize(four.size());
        second.scores.resize(four.size());
        const Merged merged = JudgeVerdict::merge(four, first, second);
        QCOMPARE(describe(merged.scores), scores);
        QCOMPARE(merged.agreement, agreement);
        QCOMPARE(merged.note, note);
    }

    void ranksShareTies() {
        QCOMPARE(ranks({5, 9, 5, 1}), (QList<int>{2, 1, 2, 4}));
        QCOMPARE(ranks({}), QList<int>{});
    }

    void recordRoundTrip() {
        const Record record{
            {{"Alpha", "a-1", "openai"}, {"B`eta", "b-2", "anthropic"}},
            {Pass{false, labels(2, false), QString("Reply with ```scores\n{}\n``` and \u00e9"), std::nullopt},
             Pass{true, labels(2, true), std::nullopt, QString("HTTP 500: boom")}},
        };
        const QString shown = QStringLiteral("Shown reply ```vorel-judge\nnot a record\n```");
        const QString stored = encode(shown, record);
        // The block is fenced once: no backquote of a reply or name survives inside it.
        QCOMPARE(stored.count(QStringLiteral("```")), shown.count(QStringLiteral("```")) + 2);
        const Decoded decoded = decode(stored);
        QCOMPARE(decoded.reply, shown);
        QVERIFY(decoded.record);
        QCOMPARE(*decoded.record, record);
    }

    void decodeLeavesOtherTextsWhole_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain reply") << "A plain reply.";
        QTest::newRow("broken record") << "Reply\n\n```vorel-judge\n{\"candidates\": [\n```";
        QTest::newRow("record not at the end") << "Reply\n\n```vorel-judge\n{\"candidates\": [], "
                                                  "\"passes\": []}\n```\nmore text";
        QTest::newRow("labels not covering the answers")
            << "Reply\n\n```vorel-judge\n{\"candidates\": [{\"name\": \"A\"}], \"passes\": [{\"order\": "
               "\"sent\", \"labels\": [\"Response A\", \"Response B\"], \"reply\": \"x\"}]}\n```";
    }
    void decodeLeavesOtherTextsWhole() {
        QFETCH(QString, stored);
        const Decoded decoded = decode(stored);
        QCOMPARE(decoded.reply, stored);
        QVERIFY(!decoded.record);
    }

    void replaceLabelsByNames() {
        const QStringList labelsOf28 = labels(28, false);
        QStringList names;
        for (int i = 0; i < 28; ++i)
            names << QStringLiteral("Model %1").arg(i);
        QCOMPARE(replaceLabels("Response A beats Response AB; Response B's answer. Responses A and B. "
                               "Response Ab.",
                               labelsOf28, names),
                 QString("Model 0 beats Model 27; Model 1's answer. Responses A and B. Response Ab."));
        QCOMPARE(replaceLabels("Response A", {}, {}), QString("Response A"));
    }

    // A whole verdict as History rebuilds it: the reversed pass failed, so the other order stands alone
    // with a note; the shown reply names the answers.
    void evaluateWithOneFailedPass() {
        const QList<Candidate> two{{"Alpha", "a-1", "openai"}, {"Beta", "b-2", "openai"}};
        const QString reply = QStringLiteral("Response B beats Response A.\n\n") +
                              scoresBlock("\"Response A\": [5, 6], \"Response B\": [9, 8]");
        const Record record{two,
                            {Pass{false, labels(2, false), reply, std::nullopt},
                             Pass{true, labels(2, true), std::nullopt, QString("HTTP 500: boom")}}};
        const Verdict verdict = evaluate(record);
        QCOMPARE(verdict.shownText, QString("Beta beats Alpha."));
        QCOMPARE(describe(verdict.scores), QString("Accuracy,Clarity | Alpha=[5,6] Beta=[9,8]"));
        QCOMPARE(verdict.findings.agreement, QString());
        QCOMPARE(verdict.findings.note,
                 QString("The reversed order failed (HTTP 500: boom); the verdict stands on the other order "
                         "alone."));
        QCOMPARE(verdict.findings.passes.size(), 2);
        QCOMPARE(verdict.findings.passes[1].scores, std::optional<QualityScores>());

        // Stored and rebuilt, the judge entry shows the same.
        ComparisonResult judge;
        judge.configName = "Judge";
        judge.provider = "anthropic";
        judge.modelId = "claude-x";
        judge.responseText = encode(reply, record);
        ComparisonResult answer;
        answer.configName = "Beta";
        answer.provider = "anthropic";
        answer.modelId = "claude-y";
        answer.responseText = QString("An answer");
        const QList<LiveResult> live = LiveResult::hydrate({answer, judge});
        QCOMPARE(live[1].responseText, std::optional<QString>(verdict.shownText));
        QCOMPARE(live[1].qualityScores, verdict.scores);
        QCOMPARE(live[1].judgeFindings.note, verdict.findings.note);
        QVERIFY(live[1].judgeFindings.judgeIsJudged);
        QVERIFY(!live[0].isSummary);
    }

    void sameFamily_data() {
        QTest::addColumn<QString>("judgeProvider");
        QTest::addColumn<QString>("judgeModel");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("same");
        QTest::newRow("two Claude models") << "anthropic"
                                           << "claude-opus-4-6"
                                           << "anthropic"
                                           << "claude-3-5-haiku" << true;
        QTest::newRow("two GPT models") << "openai"
                                        << "gpt-4o"
                                        << "openai"
                                        << "GPT-4.1-mini" << true;
        QTest::newRow("GPT and o-series") << "openai"
                                          << "gpt-4o"
                                          << "openai"
                                          << "o3-mini" << false;
        QTest::newRow("same family, other provider") << "openrouter"
                                                     << "anthropic/claude-3.5-sonnet"
                                                     << "anthropic"
                                                     << "claude-3-5-sonnet" << false;
        QTest::newRow("vendor prefix") << "openrouter"
                                       << "meta-llama/llama-3.1-70b"
                                       << "openrouter"
                                       << "meta-llama/llama-3.3-8b" << true;
        QTest::newRow("local tags") << "ollama"
                                    << "llama3.1:8b"
                                    << "ollama"
                                    << "llama3.2" << true;
        QTest::newRow("other family") << "ollama"
                                      << "llama3.1:8b"
                                      << "ollama"
                                      << "qwen2.5" << false;
    }
    void sameFamily() {
        QFETCH(QString, judgeProvider);
        QFETCH(QString, judgeModel);
        QFETCH(QString, provider);
        QFETCH(QString, model);
        QFETCH(bool, same);
        QCOMPARE(JudgeVerdict::sameFamily(judgeProvider, judgeModel, provider, model), same);
    }
};

QTEST_APPLESS_MAIN(TestVerdict)
#include "VerdictTest.moc"
