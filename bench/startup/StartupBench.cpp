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
// lets it idle and reads its resident memory from /proc. Run it under Xvfb (xvfb-run -a) or with
// QT_QPA_PLATFORM=offscreen; the probes inherit the environment except for the data folder. Start-up times
// on a busy machine scatter widely, so the summary compares medians.

namespace {

constexpr int kIdleMs = 1500;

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
        const bool ok = probe.waitForReadyRead(60000) && probe.readAll().contains("first-frame");
        probe.kill();
        probe.waitForFinished();
        return ok;
    }();
    static const QString path = seeded ? dir.path() : QString();
    return path;
}

void runProbe(benchmark::State& state, const char* program, const std::string& name) {
    const QString dataHome = seededDataHome();
    if (dataHome.isEmpty()) {
        state.SkipWithError("the application probe did not show its main screen");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    std::vector<double> frameMs;
    std::vector<double> rssMB;
    for (auto _ : state) {
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::SeparateChannels);
        const auto start = std::chrono::steady_clock::now();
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
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        frameMs.push_back(seconds * 1000);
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

BENCHMARK(BM_MinimalWindowFirstFrame)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppFirstFrame)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_figures.count("app") && g_figures.count("minimal")) {
        const Figures& a = g_figures["app"];
        const Figures& m = g_figures["minimal"];
        std::printf(
            "\nmedian first frame: application %.0f ms, minimal window %.0f ms, ratio %.2f (goal <= 1.5)\n",
            a.firstFrameMs, m.firstFrameMs, a.firstFrameMs / m.firstFrameMs);
        std::printf("median resident once idle: application %.1f MB (goal <= 120), minimal window %.1f MB\n",
                    a.rssMB, m.rssMB);
    }
    return 0;
}
