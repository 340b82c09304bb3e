#include "HistorySeed.h"
#include "store/AppSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

// Each iteration starts a probe process, times it from the start call to its "first-frame" line, then
// waits for its launch copy to end, lets it idle and reads its resident memory from /proc. Run it under
// Xvfb (xvfb-run -a) or with QT_QPA_PLATFORM=offscreen; the probes inherit the environment except for the
// data folder. Start-up times on a busy machine scatter widely, so the summary compares medians.
//
// BM_AppFirstFrameLargeHistory starts the application six times over a year of a heavy user's history
// (10,000 runs of 10 answers of about 4.5 KB, a database of about 470 MB, built once per run of the
// benchmark; `--history-answer-bytes=N` makes it smaller) in a data folder of its own. Before each start
// the file is changed through the store, so every start has a launch copy to take; the summary compares
// its first frames with those of a fresh database and adds up the launch copies the six starts left.

namespace {

constexpr int kIdleMs = 1500;
constexpr int kHistoryRuns = 10000;
constexpr int kAnswersPerRun = 10;
constexpr int kLargeHistoryStarts = 6;
int g_answerBytes = 4500;
qint64 g_historyDatabaseBytes = 0;
qint64 g_launchCopyBytes = 0;
int g_launchCopies = 0;

struct Figures {
    double firstFrameMs = 0; // median
    double rssMB = 0;        // median
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}
std::map<std::string, Figures> g_figures;

double residentMB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// A data folder that already holds a database with the 45 default configurations, as on every start
// but the first.
const QString& seededDataHome() {
    static QTemporaryDir dir;
    static const bool seeded = [] {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(VOREL_APP_PROBE), {});
        QByteArray out;
        while (!out.contains("first-frame") && probe.waitForReadyRead(60000))
            out += probe.readAllStandardOutput();
        const bool ok = out.contains("first-frame");
        probe.kill();
        probe.waitForFinished();
        return ok;
    }();
    static const QString path = seeded ? dir.path() : QString();
    return path;
}

// The heavy user's history, written once through the store into a folder the starts never change.
QString historyDatabase() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("vorel.db"));
        AppDatabase database(file);
        const QString text = QString(g_answerBytes, QLatin1Char('x'));
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-365);
        database.dbQueue().write([&](DatabaseTransaction& db) {
            for (int i = 0; i < kHistoryRuns; ++i) {
                const ComparisonRun r =
                    HistorySeed::run(QStringLiteral("Prompt %1").arg(i), start.addSecs(i * 3000));
                r.insert(db);
                for (int n = 0; n < kAnswersPerRun; ++n)
                    HistorySeed::answer(r, QStringLiteral("Model %1").arg(n), QString::number(i) + text,
                                        n * 10)
                        .insert(db);
            }
        });
        return file;
    }();
    return path;
}

// A data folder of its own with a copy of the history database and no backups yet.
QString largeHistoryDataHome() {
    static QTemporaryDir dir;
    const QString appDir = QDir(dir.path()).filePath(QStringLiteral("Vorel"));
    QDir(appDir).removeRecursively();
    QDir().mkpath(appDir);
    QFile::copy(historyDatabase(), QDir(appDir).filePath(QStringLiteral("vorel.db")));
    g_historyDatabaseBytes = QFileInfo(QDir(appDir).filePath(QStringLiteral("vorel.db"))).size();
    return dir.path();
}

// One small change through the store, as a day of use leaves: the next start has something to copy.
void changeDatabase(const QString& dataHome, int n) {
    DatabaseQueue queue(QDir(dataHome).filePath(QStringLiteral("Vorel/vorel.db")));
    queue.write([n](DatabaseTransaction& db) {
        AppSetting::setValue(QStringLiteral("start %1").arg(n), QStringLiteral("bench-marker"), db);
    });
}

void runProbe(benchmark::State& state, const char* program, const std::string& name,
              const QString& dataHomeOverride = {}) {
    const QString dataHome = dataHomeOverride.isEmpty() ? seededDataHome() : dataHomeOverride;
    if (dataHome.isEmpty()) {
        state.SkipWithError("the application probe did not show its main screen");
        return;
    }
    int start = 0;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    std::vector<double> frameMs;
    std::vector<double> rssMB;
    for (auto _ : state) {
        if (!dataHomeOverride.isEmpty())
            changeDatabase(dataHome, start++);
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::SeparateChannels);
        const auto began = std::chrono::steady_clock::now();
        probe.start(QString::fromUtf8(program), {});
        QByteArray out;
        while (!out.contains("first-frame") && probe.waitForReadyRead(30000))
            out += probe.readAllStandardOutput();
        const auto end = std::chrono::steady_clock::now();
        if (!out.contains("first-frame")) {
            state.SkipWithError("probe showed no first frame (is a display or the offscreen platform set?)");
            probe.kill();
            probe.waitForFinished();
            return;
        }
        const double seconds = std::chrono::duration<double>(end - began).count();
        state.SetIterationTime(seconds);
        frameMs.push_back(seconds * 1000);
        // Killing the probe in the middle of its launch copy would leave none behind.
        while (program == std::string(VOREL_APP_PROBE) && !out.contains("launch-copy-settled") &&
               probe.waitForReadyRead(120000))
            out += probe.readAllStandardOutput();
        QThread::msleep(kIdleMs);
        rssMB.push_back(residentMB(probe.processId()));
        probe.kill();
        probe.waitForFinished();
    }
    g_figures[name] = {median(frameMs), median(rssMB)};
    state.counters["median_ms"] = g_figures[name].firstFrameMs;
    state.counters["rss_MB"] = g_figures[name].rssMB;
}

void BM_AppFirstFrame(benchmark::State& state) {
    runProbe(state, VOREL_APP_PROBE, "app");
}
void BM_MinimalWindowFirstFrame(benchmark::State& state) {
    runProbe(state, VOREL_MINIMAL_PROBE, "minimal");
}
void BM_AppFirstFrameLargeHistory(benchmark::State& state) {
    const QString dataHome = largeHistoryDataHome();
    runProbe(state, VOREL_APP_PROBE, "large", dataHome);
    g_launchCopies = 0;
    g_launchCopyBytes = 0;
    for (const QFileInfo& info : QDir(QDir(dataHome).filePath(QStringLiteral("Vorel/backups")))
                                     .entryInfoList({QStringLiteral("vorel.db.launch-*")}, QDir::Files)) {
        ++g_launchCopies;
        g_launchCopyBytes += info.size();
    }
    state.counters["db_MB"] = g_historyDatabaseBytes / 1e6;
    state.counters["launch_copies_MB"] = g_launchCopyBytes / 1e6;
}

BENCHMARK(BM_MinimalWindowFirstFrame)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppFirstFrame)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppFirstFrameLargeHistory)
    ->Iterations(kLargeHistoryStarts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--history-answer-bytes="))
            g_answerBytes = arg.mid(23).toInt();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_figures.count("app") && g_figures.count("minimal")) {
        const Figures& a = g_figures["app"];
        const Figures& m = g_figures["minimal"];
        std::printf(
            "\nmedian first frame: application %.0f ms, minimal window %.0f ms, ratio %.2f (goal <= 1.5)\n",
            a.firstFrameMs, m.firstFrameMs, a.firstFrameMs / m.firstFrameMs);
        std::printf("median resident once idle: application %.1f MB, minimal window %.1f MB, ratio %.2f "
                    "(goal <= 1.2)\n",
                    a.rssMB, m.rssMB, a.rssMB / m.rssMB);
    }
    if (g_figures.count("app") && g_figures.count("large")) {
        const Figures& a = g_figures["app"];
        const Figures& l = g_figures["large"];
        std::printf(
            "median first frame with a %.0f MB history: %.0f ms against %.0f ms with a fresh database, "
            "ratio %.2f (goal <= 1.2)\n",
            g_historyDatabaseBytes / 1e6, l.firstFrameMs, a.firstFrameMs, l.firstFrameMs / a.firstFrameMs);
        std::printf("launch copies after %d starts of a changed file: %d, %.0f MB, %.2f times the database "
                    "(goal <= 3)\n",
                    kLargeHistoryStarts, g_launchCopies, g_launchCopyBytes / 1e6,
                    double(g_launchCopyBytes) / double(std::max<qint64>(1, g_historyDatabaseBytes)));
    }
    return 0;
}
