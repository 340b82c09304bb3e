#include "HistorySeed.h"
#include "store/AppDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>

// `vorel models` and `vorel history --limit 20` as a user runs them: a new process each time, over a store of
// 10,000 runs of 10 answers each (the size of the History benchmark's store), without a display. Each
// iteration's wall time is from starting the process until it has exited; `vorel --version`, which opens no
// store, shows what the process start alone costs. On a machine shared with other work the wall time
// includes waiting for a processor; child_cpu_ms (user plus system time of the command) does not.

using namespace HistorySeed;

namespace {

constexpr int kRuns = 10000;
constexpr int kAnswersPerRun = 10;

QTemporaryDir* dataDir = nullptr;

void buildStore() {
    AppDatabase database(AppDatabase::databasePath());
    database.seedDefaultConfigs();
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    database.dbQueue().write([&](DatabaseTransaction& db) {
        for (int i = 0; i < kRuns; ++i) {
            const ComparisonRun r =
                run(QStringLiteral("Prompt %1: compare how these approaches handle errors, "
                                   "retries and time-outs in a service that calls many APIs.")
                        .arg(i),
                    start.addSecs(qint64(i) * 3000));
            r.insert(db);
            for (int n = 0; n < kAnswersPerRun; ++n)
                answer(
                    r, QStringLiteral("Model %1").arg(n),
                    QStringLiteral("An answer of four short paragraphs about run %1.\n\n").arg(i).repeated(4),
                    n * 10)
                    .insert(db);
        }
    });
}

double childCpuMs() {
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

void runCommand(benchmark::State& state, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataDir->path());
    qint64 bytes = 0;
    const double cpuBefore = childCpuMs();
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(VOREL_EXECUTABLE), args);
        process.waitForFinished(30000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        bytes = process.readAllStandardOutput().size();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("the command failed");
            break;
        }
    }
    state.counters["stdout_bytes"] = double(bytes);
    state.counters["child_cpu_ms"] =
        (childCpuMs() - cpuBefore) / double(std::max<qint64>(state.iterations(), 1));
}

void BM_Version(benchmark::State& state) {
    runCommand(state, {QStringLiteral("--version")});
}
void BM_Models(benchmark::State& state) {
    runCommand(state, {QStringLiteral("models")});
}
void BM_HistoryLimit20(benchmark::State& state) {
    runCommand(state, {QStringLiteral("history"), QStringLiteral("--limit"), QStringLiteral("20")});
}
void BM_HistorySearchLimit20(benchmark::State& state) {
    // A search that matches one run in a hundred reads about 2,000 runs before it has 20.
    runCommand(state, {QStringLiteral("history"), QStringLiteral("--search"), QStringLiteral("99: compare"),
                       QStringLiteral("--limit"), QStringLiteral("20")});
}

constexpr int kIterations = 15;
BENCHMARK(BM_Version)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Models)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryLimit20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HistorySearchLimit20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    dataDir = &dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    QElapsedTimer seeding;
    seeding.start();
    buildStore();
    std::printf("store: %d runs, %d results, %.0f MB, seeded in %.1f s; goal: under 150 ms per command\n",
                kRuns, kRuns * kAnswersPerRun, double(QFileInfo(AppDatabase::databasePath()).size()) / 1e6,
                double(seeding.elapsed()) / 1000.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
