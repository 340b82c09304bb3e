// Opening one answer alone (Focus) and two side by side (Compare) in a strip of 12 answered cards of 300
// Markdown lines, drawn in a real window (run it under xvfb-run): the median time from the request to the
// frame that shows it, which includes laying out the shown answers. For Compare, also the median time
// until the word difference has come back from its worker and is drawn as tints.
//
// BM_CompareLongAnswers opens two answers of 5,000 lines each side by side and prints the time to the
// first frame that shows them, the time until their tints are drawn, and the longest the GUI thread went
// without turning its event loop meanwhile (the largest gap between ticks of a 16 ms timer): the window
// must keep drawing while the long texts are laid out and tinted.
//
//   xvfb-run -a build/bench/results/bench_reading
#include "FrameWait.h"
#include "app/cards/AnswerComparison.h"
#include "app/cards/ComparisonCardStripModel.h"
#include "app/cards/StripFocus.h"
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

QString makeAnswer(int card, int lines = 300) {
    QStringList out;
    for (int section = 1; out.size() < lines; ++section) {
        out << QStringLiteral("## Card %1, section %2: **results**").arg(card).arg(section)
            << QStringLiteral("Model %1 explains the *point* %2 with `inline code` and the borrow rules.")
                   .arg(card % 3)
                   .arg(section)
            << QString() << QStringLiteral("- first bullet %1").arg(section * (card % 2 + 1))
            << QStringLiteral("- second bullet with **bold** text") << QString() << QStringLiteral("```cpp")
            << QStringLiteral("int answer() { return %1; }").arg(card) << QStringLiteral("```") << QString();
    }
    out.resize(lines);
    return out.join(QLatin1Char('\n'));
}

struct Strip {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QQuickItem> root;
    LiveResultModel results;
    const int count;

    explicit Strip(int count = 12, int lines = 300) : count(count) {
        QList<LiveResult> entries;
        for (int i = 0; i < count; ++i) {
            LiveResult r;
            r.id = QStringLiteral("config-%1").arg(i);
            r.configName = QStringLiteral("Model %1").arg(i);
            r.provider = QStringLiteral("openai");
            r.modelId = QStringLiteral("gpt-%1").arg(i);
            r.status = LiveResult::Status::completed;
            r.responseText = makeAnswer(i, lines);
            entries << r;
        }
        results.setEntries(entries);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import Vorel.App\nComparisonCardStrip {}", QUrl());
        root.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{"results", QVariant::fromValue(&results)}})));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        window->resize(1600, 1000);
        root->setParentItem(window->contentItem());
        root->setSize(window->size());
        window->show();
        waitForFrame(window.get());
    }
    ComparisonCardStripModel* cards() const {
        return root->property("cards").value<ComparisonCardStripModel*>();
    }
    StripFocus* focus() const { return root->property("reader").value<StripFocus*>(); }
    AnswerComparison* comparison() const { return root->property("comparison").value<AnswerComparison*>(); }
    // Strip rows of the model cards (after the metrics and divergence cards).
    int modelRow(int i) const { return cards()->rowCount() - count + i; }
};

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void BM_FocusOpen(benchmark::State& state) {
    Strip strip;
    std::vector<double> samples;
    int next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        strip.focus()->open(strip.modelRow(next % 12));
        waitForFrame(strip.window.get());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        samples.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
        state.PauseTiming();
        strip.focus()->close();
        waitForFrame(strip.window.get());
        state.ResumeTiming();
        ++next;
    }
    state.counters["median_ms"] = median(samples);
}

void BM_CompareOpen(benchmark::State& state) {
    Strip strip;
    std::vector<double> shown, tinted;
    int next = 0;
    for (auto _ : state) {
        AnswerComparison* comparison = strip.comparison();
        QElapsedTimer timer;
        timer.start();
        comparison->open(strip.modelRow(next % 12), strip.modelRow((next + 5) % 12));
        waitForFrame(strip.window.get());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        shown.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
        while (!comparison->differencesReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        waitForFrame(strip.window.get());
        tinted.push_back(double(timer.nsecsElapsed()) / 1e6);
        comparison->close();
        waitForFrame(strip.window.get());
        ++next;
    }
    state.counters["median_ms"] = median(shown);
    state.counters["tinted_median_ms"] = median(tinted);
}

// The longest time between two turns of the GUI thread's event loop, watched by a 16 ms timer.
class StallWatch {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, double(m_sinceTick.nsecsElapsed()) / 1e6);
            m_sinceTick.restart();
        });
    }
    void start() {
        m_longest = 0;
        m_sinceTick.start();
        m_timer.start();
    }
    double stop() {
        m_timer.stop();
        return std::max(m_longest, double(m_sinceTick.nsecsElapsed()) / 1e6);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

void BM_CompareLongAnswers(benchmark::State& state) {
    Strip strip(2, 5000);
    std::vector<double> shown, tinted, stalls;
    StallWatch watch;
    for (auto _ : state) {
        AnswerComparison* comparison = strip.comparison();
        QQuickItem* tint = strip.root->findChild<QQuickItem*>(QStringLiteral("comparisonRight"));
        QObject* rightTint = tint ? tint->findChild<QObject*>(QStringLiteral("differenceTint")) : nullptr;
        if (!rightTint)
            qFatal("no tint on the right side");
        watch.start();
        QElapsedTimer timer;
        timer.start();
        // Opened from the event loop, as a click would, so that the watch sees the time it takes.
        QTimer::singleShot(0, comparison, [&] { comparison->open(strip.modelRow(0), strip.modelRow(1)); });
        waitForFrame(strip.window.get());
        while (!comparison->isOpen())
            waitForFrame(strip.window.get());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        shown.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
        QQuickItem* rightText = tint->findChild<QQuickItem*>(QStringLiteral("differenceText"));
        while (!comparison->differencesReady() || rightTint->property("tintedCharacters").toInt() == 0 ||
               rightText->property("length").toInt() < comparison->rightText().size() ||
               rightTint->property("tinting").toBool())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        waitForFrame(strip.window.get());
        tinted.push_back(double(timer.nsecsElapsed()) / 1e6);
        stalls.push_back(watch.stop());
        comparison->close();
        waitForFrame(strip.window.get());
    }
    state.counters["median_ms"] = median(shown);
    state.counters["tinted_median_ms"] = median(tinted);
    state.counters["longest_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["stall_median_ms"] = median(stalls);
}

} // namespace

BENCHMARK(BM_FocusOpen)->Iterations(36)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareOpen)->Iterations(36)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareLongAnswers)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
