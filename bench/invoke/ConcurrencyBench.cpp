// Many chat-completions invocations to one slow host must overlap, not queue behind the client's
// per-host connection limit. Prints wall time divided by the server's answer delay (goal: at most 1.2).
// With --tls the host speaks HTTPS, so every invocation also pays for its own handshake.
#include "LoopbackServer.h"
#include "invoke/LLMService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int invocations = 24;
constexpr int serverDelayMs = 1000;
bool useTls = false;

LoopbackServer& slowServer() {
    static LoopbackServer* server = [] {
        auto* s =
            new LoopbackServer(useTls ? LoopbackServer::Transport::tls : LoopbackServer::Transport::plain);
        s->setRecording(false);
        s->setHandler([](const RecordedRequest&) {
            ScriptedResponse response = ScriptedResponse::json(
                200,
                R"({"choices":[{"message":{"content":"done"}}],"usage":{"prompt_tokens":3,"completion_tokens":1}})");
            response.delayMs = serverDelayMs;
            return response;
        });
        return s;
    }();
    return *server;
}

LLMConfig benchConfig() {
    LLMConfig config;
    config.id = QStringLiteral("BENCH");
    config.provider = QStringLiteral("custom");
    config.modelId = QStringLiteral("bench-model");
    config.baseUrl = slowServer().baseUrl() + QStringLiteral("/v1");
    return config;
}

void reportRatio(benchmark::State& state, qint64 totalMs, int failures) {
    const double perRound = double(totalMs) / double(state.iterations());
    state.counters["wall_over_delay"] = perRound / serverDelayMs;
    state.counters["failures"] = failures;
}

void BM_LLMServiceConcurrentInvocations(benchmark::State& state) {
    LLMService::Options options;
    if (useTls)
        options.tlsConfiguration = LoopbackServer::clientTlsConfiguration();
    LLMService service(nullptr, options);
    const LLMConfig config = benchConfig();
    const QList<ChatMessage> messages{{QStringLiteral("user"), QStringLiteral("ping")}};
    qint64 totalMs = 0;
    int failures = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        int pending = invocations;
        auto one = [&]() -> QCoro::Task<void> {
            try {
                co_await service.invoke(messages, std::nullopt, config);
            } catch (const std::exception&) {
                ++failures;
            }
            if (--pending == 0)
                loop.quit();
        };
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < invocations; ++i)
            tasks.push_back(one());
        if (pending > 0)
            loop.exec();
        totalMs += clock.elapsed();
    }
    reportRatio(state, totalMs, failures);
}

// For comparison: the same requests through a single QNetworkAccessManager, which opens six connections
// to the host and queues the rest.
void BM_SingleManagerBaseline(benchmark::State& state) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(benchConfig().effectiveBaseUrl() + QStringLiteral("/chat/completions")));
    request.setRawHeader("Content-Type", "application/json");
    if (useTls)
        request.setSslConfiguration(LoopbackServer::clientTlsConfiguration());
    qint64 totalMs = 0;
    int failures = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        int pending = invocations;
        for (int i = 0; i < invocations; ++i) {
            QNetworkReply* reply = manager.post(request, QByteArray(R"({"model":"bench-model"})"));
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                failures += reply->error() != QNetworkReply::NoError;
                reply->deleteLater();
                if (--pending == 0)
                    loop.quit();
            });
        }
        loop.exec();
        totalMs += clock.elapsed();
    }
    reportRatio(state, totalMs, failures);
}

} // namespace

BENCHMARK(BM_LLMServiceConcurrentInvocations)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SingleManagerBaseline)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Our own flag; the rest are Google Benchmark's.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tls") == 0) {
            useTls = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    benchmark::AddCustomContext("transport", useTls ? "https" : "http");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
