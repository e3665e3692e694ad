// Speed of the processor on a clean melody at the default parameters, with the
// fast sine (in the build chosen for this processor, and in its SSE2 build)
// and with the C library's sinl; the four sines alone; a held note whose fades
// have decayed to the bottom of the float range; and what this processor
// charges for arithmetic on subnormal numbers.
//
// A summary at the end gives the figures the development notes quote.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ExtendedSine.h"
#include "Melody.h"
#include "Sonderlow.h"

namespace
{
constexpr int kBlock = 512;
constexpr double kRate = 44100.0;

std::unique_ptr<Sonderlow> NewPlug(Sonderlow::ESinePath path)
{
  std::unique_ptr<Sonderlow> plug(new Sonderlow(InstanceInfo()));
  plug->SetSinePath(path);
  return plug;
}

const std::vector<double>& Melody()
{
  static const std::vector<double> melody = sonderlow::MakeMelody();
  return melody;
}

// Feeds the melody block by block, wrapping around at its end.
struct Feed
{
  const std::vector<double>& in = Melody();
  std::vector<double> out = std::vector<double>(kBlock);
  size_t pos = 0;

  void Block(Sonderlow& plug)
  {
    if (pos + kBlock > in.size())
      pos = 0;
    double* i = const_cast<double*>(in.data() + pos);
    double* o = out.data();
    plug.ProcessBlock(&i, &o, kBlock);
    benchmark::DoNotOptimize(out.data());
    pos += kBlock;
  }
};

void PerSample(benchmark::State& state, int64_t samples)
{
  state.SetItemsProcessed(samples);
  // Rate of (samples / 1e9) inverted: nanoseconds per sample.
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(samples) / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Real-time factor at 44.1 kHz: seconds of audio per second of processing.
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(samples) / kRate, benchmark::Counter::kIsRate);
}

void BM_ProcessBlock(benchmark::State& state, Sonderlow::ESinePath path)
{
  auto plug = NewPlug(path);
  Feed feed;
  int64_t samples = 0;
  for (auto _ : state)
  {
    feed.Block(*plug);
    samples += kBlock;
  }
  PerSample(state, samples);
}
BENCHMARK_CAPTURE(BM_ProcessBlock, fast, Sonderlow::ESinePath::kFast);
BENCHMARK_CAPTURE(BM_ProcessBlock, fast_sse2, Sonderlow::ESinePath::kFastSse2);
BENCHMARK_CAPTURE(BM_ProcessBlock, sinl, Sonderlow::ESinePath::kLibrary);

// The four sines of each sample alone, a block at a time, on phases like the
// melody's.
enum class Sines
{
  kFast,
  kFastAvx,
  kLibrary
};

std::vector<long double> MelodyPhases()
{
  std::vector<long double> phases;
  long double phase = 0.5L;
  for (int i = 0; i < 4096; ++i)
  {
    phases.push_back(phase);
    phase += static_cast<long double>(1.0f / 1400.0f);
    if (phase > 1.0L)
      phase -= 1.0L;
  }
  return phases;
}

SONDERLOW_AVX void HarmonicSinesAvx(const long double* phases, double* y)
{
  for (int i = 0; i < kBlock; ++i)
    sonderlow::HarmonicSinesAvx(phases[i], y + 4 * i);
}

void SinesOfBlock(Sines sines, const long double* phases, double* y)
{
  const long double pi = static_cast<long double>(3.141592653589793);
  if (sines == Sines::kFastAvx)
    HarmonicSinesAvx(phases, y);
  else if (sines == Sines::kFast)
    for (int i = 0; i < kBlock; ++i)
      sonderlow::HarmonicSines(phases[i], y + 4 * i);
  else
    for (int i = 0; i < kBlock; ++i)
      for (int k = 0; k < 4; ++k)
        y[4 * i + k] = static_cast<double>(sinl(((phases[i] * static_cast<long double>(k + 1)) * pi) * 2.0L));
  benchmark::DoNotOptimize(y);
}

void BM_HarmonicSines(benchmark::State& state, Sines sines)
{
  if (sines == Sines::kFastAvx && !sonderlow::CpuHasAvx())
  {
    state.SkipWithError("no AVX on this processor");
    return;
  }
  const std::vector<long double> phases = MelodyPhases();
  std::vector<double> y(4 * kBlock);
  size_t pos = 0;
  for (auto _ : state)
  {
    SinesOfBlock(sines, phases.data() + pos, y.data());
    pos = (pos + kBlock) % phases.size();
  }
  PerSample(state, static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK_CAPTURE(BM_HarmonicSines, fast_sse2, Sines::kFast);
BENCHMARK_CAPTURE(BM_HarmonicSines, fast_avx, Sines::kFastAvx);
BENCHMARK_CAPTURE(BM_HarmonicSines, sinl, Sines::kLibrary);

// A fast path and the sinl path on the same melody, block for block in turn,
// so that a change of clock speed while it runs falls on both alike; reports
// how many times faster the fast path is. In the same turns it times the four
// sines of a block alone, both ways, for what the rest of the block costs.
void BM_FastOverSinl(benchmark::State& state, Sonderlow::ESinePath path)
{
  auto fast = NewPlug(path);
  auto library = NewPlug(Sonderlow::ESinePath::kLibrary);
  const Sines fastSines = path == Sonderlow::ESinePath::kFast && sonderlow::CpuHasAvx() ? Sines::kFastAvx : Sines::kFast;
  Feed fastFeed, libraryFeed;
  const std::vector<long double> phases = MelodyPhases();
  std::vector<double> y(4 * kBlock);
  size_t pos = 0;
  using Clock = std::chrono::steady_clock;
  Clock::duration fastTime{}, libraryTime{}, fastSinesTime{}, librarySinesTime{};
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    fastFeed.Block(*fast);
    const auto t1 = Clock::now();
    libraryFeed.Block(*library);
    const auto t2 = Clock::now();
    SinesOfBlock(fastSines, phases.data() + pos, y.data());
    const auto t3 = Clock::now();
    SinesOfBlock(Sines::kLibrary, phases.data() + pos, y.data());
    const auto t4 = Clock::now();
    pos = (pos + kBlock) % phases.size();
    fastTime += t1 - t0;
    libraryTime += t2 - t1;
    fastSinesTime += t3 - t2;
    librarySinesTime += t4 - t3;
  }
  const double samples = static_cast<double>(state.iterations()) * kBlock;
  auto perSample = [samples](Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count() / samples; };
  state.counters["fast_ns_per_sample"] = perSample(fastTime);
  state.counters["sinl_ns_per_sample"] = perSample(libraryTime);
  state.counters["speedup"] = static_cast<double>(libraryTime.count()) / static_cast<double>(fastTime.count());
  state.counters["fast_sines_ns"] = perSample(fastSinesTime);
  state.counters["sinl_sines_ns"] = perSample(librarySinesTime);
}
BENCHMARK_CAPTURE(BM_FastOverSinl, fast, Sonderlow::ESinePath::kFast)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_FastOverSinl, fast_sse2, Sonderlow::ESinePath::kFastSse2)->MinTime(2.0);

// A note held for 30 s of silence after its onset (no crossing, so it
// sustains), then timed: with fade settings of 6 every harmonic has decayed
// through the bottom of the float range by then; with 30 none has moved.
void BM_HeldNote(benchmark::State& state, double fadeSetting)
{
  auto plug = NewPlug(Sonderlow::ESinePath::kFast);
  for (int k = 0; k < 4; ++k)
    plug->GetParam(kF1Fade + k)->Set(fadeSetting);
  const double pattern[20] = {0.1, 0.3, 0.5, 0.7, 0.9, 0.9, 0.7, 0.5, 0.3, 0.1,
                              -0.1, -0.3, -0.5, -0.7, -0.9, -0.9, -0.7, -0.5, -0.3, -0.1};
  std::vector<double> in(kBlock), out(kBlock);
  for (int i = 0; i < 200; ++i)
    in[static_cast<size_t>(i)] = pattern[i % 20];
  double* ip = in.data();
  double* op = out.data();
  plug->ProcessBlock(&ip, &op, 200);
  std::fill(in.begin(), in.end(), 0.0);
  for (int b = 0; b < static_cast<int>(30 * kRate) / kBlock; ++b)
    plug->ProcessBlock(&ip, &op, kBlock);

  int64_t samples = 0;
  for (auto _ : state)
  {
    plug->ProcessBlock(&ip, &op, kBlock);
    benchmark::DoNotOptimize(out.data());
    samples += kBlock;
  }
  PerSample(state, samples);
}
BENCHMARK_CAPTURE(BM_HeldNote, fades_decayed, 6.0);
BENCHMARK_CAPTURE(BM_HeldNote, fades_sounding, 30.0);

// What this processor charges for the plain 32-bit fade step when the level is
// normal and when it is subnormal (the processor itself never lets a level
// become subnormal, so this runs outside it), and for a float division with a
// subnormal dividend, as the tracker's mean power would be for inputs near
// 1e-20 without flush-to-zero.
void BM_FadeStep(benchmark::State& state, float level)
{
  const double fm = 1.0 - 1.0 / std::exp(30.0); // keeps the level where it is
  volatile float v = level;
  for (auto _ : state)
  {
    float f = v;
    for (int i = 0; i < 64; ++i)
    {
      f = static_cast<float>(static_cast<double>(f) * fm);
      benchmark::DoNotOptimize(f);
    }
    v = f;
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK_CAPTURE(BM_FadeStep, normal, 1e-30f);
BENCHMARK_CAPTURE(BM_FadeStep, subnormal, 1e-40f);

void BM_FloatDivide(benchmark::State& state, float dividend)
{
  volatile float v = dividend;
  for (auto _ : state)
  {
    float f = v;
    for (int i = 0; i < 64; ++i)
    {
      benchmark::DoNotOptimize(f);
      f = f / 21.0f * 21.0f;
    }
    v = f;
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK_CAPTURE(BM_FloatDivide, normal, 1e-30f);
BENCHMARK_CAPTURE(BM_FloatDivide, subnormal, 1e-40f);

// Collects the figures for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
  SummaryReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
    {
      if (run.run_type != Run::RT_Iteration)
        continue;
      for (const auto& c : run.counters)
        mFigures[run.benchmark_name() + ":" + c.first] = c.second.value;
    }
  }

  // The figure of the first benchmark whose name starts with name (options
  // such as min_time follow it).
  double Get(const std::string& name, const std::string& counter) const
  {
    for (const auto& f : mFigures)
      if (f.first.compare(0, name.size(), name) == 0 && f.first.size() > counter.size() &&
          f.first.compare(f.first.size() - counter.size() - 1, std::string::npos, ":" + counter) == 0)
        return f.second;
    return 0.0;
  }

private:
  std::map<std::string, double> mFigures;
};
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  SummaryReporter reporter; // plain text, counters as name=value
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double fast = reporter.Get("BM_FastOverSinl/fast/", "fast_ns_per_sample");
  const double library = reporter.Get("BM_FastOverSinl/fast/", "sinl_ns_per_sample");
  const double sines = reporter.Get("BM_FastOverSinl/fast/", "fast_sines_ns");
  const double librarySines = reporter.Get("BM_FastOverSinl/fast/", "sinl_sines_ns");
  const double sse2 = reporter.Get("BM_FastOverSinl/fast_sse2", "fast_ns_per_sample");
  const double sse2Library = reporter.Get("BM_FastOverSinl/fast_sse2", "sinl_ns_per_sample");
  if (fast > 0.0 && library > 0.0)
  {
    std::printf("\nSummary, 512-frame blocks of the melody at the default parameters:\n");
    std::printf("  fast sine (%s): %.1f ns per sample, %.0f times real time at 44.1 kHz\n",
                sonderlow::CpuHasAvx() ? "AVX build" : "SSE2 build", fast, 1e9 / (fast * kRate));
    std::printf("  sinl:      %.1f ns per sample, %.0f times real time\n", library, 1e9 / (library * kRate));
    std::printf("  the fast path is %.1f times faster\n", library / fast);
    if (sse2 > 0.0 && sse2Library > 0.0)
      std::printf("  SSE2 build alone: %.1f ns per sample, %.1f times faster than sinl\n", sse2, sse2Library / sse2);
    std::printf("  the four sines alone: %.1f ns (fast), %.1f ns (sinl); the rest of the block adds %.1f ns per\n"
                "  sample to the fast path (where it overlaps the sines) and %.1f ns to the sinl path\n",
                sines, librarySines, fast - sines, library - librarySines);
  }
  return 0;
}
