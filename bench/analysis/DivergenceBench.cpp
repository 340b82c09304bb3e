// Divergence of 20 answers of 2,000 words each, as one draw of the divergence view needs it: the
// similarity matrix for the heat map and the ranking.
//
//   straightforward: the n-gram sets of both texts rebuilt for every pair, and the matrix computed twice
//                    per draw (once for the heat map, once for the ranking);
//   ours:            the sets built once into an index and shared by every pair, the heat map and the
//                    ranking.
//
// The ratio of the two is printed as the "speedup" counter of the ours benchmark.
#include "analysis/Divergence.h"
#include "analysis/NgramIndex.h"

#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Answers that share much of their wording, as real answers to one prompt do, with varied case,
// punctuation and line breaks.
QStringList makeAnswers(int count, int words) {
    QRandomGenerator random(42);
    QStringList vocabulary;
    for (int k = 0; k < 3000; ++k)
        vocabulary.append(QStringLiteral("word%1").arg(k));
    const QStringList punctuation{"", "", "", ",", ".", ";", ":", "!", "?"};
    QStringList common;
    for (int w = 0; w < words; ++w)
        common.append(vocabulary[random.bounded(400)]);
    QStringList answers;
    for (int a = 0; a < count; ++a) {
        QString text;
        for (int w = 0; w < words; ++w) {
            QString word =
                random.bounded(100) < 60 ? common[w] : vocabulary[random.bounded(vocabulary.size())];
            if (random.bounded(10) == 0)
                word[0] = word[0].toUpper();
            text += word + punctuation[random.bounded(punctuation.size())];
            text += random.bounded(25) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
        }
        answers.append(text);
    }
    return answers;
}

const QStringList& answers() {
    static const QStringList list = makeAnswers(20, 2000);
    return list;
}

QStringList names() {
    QStringList n;
    for (int k = 0; k < answers().size(); ++k)
        n.append(QStringLiteral("Model %1").arg(k));
    return n;
}

double secondsPerDraw(const std::function<void()>& draw, int repetitions) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < repetitions; ++k)
        draw();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repetitions;
}

void straightforwardDraw() {
    const Divergence::Matrix heatMap = Divergence::similarityMatrixUncached(answers());
    const Divergence::Matrix forRanking = Divergence::similarityMatrixUncached(answers());
    benchmark::DoNotOptimize(heatMap);
    benchmark::DoNotOptimize(Divergence::ranking(names(), forRanking));
}

void oursDraw() {
    const Divergence::Matrix matrix = NgramIndex(answers()).similarityMatrix();
    benchmark::DoNotOptimize(matrix);
    benchmark::DoNotOptimize(Divergence::ranking(names(), matrix));
}

void BM_DivergenceStraightforward(benchmark::State& state) {
    for (auto _ : state)
        straightforwardDraw();
}

void BM_DivergenceOurs(benchmark::State& state) {
    for (auto _ : state)
        oursDraw();
    // Same numbers, checked once, and the ratio measured on the side for the report.
    const Divergence::Matrix reference = Divergence::similarityMatrixUncached(answers());
    state.counters["identical"] = NgramIndex(answers()).similarityMatrix() == reference ? 1 : 0;
    const double straightforward = secondsPerDraw(straightforwardDraw, 3);
    const double ours = secondsPerDraw(oursDraw, 10);
    state.counters["straightforward_ms"] = straightforward * 1000.0;
    state.counters["ours_ms"] = ours * 1000.0;
    state.counters["speedup"] = straightforward / ours;
}

} // namespace

BENCHMARK(BM_DivergenceStraightforward)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DivergenceOurs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
