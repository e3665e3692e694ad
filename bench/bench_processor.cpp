// Speed of the processor on a clean melody at the default parameters.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Melody.h"
#include "Sonderlow.h"

namespace
{
void BM_ProcessBlock(benchmark::State& state)
{
  const int blockSize = static_cast<int>(state.range(0));
  const std::vector<double> melody = sonderlow::MakeMelody();
  std::vector<double> out(static_cast<size_t>(blockSize));
  std::unique_ptr<Sonderlow> plug(new Sonderlow(InstanceInfo()));

  size_t pos = 0;
  int64_t samples = 0;
  for (auto _ : state)
  {
    if (pos + static_cast<size_t>(blockSize) > melody.size())
      pos = 0;
    double* in = const_cast<double*>(melody.data() + pos);
    double* o = out.data();
    plug->ProcessBlock(&in, &o, blockSize);
    benchmark::DoNotOptimize(out.data());
    pos += static_cast<size_t>(blockSize);
    samples += blockSize;
  }
  state.SetItemsProcessed(samples);
  // Rate of (samples / 1e9) inverted: nanoseconds per sample.
  state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(samples) / 1e9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Real-time factor at 44.1 kHz: seconds of audio per second of processing.
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(samples) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessBlock)->Arg(512);
} // namespace

BENCHMARK_MAIN();
