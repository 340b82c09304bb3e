// The compose screen with 1,000 configurations: its lists following a stored change, from the write of an
// exclusion to the picker and the judge choices rebuilt (goal 100 ms), and toggling one picker
// row with the summary update (goal 2 ms, exactly one changed row). And the start of a run: from
// "Run Comparison" with 50 hosted configurations selected to the 50th request at a loopback server
// (goal 100 ms). Figures are printed as counters in milliseconds.
#include "LoopbackServer.h"
#include "TempDataDir.h"
#include "app/compose/ComposeViewModel.h"
#include "store/AppSetting.h"
#include "store/DateCoding.h"

#include "store/AppDatabase.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// A store holding `count` configurations spread over the providers, all with keys.
struct Store {
    TempDataDir data;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(AppDatabase::databasePath());
    DatabaseHandle handle{db};

    Store(int count, const QString& baseUrl, const QStringList& providers) {
        db->dbQueue().write([&](DatabaseTransaction& d) {
            for (int i = 0; i < count; ++i) {
                LLMConfig c;
                c.id = newRecordId();
                c.name = QStringLiteral("Model %1").arg(i);
                c.provider = providers[i % providers.size()];
                c.modelId = QStringLiteral("model-%1").arg(i);
                c.baseUrl = baseUrl;
                c.sortOrder = i;
                c.createdAt = c.updatedAt = currentDatabaseDate();
                c.insert(d);
            }
            for (LLMProvider p : LLMProvider::hostedCases())
                AppSetting::setValue(QStringLiteral("bench-key"), p.apiKeySettingKey(), d);
        });
    }
};

QStringList everyProvider() {
    QStringList raw;
    for (LLMProvider p : LLMProvider::allCases())
        raw << p.rawValue();
    return raw;
}

double ms(qint64 ns) {
    return double(ns) / 1e6;
}

void BM_LoadComposeLists1000(benchmark::State& state) {
    Store store(1000, QStringLiteral("http://127.0.0.1:9/v1"), everyProvider());
    ComposeViewModel compose;
    compose.setDatabase(&store.handle);
    qint64 total = 0;
    bool excluded = false;
    int resets = 0;
    QObject::connect(compose.picker(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    for (auto _ : state) {
        excluded = !excluded;
        QElapsedTimer clock;
        clock.start();
        // Every reason changes, so every list is rebuilt.
        store.db->dbQueue().write(
            [&](DatabaseTransaction& d) { AppSetting::setProviderExcluded(LLMProvider::groq, excluded, d); });
        total += clock.nsecsElapsed();
    }
    state.counters["load_ms"] = ms(total) / double(state.iterations());
    state.counters["picker_rebuilds_per_change"] = double(resets) / double(state.iterations());
    state.counters["rows"] = compose.picker()->rowCount();
}

void BM_ToggleOneRow1000(benchmark::State& state) {
    Store store(1000, QStringLiteral("http://127.0.0.1:9/v1"), everyProvider());
    ComposeViewModel compose;
    compose.setDatabase(&store.handle);
    ModelPickerModel& picker = *compose.picker();
    picker.selectAll();
    picker.setTempSweepEnabled(true);
    picker.setThinkingEnabled(true);
    qint64 changedRows = 0;
    int summaries = 0;
    QObject::connect(
        &picker, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& a, const QModelIndex& b) { changedRows += b.row() - a.row() + 1; });
    QObject::connect(&picker, &ModelPickerModel::summaryChanged, [&] { ++summaries; });
    qint64 total = 0;
    int row = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        picker.toggle(row);
        benchmark::DoNotOptimize(picker.summaryLead());
        total += clock.nsecsElapsed();
        row = (row + 37) % picker.rowCount();
    }
    state.counters["toggle_ms"] = ms(total) / double(state.iterations());
    state.counters["rows_changed_per_toggle"] = double(changedRows) / double(state.iterations());
    state.counters["summary_updates_per_toggle"] = double(summaries) / double(state.iterations());
}

void BM_RunToFiftiethRequest(benchmark::State& state) {
    LoopbackServer server;
    server.setRecording(false);
    server.setHandler([](const RecordedRequest&) {
        ScriptedResponse r = ScriptedResponse::json(
            200,
            R"({"choices":[{"message":{"content":"ok"}}],"usage":{"prompt_tokens":1,"completion_tokens":1}})");
        r.delivery = ScriptedResponse::Delivery::held;
        return r;
    });
    QStringList hosted;
    for (LLMProvider p : LLMProvider::hostedCases())
        if (p != LLMProvider::anthropic) // one dialect keeps the figure about the run, not the dialects
            hosted << p.rawValue();
    Store store(50, server.baseUrl() + QStringLiteral("/v1"), hosted);
    ComposeViewModel compose;
    compose.setDatabase(&store.handle);
    compose.picker()->selectAll();
    compose.setSummarizerEnabled(false);
    compose.setUserPrompt(QStringLiteral("ping"));
    if (compose.picker()->selectedRunnableConfigs().size() != 50) {
        state.SkipWithError("expected 50 runnable configurations");
        return;
    }
    int arrived = 0;
    QEventLoop loop;
    QObject::connect(&server, &LoopbackServer::requestReceived, [&] {
        if (++arrived == 50)
            loop.quit();
    });
    qint64 total = 0;
    int timeouts = 0;
    for (auto _ : state) {
        arrived = 0;
        QElapsedTimer clock;
        clock.start();
        compose.executeComparison();
        // A timer of this iteration only: one left over from an earlier round would end the wait early.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(10000);
        if (arrived < 50)
            loop.exec();
        limit.stop();
        total += clock.nsecsElapsed();
        timeouts += arrived < 50 ? 1 : 0;
        state.PauseTiming();
        QEventLoop finished;
        QObject::connect(&compose, &ComposeViewModel::runFinished, &finished, &QEventLoop::quit);
        server.releaseHeld();
        if (compose.isRunning())
            finished.exec();
        state.ResumeTiming();
    }
    state.counters["to_50th_request_ms"] = ms(total) / double(state.iterations());
    state.counters["timeouts"] = timeouts;
}

} // namespace

BENCHMARK(BM_LoadComposeLists1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleOneRow1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunToFiftiethRequest)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
