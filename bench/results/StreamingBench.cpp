// Sixty answers streaming at once into a strip of model cards, drawn in a real window (run it under
// xvfb-run). A loopback server on its own thread streams every answer (Markdown with headings, lists, a
// table and code) at 50 tokens a second in the chat-completions event format; the engine, the service and
// the strip are the application's own.
//
// Printed, over the steady part of the streams (after the first second, before the first answer ends):
// - frame_median_ms / frame_p99_ms: time between frames while the window is asked for a frame after every
//   frame, so every turn of the GUI thread that holds a frame up shows;
// - the same for the window once the sixty cards are finished (finished_frame_*), and their ratio
//   (goal: p99 at most 1.5 times);
// - gui_busy_share: the GUI thread's processor time over wall time while the answers stream and no frames
//   are forced (goal: below 0.5).
//
//   xvfb-run -a build/bench/results/bench_streaming
#include "LoopbackServer.h"
#include "app/cards/ComparisonCardStripModel.h"
#include "engine/ComparisonEngine.h"
#include "engine/LiveResultModel.h"
#include "invoke/LLMService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include <benchmark/benchmark.h>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AnalysisPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AppPlugin)

namespace {

constexpr int models = 60;
constexpr int tokensPerSecond = 50;
constexpr int firstTokenMs = 300;
// 600 tokens at 50 a second: twelve seconds of streaming per answer.
constexpr int tokenCount = 600;

// About 120 lines of Markdown, different for every model.
QString makeAnswer(int model) {
    QStringList out;
    for (int section = 1; out.size() < 120; ++section) {
        out << QStringLiteral("## Model %1, part %2").arg(model).arg(section)
            << QStringLiteral("The *point* %1 holds with `inline code` and a **bold** claim.").arg(section)
            << QString() << QStringLiteral("- first bullet %1").arg(section * model)
            << QStringLiteral("- second bullet with a [link](https://example.com)") << QString()
            << QStringLiteral("| Aspect | Value |") << QStringLiteral("|---|---:|")
            << QStringLiteral("| speed | %1 |").arg(section) << QString() << QStringLiteral("```cpp")
            << QStringLiteral("int answer() { return %1; }").arg(model) << QStringLiteral("```") << QString();
    }
    return out.join(QLatin1Char('\n'));
}

QByteArray chunk(const QJsonObject& object) {
    return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
}

QByteArray deltaChunk(const QString& text) {
    return chunk(QJsonObject{
        {"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", QJsonObject{{"content", text}}}}}}});
}

// The answer of the model named in the request, as an event stream of `tokenCount` deltas.
ScriptedResponse streamFor(const RecordedRequest& request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const int model = body.value(QLatin1String("model")).toString().section(QLatin1Char('-'), -1).toInt();
    const QString text = makeAnswer(model);
    QList<QByteArray> pieces{deltaChunk(QString())};
    for (int i = 0; i < tokenCount; ++i) {
        const qsizetype from = text.size() * i / tokenCount;
        const qsizetype to = text.size() * (i + 1) / tokenCount;
        pieces << deltaChunk(text.mid(from, to - from));
    }
    pieces << chunk(QJsonObject{
                  {"choices", QJsonArray{QJsonObject{
                                  {"index", 0}, {"delta", QJsonObject{}}, {"finish_reason", "stop"}}}},
                  {"usage", QJsonObject{{"prompt_tokens", 12}, {"completion_tokens", tokenCount}}}})
           << QByteArray("data: [DONE]\n\n");
    ScriptedResponse response = ScriptedResponse::eventStream(pieces, 1000 / tokensPerSecond);
    response.pieces[1].delayMs = firstTokenMs;
    return response;
}

// The loopback server on a thread of its own, so that its sending takes no time from the GUI thread.
struct ServerThread {
    QThread thread;
    QObject home;
    LoopbackServer* server = nullptr;
    QString baseUrl;

    ServerThread() {
        thread.start();
        home.moveToThread(&thread);
        QMetaObject::invokeMethod(
            &home,
            [this] {
                server = new LoopbackServer;
                server->setRecording(false);
                server->setHandler(streamFor);
                baseUrl = server->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread() {
        QMetaObject::invokeMethod(
            &home, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

// The GUI thread's processor time over wall time: the share of the time it was working rather than
// waiting for events.
struct BusyMeter {
    QElapsedTimer wall;
    timespec cpuStart{};

    static double seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; }
    void start() {
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
        wall.start();
    }
    double stop() const {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return (seconds(now) - seconds(cpuStart)) / (double(wall.nsecsElapsed()) / 1e9);
    }
};

// Frame-to-frame times while the window is asked for a new frame after every frame.
struct FrameMeter {
    QQuickWindow* window;
    QElapsedTimer clock;
    qint64 lastNs = -1;
    std::vector<double> intervalsMs;
    QMetaObject::Connection connection;

    explicit FrameMeter(QQuickWindow* w) : window(w) {}
    void start() {
        intervalsMs.clear();
        lastNs = -1;
        clock.start();
        connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            const qint64 now = clock.nsecsElapsed();
            if (lastNs >= 0)
                intervalsMs.push_back(double(now - lastNs) / 1e6);
            lastNs = now;
            window->update();
        });
        window->update();
    }
    void stop() { QObject::disconnect(connection); }
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1) + 0.5)];
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Bench {
    ServerThread server;
    std::shared_ptr<LLMService> service;
    std::unique_ptr<ComparisonEngine> engine;
    QQmlEngine qml;
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QQuickItem> root;
    QList<LLMConfig> configs;

    Bench() {
        LLMService::Options options;
        options.stream = true;
        service = std::make_shared<LLMService>(nullptr, options);
        engine = std::make_unique<ComparisonEngine>(service, std::weak_ptr<AppDatabase>());
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&qml);
        component.setData("import Vorel.App\nComparisonCardStrip {}", QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"results", QVariant::fromValue(engine->liveResultsModel())}})));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        window->resize(1400, 800);
        root->setParentItem(window->contentItem());
        root->setSize(window->size());
        window->show();
        for (int i = 0; i < models; ++i) {
            LLMConfig config;
            config.id = QStringLiteral("BENCH-%1").arg(i);
            config.name = QStringLiteral("Streaming model %1").arg(i);
            config.provider = QStringLiteral("custom");
            config.modelId = QStringLiteral("bench-model-%1").arg(i);
            config.baseUrl = server.baseUrl + QStringLiteral("/v1");
            configs << config;
        }
    }

    // Starts a run and returns once every answer is in.
    QCoro::Task<ComparisonRun> start() {
        return engine->run(std::nullopt, QStringLiteral("Explain the trade-offs."), std::nullopt, configs,
                           std::nullopt, std::nullopt);
    }

    void waitUntilDone() {
        QEventLoop loop;
        const auto connection =
            QObject::connect(engine.get(), &ComparisonEngine::runStateChanged, &loop, [&] {
                if (engine->runState().isDone())
                    loop.quit();
            });
        QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
        if (!engine->runState().isDone())
            loop.exec();
        QObject::disconnect(connection);
    }

    int completedCount() const {
        int done = 0;
        for (const LiveResult& entry : engine->liveResults())
            done += entry.status == LiveResult::Status::completed ? 1 : 0;
        return done;
    }
};

// From one second after the start to one second before the first answer can end.
constexpr int steadyFromMs = firstTokenMs + 1000;
constexpr int steadyForMs = tokenCount * 1000 / tokensPerSecond - 2000;

void BM_SixtyStreamingCards(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        // Frames while streaming.
        {
            QCoro::Task<ComparisonRun> run = bench.start();
            spin(steadyFromMs);
            FrameMeter frames(bench.window.get());
            frames.start();
            spin(steadyForMs);
            frames.stop();
            state.counters["frame_median_ms"] = percentile(frames.intervalsMs, 0.5);
            state.counters["frame_p99_ms"] = percentile(frames.intervalsMs, 0.99);
            bench.waitUntilDone();
        }
        // The same window with the sixty cards finished, once their last builds and the analysis are done.
        state.counters["answers_completed"] = bench.completedCount();
        spin(5000);
        FrameMeter finished(bench.window.get());
        finished.start();
        spin(steadyForMs);
        finished.stop();
        state.counters["finished_frame_median_ms"] = percentile(finished.intervalsMs, 0.5);
        state.counters["finished_frame_p99_ms"] = percentile(finished.intervalsMs, 0.99);
        state.counters["p99_ratio"] =
            state.counters["frame_p99_ms"] / state.counters["finished_frame_p99_ms"];

        // The GUI thread's share of work while the answers stream, frames only as the window asks.
        {
            QCoro::Task<ComparisonRun> run = bench.start();
            spin(steadyFromMs);
            BusyMeter busy;
            busy.start();
            spin(steadyForMs);
            state.counters["gui_busy_share"] = busy.stop();
            bench.waitUntilDone();
        }
    }
}

} // namespace

BENCHMARK(BM_SixtyStreamingCards)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
