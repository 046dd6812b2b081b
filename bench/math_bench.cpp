// The horses' arctangent: the C library's atan2f against the game's own inline copy of it (the
// same floats), on the directions a turning horse sees.
//
// Each comes two ways. "independent": every call on its own input, so the processor overlaps
// calls and the figure is their throughput. "chained": each input waits on the answer before
// it, as a horse's turn waits on its steering and its rotation on the turn; the figure is the
// latency, which the arithmetic itself (two dependent divisions and an eleven-term polynomial)
// sets, call or no call.
#include <benchmark/benchmark.h>
#include <math.h>

#include <cstdint>
#include <vector>

#include "platform/Math.h"

using namespace platform;

namespace {

struct Directions {
  std::vector<float> y, x;
  Directions() {
    // A turn's local directions: mostly ahead, some aside, a few behind.
    uint64_t s = 12345;
    for (int i = 0; i < 4096; ++i) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      const float u = static_cast<float>(s >> 40) * 0x1p-24f;
      const float a = (u - 0.5f) * (u - 0.5f) * (u < 0.5f ? -4.0f : 4.0f) * kPi;
      y.push_back(std::sin(a));
      x.push_back(std::cos(a));
    }
  }
};

const Directions& Inputs() {
  static const Directions d;
  return d;
}

float (*volatile libraryAtan2)(float, float) = ::atan2f;

template <bool kInline, bool kChained>
void BM_Atan2(benchmark::State& state) {
  const Directions& d = Inputs();
  const size_t n = d.y.size();
  float (*library)(float, float) = libraryAtan2;
  float acc = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      // A zero-valued dependence on the last answer: the input waits for it, the value stays.
      const float y = kChained ? d.y[i] + acc * 0x1p-100f * 0 : d.y[i];
      const float a = kInline ? mathf::Atan2(y, d.x[i]) : library(y, d.x[i]);
      acc = kChained ? a : acc + a;
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Atan2<false, false>)->Name("BM_Atan2/library/independent");
BENCHMARK(BM_Atan2<true, false>)->Name("BM_Atan2/inline/independent");
BENCHMARK(BM_Atan2<false, true>)->Name("BM_Atan2/library/chained");
BENCHMARK(BM_Atan2<true, true>)->Name("BM_Atan2/inline/chained");

}  // namespace
