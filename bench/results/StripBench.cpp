// Answers of 300 Markdown lines arriving one at a time in a strip of N model cards, drawn in a real
// window (run it under xvfb-run): the median time from an answer's arrival to the frame that shows it, and
// the Markdown documents built per answer. A strip whose updates do not grow with its size shows about
// the same median for N = 1 and N = 60, and exactly one build per answer.
//
// BM_AnswerToFrame scrolls the card that is about to get its answer into view first (outside the timing),
// as someone watching that card sees it. BM_AnswerToFrameAtStart leaves the strip at its start, where the
// metrics and divergence cards are in view and take in every answer, wherever its own card is.
//
//   xvfb-run -a build/bench/results/bench_results
#include "FrameWait.h"
#include "analysis/MarkdownRenderer.h"
#include "app/cards/ComparisonCardStripModel.h"
#include "engine/LiveResultModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AnalysisPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AppPlugin)

namespace {

// A 300-line answer with headings, lists, a table and code, different for every card.
QString makeAnswer(int card, int lines = 300) {
    QStringList out;
    for (int section = 1; out.size() < lines; ++section) {
        out << QStringLiteral("## Card %1, section %2: **results**").arg(card).arg(section)
            << QStringLiteral(
                   "Model %1 explains the *point* %2 with `inline code` and a [link](https://example.com).")
                   .arg(card)
                   .arg(section)
            << QString() << QStringLiteral("- first bullet %1").arg(section * card)
            << QStringLiteral("- second bullet with **bold** text") << QString()
            << QStringLiteral("| Model | Latency |") << QStringLiteral("|---|---:|")
            << QStringLiteral("| m%1 | %2 ms |").arg(card).arg(section) << QString()
            << QStringLiteral("```cpp") << QStringLiteral("int answer() { return %1; }").arg(card)
            << QStringLiteral("```") << QString();
    }
    out.resize(lines);
    return out.join(QLatin1Char('\n'));
}

LiveResult runningEntry(int i) {
    LiveResult r;
    r.id = QStringLiteral("config-%1").arg(i);
    r.configName = QStringLiteral("Model %1").arg(i);
    r.provider = QStringLiteral("openai");
    r.modelId = QStringLiteral("gpt-%1").arg(i);
    r.status = LiveResult::Status::running;
    return r;
}

struct Strip {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QQuickItem> root;
    LiveResultModel results;

    explicit Strip(int cards) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import Vorel.App\nComparisonCardStrip {}", QUrl());
        root.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{"results", QVariant::fromValue(&results)}})));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        window->resize(1400, 800);
        root->setParentItem(window->contentItem());
        root->setSize(window->size());
        window->show();
        reset(cards);
    }

    void reset(int cards) {
        QList<LiveResult> entries;
        for (int i = 0; i < cards; ++i)
            entries << runningEntry(i);
        results.setEntries(entries);
        waitForFrame(window.get());
    }

    ComparisonCardStripModel* cards() const {
        return root->property("cards").value<ComparisonCardStripModel*>();
    }

    int cardRow(int entry) const {
        ComparisonCardStripModel* model = cards();
        const QString key = QStringLiteral("result:") + results.entries().at(entry).id;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->data(model->index(row), ComparisonCardStripModel::CardIdRole).toString() == key)
                return row;
        }
        qFatal("no card for entry %d", entry);
    }

    void reveal(int entry) {
        cards()->revealCard(cardRow(entry));
        waitForFrame(window.get());
    }

    bool isBuilt(int entry) const { return cards()->isLoaded(cardRow(entry)); }

    // The engine's order of announcements for a finished call: status, text, latency, token counts.
    void arrive(int row, const QString& text) {
        LiveResult e = results.entries().at(row);
        e.status = LiveResult::Status::completed;
        e.responseText = text;
        e.latencyMs = 1200 + row;
        e.inputTokens = 150;
        e.outputTokens = 2400;
        for (auto role :
             {LiveResultModel::StatusRole, LiveResultModel::ResponseTextRole, LiveResultModel::LatencyMsRole,
              LiveResultModel::InputTokensRole, LiveResultModel::OutputTokensRole})
            results.updateField(row, role, e);
    }
};

void answerToFrame(benchmark::State& state, bool revealFirst) {
    const int cards = int(state.range(0));
    Strip strip(cards);
    QList<QString> answers;
    for (int i = 0; i < cards; ++i)
        answers << makeAnswer(i);

    std::vector<double> samples;
    int next = 0;
    int builds = 0;
    int built = 0;
    for (auto _ : state) {
        if (next == cards) {
            strip.reset(cards);
            next = 0;
        }
        if (revealFirst)
            strip.reveal(next);
        // Only a built card lays its answer out; one that is not built shows it once scrolled to.
        built += strip.isBuilt(next) ? 1 : 0;
        const int before = MarkdownRenderer::buildCount();
        QElapsedTimer timer;
        timer.start();
        strip.arrive(next, answers[next]);
        waitForFrame(strip.window.get());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        builds += MarkdownRenderer::buildCount() - before;
        samples.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
        ++next;
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
    state.counters["answers_in_built_cards"] = built;
    state.counters["builds_per_answer_in_built_card"] = built ? double(builds) / double(built) : 0.0;
}

void BM_AnswerToFrame(benchmark::State& state) {
    answerToFrame(state, true);
}

void BM_AnswerToFrameAtStart(benchmark::State& state) {
    answerToFrame(state, false);
}

} // namespace

// 120 answers for each size: 120 rounds of one card, or two rounds of 60.
BENCHMARK(BM_AnswerToFrame)->Arg(1)->Arg(60)->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnswerToFrameAtStart)
    ->Arg(1)
    ->Arg(60)
    ->Iterations(120)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
