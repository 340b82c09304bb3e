#include "HistorySeed.h"
#include "LoopbackServer.h"
#include "MockProvider.h"
#include "PrivateRuntimeDir.h"
#include "app/compose/ComposeViewModel.h"
#include "app/compose/ModelPickerModel.h"
#include "app/history/HistoryViewModel.h"
#include "app/shell/MainViewModel.h"
#include "app/shell/VorelApp.h"
#include "store/DateCoding.h"
#include "store/LLMConfig.h"

#include <QApplication>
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
#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AnalysisPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AppPlugin)

// A day of use in one process: the real application window, offscreen, over a store of a few runs, with three
// models and a judge served by the mock provider on 127.0.0.1. Each round opens the History tab, selects one
// of the stored runs and waits for its cards to be drawn, then goes back to Compose, runs a comparison of the
// three models with the judge, waits for the results screen to be drawn with every answer and goes back.
// The resident memory (VmRSS) is read after rounds 10, 50, 100, 150 and 200, each time once the event loop
// has had a moment for deferred deletions; growth_MB is the difference between rounds 10 and 200 (the first
// rounds pay for the screens' first use). Every comparison is stored, so History lists one more run each
// round: a little of the growth is that data, not a leak. Run with QT_QPA_PLATFORM=offscreen:
//
//   QT_QPA_PLATFORM=offscreen build/bench/longuse/bench_longuse

using namespace HistorySeed;

namespace {

constexpr int kRounds = 200;
constexpr int kStoredRuns = 6;
const QStringList kModels{QStringLiteral("qwen2.5:7b"), QStringLiteral("llama3.1:8b"),
                          QStringLiteral("mistral:7b")};

double residentMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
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

bool visible(QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    return item && item->isVisible();
}

// Runs the event loop until a frame has been drawn for which `ready` holds; false after 30 s without one.
bool untilFrame(QQuickWindow* window, const std::function<bool()>& ready) {
    QEventLoop loop;
    bool done = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (ready()) {
            done = true;
            loop.quit();
        } else {
            window->update();
        }
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    return done;
}

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

LLMConfig mockConfig(const QString& name, const QString& modelId, const QString& baseUrl, int sortOrder) {
    LLMConfig c;
    c.id = newId();
    c.name = name;
    c.provider = QStringLiteral("custom");
    c.modelId = modelId;
    c.baseUrl = baseUrl;
    c.sortOrder = sortOrder;
    c.createdAt = currentDatabaseDate();
    c.updatedAt = c.createdAt;
    return c;
}

// The stored runs History shows, each with three answers and a judge, and the mock models to compare.
void buildStore(const QString& path, const QString& baseUrl) {
    AppDatabase database(path);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-10);
    QList<ComparisonRun> runs;
    QList<ComparisonResult> results;
    for (int i = 0; i < kStoredRuns; ++i) {
        const ComparisonRun r =
            run(QStringLiteral("Stored prompt %1: how should a service retry calls to a remote API?").arg(i),
                start.addSecs(i * 3600));
        runs << r;
        QStringList names;
        for (int n = 0; n < 3; ++n) {
            names << QStringLiteral("Model %1").arg(n);
            results << answer(
                r, names.last(),
                QStringLiteral("## Retries\n\nAnswer %1 of model %2, with a **bold** point, a `code` "
                               "span and a list:\n\n- back off\n- cap the attempts\n")
                    .arg(i)
                    .arg(n),
                n * 10);
        }
        results << judge(r, names, 40);
    }
    store(database, runs, results);
    database.dbQueue().write([&](DatabaseTransaction& db) {
        for (int n = 0; n < kModels.size(); ++n)
            mockConfig(QStringLiteral("Mock %1").arg(n), kModels[n], baseUrl, 600 + n).insert(db);
        mockConfig(QStringLiteral("Mock Referee"), QStringLiteral("qwen2.5:14b"), baseUrl, 610).insert(db);
    });
}

class App {
public:
    App() {
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vorel/App/Main.qml")));
        m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().value(0));
        if (!m_window)
            return;
        m_window->resize(1200, 760);
        untilFrame(m_window, [this] { return tabs() && compose(); });
    }
    QQuickWindow* window() const { return m_window; }
    QObject* find(const QString& name) const {
        return m_window ? findNamed(m_window->contentItem(), name) : nullptr;
    }
    MainViewModel* tabs() const {
        QObject* main = find(QStringLiteral("mainView"));
        return main ? main->property("model").value<MainViewModel*>() : nullptr;
    }
    ComposeViewModel* compose() const {
        QObject* view = find(QStringLiteral("composeView"));
        return view ? view->property("model").value<ComposeViewModel*>() : nullptr;
    }
    HistoryViewModel* history() const {
        QObject* view = find(QStringLiteral("historyView"));
        return view ? view->property("model").value<HistoryViewModel*>() : nullptr;
    }

private:
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

// Picks the three mock models and the referee as the judge; false when they are not offered.
bool prepareCompose(ComposeViewModel* compose) {
    compose->setConfigVersion(compose->configVersion() + 1);
    ModelPickerModel* picker = compose->picker();
    int picked = 0;
    for (int row = 0; row < picker->rowCount(); ++row) {
        const QString name = picker->index(row).data(ModelPickerModel::NameRole).toString();
        if (name.startsWith(QLatin1String("Mock ")) && name != QLatin1String("Mock Referee")) {
            picker->toggle(row);
            ++picked;
        }
    }
    const JudgeOptionModel* options = compose->judgeOptions();
    for (int row = 0; row < options->count(); ++row)
        if (options->config(row).name == QLatin1String("Mock Referee"))
            compose->chooseJudge(row);
    compose->setSummarizerEnabled(true);
    return picked == kModels.size() && !compose->summarizerConfigId().isEmpty();
}

// One round: a stored run opened in History, then a comparison of the three models with the judge.
QString round(App& app, int index) {
    MainViewModel* tabs = app.tabs();
    tabs->setProperty("selectedTab", QStringLiteral("History"));
    if (!untilFrame(app.window(), [&app] { return app.find(QStringLiteral("historyRow0")) != nullptr; }))
        return QStringLiteral("no History rows");
    HistoryViewModel* history = app.history();
    // The stored runs are the oldest, at the end of the list.
    const int rows = history->runs()->rowCount();
    history->setSelectedRunId(history->runs()->runAt(rows - 1 - index % kStoredRuns)->id);
    if (!untilFrame(app.window(), [history] { return history->results()->rowCount() == 4; }))
        return QStringLiteral("no cards for the stored run");

    tabs->setProperty("selectedTab", QStringLiteral("Compose"));
    ComposeViewModel* compose = app.compose();
    if (!untilFrame(app.window(), [&app] { return visible(app.find(QStringLiteral("composeView"))); }))
        return QStringLiteral("no Compose screen");
    compose->setUserPrompt(
        QStringLiteral("Round %1: compare two ways to page through a large table.").arg(index));
    bool finished = false;
    const auto connection =
        QObject::connect(compose, &ComposeViewModel::runFinished, [&finished] { finished = true; });
    compose->executeComparison();
    const bool shown = untilFrame(
        app.window(), [&] { return finished && visible(app.find(QStringLiteral("resultsView"))); });
    QObject::disconnect(connection);
    if (!shown)
        return QStringLiteral("the comparison did not finish");
    compose->back();
    return {};
}

struct Setup {
    App* app = nullptr;
};
Setup g_setup;

void BM_HistoryAndComparisonRounds(benchmark::State& state) {
    App& app = *g_setup.app;
    if (!prepareCompose(app.compose())) {
        state.SkipWithError("the mock models or the judge are not offered");
        return;
    }
    std::vector<std::pair<int, double>> resident;
    int done = 0;
    for (auto _ : state) {
        const QString failed = round(app, done);
        if (!failed.isEmpty()) {
            state.SkipWithError(qPrintable(failed));
            return;
        }
        ++done;
        if (done == 10 || done % 50 == 0) {
            state.PauseTiming();
            settle(300);
            resident.emplace_back(done, residentMB());
            std::printf("after round %3d: resident %.1f MB\n", done, resident.back().second);
            std::fflush(stdout);
            state.ResumeTiming();
        }
    }
    const double at10 = resident.front().second;
    const double at200 = resident.back().second;
    state.counters["rss_at_10_MB"] = at10;
    state.counters["rss_at_200_MB"] = at200;
    state.counters["growth_MB"] = at200 - at10;
    // Every round's comparison was stored: History lists them beside the seeded runs.
    app.history()->loadRuns();
    std::printf("History lists %d runs (%d seeded)\n", app.history()->runs()->rowCount(), kStoredRuns);
}
BENCHMARK(BM_HistoryAndComparisonRounds)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    PrivateRuntimeDir runtime;
    QApplication qapp(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());

    LoopbackServer server;
    server.setRecording(false);
    MockProvider mock(0, MockProvider::Streaming{0, 0});
    server.setHandler([&mock](const RecordedRequest& request) { return mock.respond(request); });
    buildStore(AppDatabase::databasePath(), server.baseUrl() + QStringLiteral("/v1"));

    App app;
    if (!app.tabs() || !app.compose()) {
        std::fprintf(stderr, "the main screen did not appear\n");
        return 1;
    }
    g_setup.app = &app;
    std::printf("resident at start %.1f MB\n", residentMB());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
