// The flow layout's pass over the chips of a server that lists 10,000 models.

#include "FlowLayout.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ArrangeChips(benchmark::State& state) {
    QList<QSizeF> sizes;
    for (int i = 0; i < 10'000; ++i)
        sizes.append(QSizeF(80 + i % 40, 18));
    for (auto _ : state)
        benchmark::DoNotOptimize(FlowLayout::arrange(sizes, 600, 6));
}
BENCHMARK(BM_ArrangeChips)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
