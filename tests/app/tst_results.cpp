#include "ComparisonCardStripModel.h"
#include "HorizontalScroller.h"
#include "ResultCardFields.h"
#include "ResultFixtures.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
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

// "radar metrics divergence Judge:520 A:400 ...": the cards of the strip, analysis cards by kind and
// result cards by their entry's name, with the width of each result card.
QString describe(const ComparisonCardStripModel& strip) {
    QStringList parts;
    for (int row = 0; row < strip.rowCount(); ++row) {
        const QModelIndex i = strip.index(row);
        const QString kind = strip.data(i, ComparisonCardStripModel::KindRole).toString();
        parts << (kind != QLatin1String("result")
                      ? kind
                      : strip.data(i, ComparisonCardStripModel::ConfigNameRole).toString() + ':' +
                            strip.data(i, ComparisonCardStripModel::CardWidthRole).toString());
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
        QTest::newRow("nothing finished") << QList{entry("A"), entry("B")} << "A:400 B:400";
        QTest::newRow("one finished") << QList{a, entry("B", Status::running)} << "A:400 B:400";
        QTest::newRow("a failure counts as finished")
            << QList{a, failed("B", "boom")} << "metrics divergence A:400 B:400";
        QTest::newRow("one model never gets the charts") << QList{a} << "A:400";
        QTest::newRow("the judge does not count as finished")
            << QList{a, entry("B"), judge(Status::completed)} << "Judge (Summary):520 A:400 B:400";
        QTest::newRow("judge card first although its entry is last")
            << QList{a, b, judge()} << "metrics divergence Judge (Summary):520 A:400 B:400";
        QTest::newRow("scores bring the radar") << QList{a, b, judge(Status::completed, true)}
                                                << "radar metrics divergence Judge (Summary):520 A:400 B:400";
        LiveResult otherJudge = judge();
        otherJudge.id = "summarizer-2";
        otherJudge.configName = "Second (Summary)";
        QTest::newRow("judges keep their order")
            << QList{judge(), a, otherJudge} << "Judge (Summary):520 Second (Summary):520 A:400";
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
        strip.setResults(&results);
        QCOMPARE(strip.kind(0), ComparisonCardStripModel::Kind::radar);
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
        QCOMPARE(describe(strip), "Judge (Summary):520 A:400 B:400 C:400");
        QCOMPARE(inserted.size(), 1); // the four cards in one go

        inserted.clear();
        changed.clear();
        change(results, 1, LiveResultModel::LatencyMsRole, [](LiveResult& e) { e.latencyMs = 1500; });
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 2); // B's card, behind the judge and A
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{ComparisonCardStripModel::LatencyTextRole});
        QCOMPARE(strip.data(strip.index(2), ComparisonCardStripModel::LatencyTextRole).toString(), "1.5s");

        finish(results, 0, Status::completed);
        QCOMPARE(describe(strip), "Judge (Summary):520 A:400 B:400 C:400");
        QCOMPARE(strip.completedCount(), 1);
        finish(results, 2, Status::failed);
        QCOMPARE(describe(strip), "metrics divergence Judge (Summary):520 A:400 B:400 C:400");
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 1);

        change(results, 3, LiveResultModel::QualityScoresRole,
               [](LiveResult& e) { e.qualityScores = scores(); });
        QCOMPARE(describe(strip), "radar metrics divergence Judge (Summary):520 A:400 B:400 C:400");
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted[1][1].toInt(), 0);

        // The next run of other configurations: the old cards go, the new ones come, still no reset.
        results.setEntries({entry("D"), entry("A")});
        QCOMPARE(describe(strip), "D:400 A:400");
        QVERIFY(removed.size() > 0);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(strip.completedCount(), 0);
        QCOMPARE(strip.data(strip.index(1), ComparisonCardStripModel::StatusRole).toString(), "pending");

        results.clear();
        QCOMPARE(strip.rowCount(), 0);
        QCOMPARE(resets.size(), 0);
    }

    void followsNothingOnceTheEntriesAreGone() {
        auto results = std::make_unique<LiveResultModel>();
        results->setEntries({answered("A", "a")});
        ComparisonCardStripModel strip;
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
        QCOMPARE(ResultCardFields::statusBadgeText(entry.status), badge);
        QCOMPARE(ResultCardFields::bodyName(ResultCardFields::body(entry)), body);
        QCOMPARE(ResultCardFields::latencyText(entry), latency);
        QCOMPARE(ResultCardFields::tokenFigure(entry).text, tokens);
        QCOMPARE(ResultCardFields::tokenFigure(entry).isEstimate, estimate);

        // The same through the strip, as the card reads it.
        LiveResultModel results;
        results.setEntries({entry});
        ComparisonCardStripModel strip;
        strip.setResults(&results);
        const QModelIndex card = strip.index(0);
        QCOMPARE(strip.data(card, ComparisonCardStripModel::StatusTextRole).toString(), badge);
        QCOMPARE(strip.data(card, ComparisonCardStripModel::TokenTextRole).toString(), tokens);
        QCOMPARE(strip.data(card, ComparisonCardStripModel::BodyRole).toString(), body);
        QCOMPARE(strip.data(card, ComparisonCardStripModel::CopyEnabledRole).toBool(), copy);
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

#include "tst_results.moc"
