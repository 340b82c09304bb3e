#include "HistorySeed.h"
#include "PrivateRuntimeDir.h"
#include "app/history/HistoryViewModel.h"
#include "app/shell/MainViewModel.h"
#include "app/shell/VorelApp.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AppPlugin)

// The History tab of the real application over a store of 10,000 runs and 100,000 results. Each iteration
// presses the History tab, waits for the first frame that shows rows, selects the newest run (20 results) and
// waits for the first frame drawn after its cards were made, then goes back to Compose, which discards the
// screen. A second figure selects a run of 60 answers, one of them 5,000 lines long. The analysis cards
// make their charts across the frames after the first: charts_ms is the time to the frame that has them
// all, frame_gap_ms_max the longest time between two frames from the first until 1.5 s after that one, and
// gui_stall_ms_max the longest time the GUI thread's event loop did not turn meanwhile. Run it
// with QT_QPA_PLATFORM=offscreen or under xvfb-run; `--shots=DIR` saves PNGs of the empty and a filled
// screen.

using namespace HistorySeed;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 10000;
constexpr int kResults = 100000;

double residentMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

QString answerText(int seed, int paragraphs) {
    QString text;
    for (int p = 0; p < paragraphs; ++p)
        text += QStringLiteral("Paragraph %1 of answer %2: the model explains the trade-offs in plain words, "
                               "with a **bold** point and a `code` span.\n\n")
                    .arg(p)
                    .arg(seed);
    return text;
}

// Writes the store: the newest run has 20 results and a judge, the one after it 60 answers of which one is
// 5,000 lines long; the other runs share the rest of the 100,000 results.
void buildStore(const QString& path) {
    AppDatabase database(path);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    database.dbQueue().write([&](DatabaseTransaction& db) {
        int written = 0;
        for (int i = 0; i < kRuns; ++i) {
            const QDateTime at = start.addSecs(qint64(kRuns - i) * 3000);
            ComparisonRun r =
                run(QStringLiteral("Prompt %1: compare how these approaches handle errors, retries "
                                   "and time-outs in a service that calls many remote APIs.")
                        .arg(i),
                    at, i % 3 ? std::nullopt : std::optional<QString>("You are a careful reviewer."));
            r.insert(db);
            const int remainingRuns = kRuns - i - 1;
            int count = i == 0 ? 20 : i == 1 ? 60 : 10;
            if (i > 1)
                count = std::min(count, kResults - written - 9 * remainingRuns);
            if (remainingRuns == 0)
                count = kResults - written;
            QStringList names;
            for (int n = 0; n < count; ++n) {
                const QString name = QStringLiteral("Model %1").arg(n);
                names << name;
                if (i == 0 && n == count - 1) {
                    judge(r, names.mid(0, n), n * 10).insert(db);
                } else {
                    const int paragraphs = (i == 1 && n == 0) ? 2500 : 4;
                    answer(r, name, answerText(i, paragraphs), n * 10).insert(db);
                }
            }
            written += count;
        }
    });
}

// Runs the event loop until a frame has been shown for which `ready` holds; returns the time it took.
// With `longestGap`, the window is kept drawing meanwhile and the longest time between two frames is
// written there: work that blocks the event loop shows as a frozen window.
double msToFrame(QQuickWindow* window, Clock::time_point since, const std::function<bool()>& ready,
                 double* longestGap = nullptr) {
    QEventLoop loop;
    Clock::time_point shown;
    Clock::time_point last = Clock::now();
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        const Clock::time_point now = Clock::now();
        if (longestGap) {
            *longestGap =
                std::max(*longestGap, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            window->update();
        }
        if (ready()) {
            shown = now;
            loop.quit();
        }
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    return shown == Clock::time_point() ? -1
                                        : std::chrono::duration<double, std::milli>(shown - since).count();
}

// Keeps the window drawing for `ms` and returns the longest time between two frames: work that blocks
// the event loop after the first frame (a long answer laid out at once) shows here as a frozen window.
double longestFrameGapMs(QQuickWindow* window, int ms) {
    QEventLoop loop;
    Clock::time_point last = Clock::now();
    double longest = 0;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        window->update();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    return std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - last).count());
}

// Whether every chart of the strip's analysis cards is made (they are made across several frames).
bool chartsMade(QQuickItem* item) {
    if (!item)
        return true;
    if (item->objectName() == QLatin1String("chartHolder") && item->property("status").toInt() != 1)
        return false;
    const QList<QQuickItem*> children = item->childItems();
    return std::all_of(children.cbegin(), children.cend(), chartsMade);
}

QObject* findNamed(QObject* root, const QString& name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (QObject* found = root->findChild<QObject*>(name))
        return found;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (QObject* found = findNamed(child, name))
                return found;
    return nullptr;
}

class App {
public:
    App() {
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vorel/App/shell/Main.qml")));
        m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().value(0));
        m_vorel = m_engine.singletonInstance<VorelApp*>(qmlTypeId("Vorel.App", 1, 0, "VorelApp"));
        if (!m_window || !m_vorel)
            return;
        msToFrame(m_window, Clock::now(), [this] { return tabs() != nullptr; });
    }
    QQuickWindow* window() const { return m_window; }
    DatabaseHandle* database() const { return m_vorel ? m_vorel->database() : nullptr; }
    QObject* find(const QString& name) const {
        return m_window ? findNamed(m_window->contentItem(), name) : nullptr;
    }
    MainViewModel* tabs() const {
        QObject* main = find(QStringLiteral("mainView"));
        return main ? main->property("model").value<MainViewModel*>() : nullptr;
    }
    HistoryViewModel* history() const {
        QObject* view = find(QStringLiteral("historyView"));
        return view ? view->property("model").value<HistoryViewModel*>() : nullptr;
    }
    // Leaves the event loop a moment, so deferred deletions and the last frames are done.
    static void settle(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
    VorelApp* m_vorel = nullptr;
};

// Measures how long the GUI thread's event loop goes without turning while it lives: a 1 ms timer notes the
// longest time between two of its firings. Unlike the frame gap, it leaves out the render thread's share
// (large under a software OpenGL), so it is the time input would wait.
class StallMeter {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
        m_last = Clock::now();
        m_timer.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

struct Visit {
    double listMs = -1;
    double runMs = -1;
    double listAddedMB = 0;
    double visitAddedMB = 0;
    double longestGapMs = 0;
    double longestStallMs = 0;
    double chartsMs = -1;
};

Visit visitHistory(App& app, int runRow, int cards) {
    Visit visit;
    MainViewModel* tabs = app.tabs();
    tabs->setProperty("selectedTab", QStringLiteral("Compose"));
    App::settle(200);
    const double before = residentMB();

    const auto pressed = Clock::now();
    tabs->setProperty("selectedTab", QStringLiteral("History"));
    visit.listMs =
        msToFrame(app.window(), pressed, [&app] { return app.find(QStringLiteral("historyRow0")); });
    visit.listAddedMB = residentMB() - before;

    HistoryViewModel* history = app.history();
    const QString id = history->runs()->runAt(runRow)->id;
    const auto selected = Clock::now();
    history->setSelectedRunId(id);
    visit.runMs = msToFrame(app.window(), selected,
                            [history, cards] { return history->results()->rowCount() == cards; });
    const StallMeter stalls;
    visit.chartsMs = msToFrame(
        app.window(), selected, [&app] { return chartsMade(app.window()->contentItem()); },
        &visit.longestGapMs);
    visit.longestGapMs = std::max(visit.longestGapMs, longestFrameGapMs(app.window(), 1500));
    visit.longestStallMs = stalls.longestMs();
    visit.visitAddedMB = residentMB() - before;
    return visit;
}

QTemporaryDir& dataHome() {
    static QTemporaryDir dir;
    return dir;
}

App* g_app = nullptr;

void report(benchmark::State& state, const std::vector<Visit>& visits, bool firstOnlyMemory) {
    std::vector<double> list, runs;
    double longestGap = 0;
    double longestStall = 0;
    for (const Visit& v : visits) {
        list.push_back(v.listMs);
        runs.push_back(v.runMs);
        longestGap = std::max(longestGap, v.longestGapMs);
        longestStall = std::max(longestStall, v.longestStallMs);
    }
    state.counters["frame_gap_ms_max"] = longestGap;
    state.counters["gui_stall_ms_max"] = longestStall;
    std::vector<double> charts;
    for (const Visit& v : visits)
        charts.push_back(v.chartsMs);
    std::sort(charts.begin(), charts.end());
    state.counters["charts_ms_median"] = charts[charts.size() / 2];
    std::sort(list.begin(), list.end());
    std::sort(runs.begin(), runs.end());
    state.counters["list_ms_median"] = list[list.size() / 2];
    state.counters["run_ms_median"] = runs[runs.size() / 2];
    state.counters["list_ms_max"] = list.back();
    state.counters["run_ms_max"] = runs.back();
    if (firstOnlyMemory) {
        state.counters["first_visit_list_MB"] = visits.front().listAddedMB;
        state.counters["first_visit_MB"] = visits.front().visitAddedMB;
    }
}

// Visits the tab once per iteration and selects the run of `runRow` (with `cards` results). The iteration
// time is the list's and the run's time together, or the run's alone.
void measureVisits(benchmark::State& state, int runRow, int cards, bool listInTime) {
    std::vector<Visit> visits;
    for (auto _ : state) {
        const Visit v = visitHistory(*g_app, runRow, cards);
        if (v.listMs < 0 || v.runMs < 0) {
            state.SkipWithError("no frame with rows or cards within 30 s");
            return;
        }
        state.SetIterationTime(((listInTime ? v.listMs : 0) + v.runMs) / 1000);
        visits.push_back(v);
    }
    report(state, visits, listInTime);
}

void BM_HistoryVisit(benchmark::State& state) {
    measureVisits(state, 0, 20, true);
}
void BM_HistoryRunOf60WithA5000LineAnswer(benchmark::State& state) {
    measureVisits(state, 1, 60, false);
}

// The store's share of the list time: reading and decoding the 10,000 runs, without any drawing.
void BM_LoadRunsFromTheStore(benchmark::State& state) {
    for (auto _ : state) {
        HistoryViewModel model;
        model.setDatabase(g_app->database());
        model.loadRuns();
        if (model.runs()->rowCount() != kRuns)
            state.SkipWithError("the runs did not load");
    }
}

// The first registered runs first, so its first visit is the one that pays for the screen's first use.
BENCHMARK(BM_HistoryVisit)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryRunOf60WithA5000LineAnswer)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRunsFromTheStore)->Iterations(9)->Unit(benchmark::kMillisecond);

void saveShots(const QString& folder) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    {
        App app;
        app.window()->resize(1200, 760);
        app.tabs()->setProperty("selectedTab", QStringLiteral("History"));
        App::settle(500);
        app.window()->grabWindow().save(QDir(folder).filePath(QStringLiteral("history-empty.png")));
    }
    {
        auto database = std::make_unique<AppDatabase>(AppDatabase::databasePath());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const ComparisonRun older = run(QStringLiteral("Write a haiku about the sea"), now.addDays(-2));
        const ComparisonRun selected =
            run(QStringLiteral("Explain the difference between optimistic and pessimistic locking, with an "
                               "example of each in SQL.\nKeep it short."),
                now.addSecs(-3600), QStringLiteral("You are a database expert who answers precisely."));
        // Prompts that must not break a row: a very long one, and one of combining marks only.
        const ComparisonRun huge = run(QStringLiteral("Long prompt ").repeated(8000), now.addDays(-3));
        const ComparisonRun marks = run(QString(100000, QChar(0x0301)), now.addDays(-4));
        // Sixty answers, the first of 5,000 lines.
        const ComparisonRun wide = run(QStringLiteral("Sixty models, one long answer"), now.addDays(-5));
        QList<ComparisonResult> results{
            answer(selected, QStringLiteral("GPT-4o"), answerText(1, 3), 100, 0.3),
            answer(selected, QStringLiteral("Claude Sonnet"), answerText(2, 2), 200),
            failure(selected, QStringLiteral("Gemini"), QStringLiteral("HTTP 429: rate limited"), 300),
            judge(selected, {QStringLiteral("GPT-4o"), QStringLiteral("Claude Sonnet")}, 400)};
        for (int n = 0; n < 60; ++n)
            results << answer(wide, QStringLiteral("Model %1").arg(n), answerText(n, n == 0 ? 2500 : 4),
                              n * 10);
        store(*database, {older, selected, huge, marks, wide}, results);
    }
    App app;
    app.window()->resize(1200, 760);
    app.tabs()->setProperty("selectedTab", QStringLiteral("History"));
    App::settle(300);
    app.history()->setSelectedRunId(app.history()->runs()->runAt(0)->id);
    App::settle(800);
    app.window()->grabWindow().save(QDir(folder).filePath(QStringLiteral("history-selected.png")));
    app.history()->setSelectedRunId(app.history()->runs()->runAt(4)->id);
    App::settle(1500);
    app.window()->grabWindow().save(QDir(folder).filePath(QStringLiteral("history-60.png")));
}

} // namespace

int main(int argc, char** argv) {
    PrivateRuntimeDir runtime;
    QApplication qapp(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QStringLiteral("--shots="))) {
            saveShots(arg.mid(8));
            return 0;
        }
    }
    qputenv("XDG_DATA_HOME", dataHome().path().toUtf8());
    const auto building = Clock::now();
    buildStore(AppDatabase::databasePath());
    std::printf("store of %d runs and %d results built in %.1f s\n", kRuns, kResults,
                std::chrono::duration<double>(Clock::now() - building).count());
    App app;
    if (!app.tabs()) {
        std::fprintf(stderr, "the main screen did not appear\n");
        return 1;
    }
    g_app = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
