#include "ResultFixtures.h"
#include "app/cards/ComparisonCardStripModel.h"
#include "app/cards/HorizontalScroller.h"
#include "app/cards/ResultCardFields.h"
#include "app/cards/StripViewport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QMetaEnum>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AnalysisPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AppPlugin)

using namespace ResultFixtures;
using Status = LiveResult::Status;

namespace {

// The name of the enum value a card role gives, in lower case ("result"), so the tables below stay short.
template <typename Enum> QString keyOf(const QVariant& value) {
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value.toInt())).toLower();
}

// "radar metrics divergence Judge:520 A:400 ...": the cards of the strip, analysis cards by kind (":narrow"
// when they only hold their message) and result cards by their entry's name, with their width.
QString describe(const ComparisonCardStripModel& strip) {
    QStringList parts;
    for (int row = 0; row < strip.rowCount(); ++row) {
        const QModelIndex i = strip.index(row);
        const QString kind = keyOf<CardKind::Value>(strip.data(i, ComparisonCardStripModel::KindRole));
        const int width = strip.data(i, ComparisonCardStripModel::CardWidthRole).toInt();
        if (kind != QLatin1String("result"))
            parts << kind + (width == ComparisonCardStripModel::placeholderWidth ? ":narrow" : "");
        else
            parts << strip.data(i, ComparisonCardStripModel::ConfigNameRole).toString() + ':' +
                         QString::number(width);
    }
    return parts.join(' ');
}

int rowOf(const ComparisonCardStripModel& strip, const QString& entryId) {
    for (int row = 0; row < strip.rowCount(); ++row) {
        if (strip.data(strip.index(row), ComparisonCardStripModel::CardIdRole).toString() ==
            "result:" + entryId)
            return row;
    }
    return -1;
}

// A field change the way the engine announces it: the new value, then one change of that row and role.
template <class F> void change(LiveResultModel& model, int row, LiveResultModel::Role role, F&& apply) {
    LiveResult value = model.entries().at(row);
    apply(value);
    model.updateField(row, role, value);
}

void finish(LiveResultModel& model, int row, Status status) {
    change(model, row, LiveResultModel::StatusRole, [&](LiveResult& e) { e.status = status; });
}

} // namespace

// The strip's cards and their fields, decided in C++ and checked here without a window.
class CardStripModelTest : public QObject {
    Q_OBJECT

private slots:
    void cardOrder_data() {
        QTest::addColumn<QList<LiveResult>>("entries");
        QTest::addColumn<QString>("cards");
        const LiveResult a = answered("A", "a");
        const LiveResult b = answered("B", "b");
        // While a run goes on, the cards it will bring hold their places from the start.
        QTest::newRow("nothing finished")
            << QList{entry("A"), entry("B")} << "metrics divergence A:400 B:400";
        QTest::newRow("one finished")
            << QList{a, entry("B", Status::running)} << "metrics divergence A:400 B:400";
        QTest::newRow("a failure counts as finished; one answer charts nothing")
            << QList{a, failed("B", "boom")} << "metrics:narrow divergence:narrow A:400 B:400";
        QTest::newRow("two failures")
            << QList{failed("A", "x"), failed("B", "y")} << "metrics:narrow divergence:narrow A:400 B:400";
        QTest::newRow("one model never gets the charts") << QList{a} << "A:400";
        QTest::newRow("one model running never gets the charts") << QList{entry("A")} << "A:400";
        QTest::newRow("a judge to come holds the radar's place")
            << QList{a, entry("B"), judge()} << "radar metrics divergence Judge (Summary):520 A:400 B:400";
        QTest::newRow("judge card first although its entry is last")
            << QList{a, b, judge()} << "radar metrics divergence Judge (Summary):520 A:400 B:400";
        QTest::newRow("a judge that gave no scores leaves no radar")
            << QList{a, b, judge(Status::completed)} << "metrics divergence Judge (Summary):520 A:400 B:400";
        QTest::newRow("a failed judge leaves no radar")
            << QList{a, b, judge(Status::failed)} << "metrics divergence Judge (Summary):520 A:400 B:400";
        QTest::newRow("scores bring the radar") << QList{a, b, judge(Status::completed, true)}
                                                << "radar metrics divergence Judge (Summary):520 A:400 B:400";
        LiveResult otherJudge = judge();
        otherJudge.id = "summarizer-2";
        otherJudge.configName = "Second (Summary)";
        QTest::newRow("judges keep their order")
            << QList{judge(), a, otherJudge} << "radar Judge (Summary):520 Second (Summary):520 A:400";
        QTest::newRow("no entries") << QList<LiveResult>{} << "";
    }

    void cardOrder() {
        QFETCH(QList<LiveResult>, entries);
        QFETCH(QString, cards);
        LiveResultModel results;
        results.setEntries(entries);
        ComparisonCardStripModel strip;
        QAbstractItemModelTester tester(&strip, QAbstractItemModelTester::FailureReportingMode::QtTest);
        strip.setResults(&results);
        QCOMPARE(describe(strip), cards);
    }

    void radarShowsTheFirstScoresInEntryOrder() {
        LiveResult early = answered("A", "a");
        early.qualityScores = QualityScores{{"Only"}, {{"A", {3}}}};
        LiveResultModel results;
        results.setEntries({early, judge(Status::completed, true)});
        ComparisonCardStripModel strip;
        QAbstractItemModelTester tester(&strip, QAbstractItemModelTester::FailureReportingMode::QtTest);
        strip.setResults(&results);
        QCOMPARE(strip.kind(0), ComparisonCardStripModel::Kind::Radar);
        QCOMPARE(strip.sourceRow(0), 0);
        const QVariantMap scores =
            strip.data(strip.index(0), ComparisonCardStripModel::QualityScoresRole).toMap();
        QCOMPARE(scores.value("dimensions").toStringList(), QStringList{"Only"});
    }

    // A run as the engine drives it: cards appear and disappear as rows, never by a reset, and a change
    // of one entry is a change of its card alone.
    void liveRunMovesCardsAsRows() {
        LiveResultModel results;
        ComparisonCardStripModel strip;
        QAbstractItemModelTester tester(&strip, QAbstractItemModelTester::FailureReportingMode::QtTest);
        strip.setResults(&results);
        QSignalSpy resets(&strip, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy inserted(&strip, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&strip, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&strip, &QAbstractItemModel::dataChanged);

        results.setEntries({entry("A"), entry("B"), entry("C"), judge()});
        const QString whole = "radar metrics divergence Judge (Summary):520 A:400 B:400 C:400";
        QCOMPARE(describe(strip), whole);
        QCOMPARE(inserted.size(), 1); // every card in one go

        // From here to the end of the run no card comes, goes or moves: answers stay where they are read.
        QSignalSpy moved(&strip, &QAbstractItemModel::rowsMoved);
        inserted.clear();
        changed.clear();
        change(results, 1, LiveResultModel::LatencyMsRole, [](LiveResult& e) { e.latencyMs = 1500; });
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 5); // B's card, behind the charts, the judge and A
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{ComparisonCardStripModel::LatencyTextRole});
        QCOMPARE(strip.data(strip.index(5), ComparisonCardStripModel::LatencyTextRole).toString(), "1.5s");

        finish(results, 0, Status::running);
        for (int row : {0, 1})
            change(results, row, LiveResultModel::ResponseTextRole,
                   [](LiveResult& e) { e.responseText = "x"; });
        finish(results, 0, Status::completed);
        QCOMPARE(strip.completedCount(), 1);
        finish(results, 2, Status::failed);
        finish(results, 1, Status::completed);
        QCOMPARE(describe(strip), whole);
        finish(results, 3, Status::running);
        change(results, 3, LiveResultModel::QualityScoresRole,
               [](LiveResult& e) { e.qualityScores = scores(); });
        finish(results, 3, Status::completed);
        QCOMPARE(describe(strip), whole);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(moved.size(), 0);
        QCOMPARE(strip.data(strip.index(0), ComparisonCardStripModel::QualityScoresRole)
                     .toMap()
                     .value("dimensions")
                     .toStringList(),
                 scores().dimensions);

        // The next run of other configurations: the old cards go, the new ones come, still no reset.
        results.setEntries({entry("D"), entry("A")});
        QCOMPARE(describe(strip), "metrics divergence D:400 A:400");
        QVERIFY(removed.size() > 0);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(strip.completedCount(), 0);
        QCOMPARE(keyOf<CardStatus::Value>(strip.data(strip.index(3), ComparisonCardStripModel::StatusRole)),
                 "pending");

        results.clear();
        QCOMPARE(strip.rowCount(), 0);
        QCOMPARE(resets.size(), 0);
    }

    void followsNothingOnceTheEntriesAreGone() {
        auto results = std::make_unique<LiveResultModel>();
        results->setEntries({answered("A", "a")});
        ComparisonCardStripModel strip;
        QAbstractItemModelTester tester(&strip, QAbstractItemModelTester::FailureReportingMode::QtTest);
        strip.setResults(results.get());
        QCOMPARE(strip.rowCount(), 1);
        results.reset();
        QCOMPARE(strip.rowCount(), 0);
    }

    void cardFields_data() {
        QTest::addColumn<LiveResult>("entry");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("latency");
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<bool>("estimate");
        QTest::addColumn<bool>("copy");

        QTest::newRow("pending") << entry("A") << "Pending"
                                 << "waiting"
                                 << ""
                                 << "" << false << false;
        QTest::newRow("running") << entry("A", Status::running) << "Running"
                                 << "running"
                                 << ""
                                 << "" << false << false;
        QTest::newRow("completed") << answered("A", "x", 1234, 120, 480) << "Done"
                                   << "response"
                                   << "1.2s"
                                   << "120/480 tok" << false << true;
        QTest::newRow("quick answer") << answered("A", "x", 999, 0, 7) << "Done"
                                      << "response"
                                      << "999ms"
                                      << "0/7 tok" << false << true;
        QTest::newRow("failed with estimate") << failed("A", "HTTP 500") << "Failed"
                                              << "error"
                                              << "850ms"
                                              << "~37 in tok" << true << false;
        QTest::newRow("failed without estimate") << failed("A", "HTTP 500", std::nullopt) << "Failed"
                                                 << "error"
                                                 << "850ms"
                                                 << "" << false << false;
        LiveResult inputOnly = answered("A", "x");
        inputOnly.outputTokens.reset();
        QTest::newRow("input count alone is no figure") << inputOnly << "Done"
                                                        << "response"
                                                        << "1.2s"
                                                        << "" << false << true;
        LiveResult both = failed("A", "cut off");
        both.responseText = "partial";
        QTest::newRow("error wins over an answer, Copy stays") << both << "Failed"
                                                               << "error"
                                                               << "850ms"
                                                               << "~37 in tok" << true << true;
        QTest::newRow("finished without text") << entry("A", Status::completed) << "Done"
                                               << "none"
                                               << ""
                                               << "" << false << false;
        LiveResult stopped = failed("A", LiveResult::stoppedText(), std::nullopt);
        QTest::newRow("stopped by the user") << stopped << "Stopped"
                                             << "stopped"
                                             << "850ms"
                                             << "" << false << false;
        QTest::newRow("empty answer is an answer") << answered("A", "") << "Done"
                                                   << "response"
                                                   << "1.2s"
                                                   << "120/480 tok" << false << true;
    }

    void cardFields() {
        QFETCH(LiveResult, entry);
        QFETCH(QString, badge);
        QFETCH(QString, body);
        QFETCH(QString, latency);
        QFETCH(QString, tokens);
        QFETCH(bool, estimate);
        QFETCH(bool, copy);
        QCOMPARE(ResultCardFields::statusBadgeText(entry), badge);
        QCOMPARE(keyOf<CardBody::Value>(int(ResultCardFields::body(entry))), body);
        QCOMPARE(ResultCardFields::latencyText(entry), latency);
        QCOMPARE(ResultCardFields::tokenFigure(entry).text, tokens);
        QCOMPARE(ResultCardFields::tokenFigure(entry).isEstimate, estimate);

        // The same through the strip, as the card reads it.
        LiveResultModel results;
        results.setEntries({entry});
        ComparisonCardStripModel strip;
        QAbstractItemModelTester tester(&strip, QAbstractItemModelTester::FailureReportingMode::QtTest);
        strip.setResults(&results);
        const QModelIndex card = strip.index(0);
        QCOMPARE(strip.data(card, ComparisonCardStripModel::StatusTextRole).toString(), badge);
        QCOMPARE(strip.data(card, ComparisonCardStripModel::TokenTextRole).toString(), tokens);
        QCOMPARE(keyOf<CardBody::Value>(strip.data(card, ComparisonCardStripModel::BodyRole)), body);
        QCOMPARE(strip.data(card, ComparisonCardStripModel::CopyEnabledRole).toBool(), copy);
    }

    // The figures of streamed answers, on the card and through the strip.
    void speedFields_data() {
        QTest::addColumn<LiveResult>("entry");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<QString>("running");

        LiveResult streamed = answered("A", "x", 2100, 12, 480);
        streamed.timeToFirstTokenMs = 240;
        streamed.tokensPerSecond = 52.4;
        QTest::newRow("streamed") << streamed << "first token 0.24s \u00b7 52 tok/s"
                                  << "12/480 tok"
                                  << "Running...";
        LiveResult thinking = streamed;
        thinking.timeToFirstThinkingMs = 90;
        thinking.timeToFirstTokenMs = 3400;
        thinking.tokensPerSecond = 3.46;
        QTest::newRow("thinking shown apart, slow rate with a decimal")
            << thinking << "thinking 0.09s \u00b7 first token 3.40s \u00b7 3.5 tok/s"
            << "12/480 tok"
            << "Running...";
        LiveResult estimated = streamed;
        estimated.tokensEstimated = true;
        QTest::newRow("estimated counts") << estimated << "first token 0.24s \u00b7 ~52 tok/s"
                                          << "~12/~480 tok"
                                          << "Running...";
        QTest::newRow("unstreamed or older run") << answered("A", "x") << ""
                                                 << "120/480 tok"
                                                 << "Running...";
        LiveResult running = entry("A", Status::running);
        running.thinkingCharacters = 42;
        QTest::newRow("thinking streams in") << running << ""
                                             << ""
                                             << "Thinking\u2026 (42 characters)";
        LiveResult failedStream = failed("A", "The provider ended the answer with an error: Overloaded");
        failedStream.timeToFirstTokenMs = 240;
        QTest::newRow("a failure shows no speed") << failedStream << ""
                                                  << "~37 in tok"
                                                  << "Running...";
    }

    void speedFields() {
        QFETCH(LiveResult, entry);
        QFETCH(QString, speed);
        QFETCH(QString, tokens);
        QFETCH(QString, running);
        QCOMPARE(ResultCardFields::speedText(entry), speed);
        QCOMPARE(ResultCardFields::tokenFigure(entry).text, tokens);
        QCOMPARE(ResultCardFields::runningText(entry), running);
        LiveResultModel results;
        results.setEntries({entry});
        ComparisonCardStripModel strip;
        strip.setResults(&results);
        QCOMPARE(strip.data(strip.index(0), ComparisonCardStripModel::SpeedTextRole).toString(), speed);
        QCOMPARE(strip.data(strip.index(0), ComparisonCardStripModel::RunningTextRole).toString(), running);
    }

    // An answer that did not end normally gets a badge with a tooltip; one that arrives after the answer
    // reaches the card as a change of that card alone.
    void finishBadge_data() {
        QTest::addColumn<QString>("reason"); // empty: absent
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("tooltip");

        QTest::newRow("cut")
            << "length" << false << "Cut off"
            << "The answer stopped at the token limit (480 output tokens): it is incomplete. "
               "Raise Max Tokens of this model to get all of it.";
        QTest::newRow("context window") << "model_context_window_exceeded" << false << "Cut off"
                                        << "The answer stopped when the conversation filled the model's "
                                           "context window: it is incomplete.";
        QTest::newRow("refused") << "refusal" << false << "Refused"
                                 << "The model declined to answer this prompt.";
        QTest::newRow("filtered") << "content_filter" << false << "Filtered"
                                  << "The provider's content filter withheld some or all of the answer.";
        QTest::newRow("unknown, as named") << "pause_turn" << false << "pause_turn"
                                           << "The provider ended the answer with the reason \"pause_turn\".";
        QTest::newRow("complete") << "stop" << false << ""
                                  << "";
        QTest::newRow("not said") << "" << false << ""
                                  << "";
        QTest::newRow("a failure shows its error instead") << "length" << true << ""
                                                           << "";
    }

    void finishBadge() {
        QFETCH(QString, reason);
        QFETCH(bool, failed);
        QFETCH(QString, badge);
        QFETCH(QString, tooltip);
        LiveResult finished = failed ? ::failed("A", "HTTP 500") : answered("A", "half an ans");
        LiveResult before = finished;
        if (!reason.isEmpty())
            finished.finishReason = reason;
        QCOMPARE(ResultCardFields::finishFlag(finished).badge, badge);
        QCOMPARE(ResultCardFields::finishFlag(finished).tooltip, tooltip);

        LiveResultModel results;
        results.setEntries({before});
        ComparisonCardStripModel strip;
        QAbstractItemModelTester tester(&strip, QAbstractItemModelTester::FailureReportingMode::QtTest);
        strip.setResults(&results);
        const int row = rowOf(strip, "A-id");
        QCOMPARE(strip.data(strip.index(row), ComparisonCardStripModel::FinishBadgeRole).toString(),
                 QString());
        QSignalSpy changed(&strip, &QAbstractItemModel::dataChanged);
        results.updateField(0, LiveResultModel::FinishReasonRole, finished);
        QTRY_VERIFY(!changed.isEmpty());
        bool announced = false;
        for (const QList<QVariant>& signal : changed)
            announced |= signal.at(0).toModelIndex().row() == row &&
                         signal.at(2).value<QList<int>>().contains(ComparisonCardStripModel::FinishBadgeRole);
        QVERIFY(announced);
        QCOMPARE(strip.data(strip.index(row), ComparisonCardStripModel::FinishBadgeRole).toString(), badge);
        QCOMPARE(strip.data(strip.index(row), ComparisonCardStripModel::FinishTooltipRole).toString(),
                 tooltip);
    }

    void tokenFigureSaysWhatItsNumbersAre_data() {
        QTest::addColumn<LiveResult>("entry");
        QTest::addColumn<QString>("words");
        QTest::newRow("both counts") << answered("A", "x", 1234, 55, 136) << "55 input, 136 output tokens";
        QTest::newRow("estimate") << failed("A", "HTTP 500") << "About 37 input tokens, estimated";
        QTest::newRow("no figure") << entry("A", Status::running) << "";
    }

    void tokenFigureSaysWhatItsNumbersAre() {
        QFETCH(LiveResult, entry);
        QFETCH(QString, words);
        LiveResultModel results;
        results.setEntries({entry});
        ComparisonCardStripModel strip;
        strip.setResults(&results);
        QCOMPARE(strip.data(strip.index(0), ComparisonCardStripModel::TokenDescriptionRole).toString(),
                 words);
    }

    void providerColour_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("catalogue") << "openai" << QColor::fromRgb(0x10, 0xA3, 0x7F);
        QTest::newRow("another") << "anthropic" << QColor::fromRgb(0xD9, 0x77, 0x57);
        QTest::newRow("display name is no provider") << "OpenAI" << QColor::fromRgbF(0.5f, 0.5f, 0.5f);
        QTest::newRow("unknown") << "my-proxy" << QColor::fromRgbF(0.5f, 0.5f, 0.5f);
        QTest::newRow("empty") << "" << QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    }

    void providerColour() {
        QFETCH(QString, provider);
        QFETCH(QColor, colour);
        QCOMPARE(ResultCardFields::providerColor(provider).rgb(), colour.rgb());
    }

    void copyPutsTheAnswerAsPlainText() {
        LiveResult both = failed("B", "cut off");
        both.responseText = "**partial** <b>answer</b>";
        LiveResultModel results;
        results.setEntries({answered("A", "# Title\n\nbody"), both, entry("C")});
        ComparisonCardStripModel strip;
        QAbstractItemModelTester tester(&strip, QAbstractItemModelTester::FailureReportingMode::QtTest);
        strip.setResults(&results);
        QClipboard* clipboard = QGuiApplication::clipboard();

        strip.copyResponse(rowOf(strip, "A-id"));
        QCOMPARE(clipboard->text(), "# Title\n\nbody");
        strip.copyResponse(rowOf(strip, "B-id"));
        QCOMPARE(clipboard->text(), "**partial** <b>answer</b>");
        QVERIFY(!clipboard->mimeData()->hasHtml());
        strip.copyResponse(rowOf(strip, "C-id")); // no answer yet: the clipboard keeps what it had
        QCOMPARE(clipboard->text(), "**partial** <b>answer</b>");
        strip.copyResponse(0); // the metrics card has no answer to copy
        QCOMPARE(clipboard->text(), "**partial** <b>answer</b>");
    }

    // While the run goes on the metrics (420) and divergence (460) cards hold the first 904 points, so ten
    // model cards 400 wide stand at 916, 1328, 1740, ... (412 apart). A card is built within half a view of
    // the view, kept built within one and a half views, and shown when any of it is in view.
    void viewportDecidesWhichCardsAreBuilt_data() {
        QTest::addColumn<QList<QPointF>>("views"); // (x, width) in turn
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("shown");
        const double room = 904;
        QTest::newRow("not laid out yet") << QList<QPointF>{{0, 0}}
                                          << "00"
                                             "0000000000"
                                          << "00"
                                             "0000000000";
        QTest::newRow("at the start") << QList<QPointF>{{0, 1000}}
                                      << "11"
                                         "1100000000"
                                      << "11"
                                         "1000000000";
        QTest::newRow("at the first model") << QList<QPointF>{{room, 1000}}
                                            << "11"
                                               "1111000000"
                                            << "00"
                                               "1110000000";
        QTest::newRow("in the middle") << QList<QPointF>{{room + 2000, 1000}}
                                       << "00"
                                          "0001111110"
                                       << "00"
                                          "0000111100";
        QTest::newRow("built cards stay a while") << QList<QPointF>{{room, 1000}, {room + 2000, 1000}}
                                                  << "00"
                                                     "0111111110"
                                                  << "00"
                                                     "0000111100";
        QTest::newRow("and go once far away") << QList<QPointF>{{room, 1000}, {room + 2400, 1000}}
                                              << "00"
                                                 "0011111111"
                                              << "00"
                                                 "0000011110";
        QTest::newRow("a wider view") << QList<QPointF>{{room, 1000}, {room, 2500}}
                                      << "11"
                                         "1111111111"
                                      << "00"
                                         "1111111000";
    }

    void viewportDecidesWhichCardsAreBuilt() {
        QFETCH(QList<QPointF>, views);
        QFETCH(QString, built);
        QFETCH(QString, shown);
        LiveResultModel results;
        QList<LiveResult> entries;
        for (int i = 0; i < 10; ++i)
            entries << entry(QStringLiteral("M%1").arg(i), Status::running);
        results.setEntries(entries);
        ComparisonCardStripModel strip;
        QAbstractItemModelTester tester(&strip, QAbstractItemModelTester::FailureReportingMode::QtTest);
        strip.setResults(&results);
        QSignalSpy changed(&strip, &QAbstractItemModel::dataChanged);
        const auto flags = [&](int role) {
            QString out;
            for (int row = 0; row < strip.rowCount(); ++row)
                out += strip.data(strip.index(row), role).toBool() ? '1' : '0';
            return out;
        };
        for (const QPointF& view : views) {
            QString builtBefore = flags(ComparisonCardStripModel::LoadedRole);
            QString shownBefore = flags(ComparisonCardStripModel::ShownRole);
            changed.clear();
            strip.setViewportX(view.x());
            strip.setViewportWidth(view.y());
            // Only cards whose flags flipped are told, and only of those two fields.
            QSet<int> told;
            for (const auto& args : changed) {
                QCOMPARE(args[2].value<QList<int>>(), (QList<int>{ComparisonCardStripModel::LoadedRole,
                                                                  ComparisonCardStripModel::ShownRole}));
                for (int row = args[0].toModelIndex().row(); row <= args[1].toModelIndex().row(); ++row)
                    told.insert(row);
            }
            const QString builtAfter = flags(ComparisonCardStripModel::LoadedRole);
            const QString shownAfter = flags(ComparisonCardStripModel::ShownRole);
            for (int row = 0; row < strip.rowCount(); ++row) {
                const bool flipped =
                    builtBefore[row] != builtAfter[row] || shownBefore[row] != shownAfter[row];
                QVERIFY2(told.contains(row) == flipped, qPrintable(QString::number(row)));
            }
        }
        QCOMPARE(flags(ComparisonCardStripModel::LoadedRole), built);
        QCOMPARE(flags(ComparisonCardStripModel::ShownRole), shown);
    }

    // A card reached by the keyboard comes into view with the least scrolling, never past either end; a
    // card that arrives in front of the view does not move it.
    void revealBringsACardIntoView() {
        LiveResultModel results;
        QList<LiveResult> entries;
        for (int i = 0; i < 10; ++i)
            entries << entry(QStringLiteral("M%1").arg(i), Status::running);
        results.setEntries(entries);
        ComparisonCardStripModel strip;
        strip.setResults(&results);
        strip.setViewportWidth(1000);
        // Rows 0 and 1 are the metrics and divergence cards (904 points with their gaps); M5 is row 7.
        strip.revealCard(7); // 2976..3376: its right edge and the padding at the view's right edge
        QCOMPARE(strip.viewportX(), 3376 + 12 - 1000.0);
        QVERIFY(strip.isLoaded(7) && strip.isShown(7));
        strip.revealCard(6); // already whole in view
        QCOMPARE(strip.viewportX(), 2388.0);
        strip.revealCard(3); // 1328..1728: its left edge after the padding
        QCOMPARE(strip.viewportX(), 1316.0);
        strip.revealCard(11);
        QList<int> widths{420, 460};
        widths += QList<int>(10, 400);
        QCOMPARE(strip.viewportX(), StripViewport::contentWidth(widths) - 1000);
        QCOMPARE(strip.viewportX(), 904 + 12 + 10 * 412.0 - 1000);
        strip.revealCard(0);
        QCOMPARE(strip.viewportX(), 0.0);

        // Two models finish: nothing comes in front, so the view shows what it showed.
        strip.setViewportX(1704);
        finish(results, 0, Status::completed);
        finish(results, 1, Status::completed);
        QCOMPARE(strip.rowCount(), 12);
        QCOMPARE(strip.viewportX(), 1704.0);
        QVERIFY(strip.isShown(4));  // M2, at 1740
        QVERIFY(!strip.isShown(2)); // M0, at 916..1316
    }

    void scrollTarget_data() {
        QTest::addColumn<HorizontalScrollerCommand>("command");
        QTest::addColumn<double>("view");
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("x");
        QTest::newRow("start") << HorizontalScrollerCommand::start << 800.0 << 3000.0 << 0.0;
        QTest::newRow("end") << HorizontalScrollerCommand::end << 800.0 << 3000.0 << 2200.0;
        QTest::newRow("end of a row that fits") << HorizontalScrollerCommand::end << 800.0 << 424.0 << 0.0;
        QTest::newRow("end of an exact fit") << HorizontalScrollerCommand::end << 800.0 << 800.0 << 0.0;
    }

    void scrollTarget() {
        QFETCH(HorizontalScrollerCommand, command);
        QFETCH(double, view);
        QFETCH(double, content);
        QFETCH(double, x);
        QCOMPARE(HorizontalScroller::targetX(command, view, content), x);
    }
};

int runResultsScreenTest(int argc, char** argv);

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The metrics card's bar charts need a widget application object.
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion")); // as the application
    int failures = 0;
    {
        CardStripModelTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    failures += runResultsScreenTest(argc, argv);
    return failures;
}

#include "ResultsTest.moc"
