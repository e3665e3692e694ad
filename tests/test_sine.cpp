// The fast extended-precision sine against the C library's sinl, its table,
// and the processor on every sine path; the denormal-safe road.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <xmmintrin.h>

#include "Denormals.h"
#include "ExtendedSine.h"
#include "Melody.h"
#include "SonderlowProbe.h"

#if defined(__SANITIZE_ADDRESS__)
#define SONDERLOW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SONDERLOW_SANITIZED 1
#endif
#endif

namespace
{
using sonderlow::HarmonicSines;
using sonderlow::SinNarrowed4;

// At least 10^7 arguments in a normal build; a sanitizer build checks fewer.
#ifdef SONDERLOW_SANITIZED
constexpr long kScale = 10;
#else
constexpr long kScale = 1;
#endif

const long double kPi = static_cast<long double>(3.141592653589793);

long double SpecArgument(long double phase, int k)
{
  return ((phase * static_cast<long double>(k)) * kPi) * 2.0L;
}

double Reference(long double x) { return static_cast<double>(sinl(x)); }

// Distance in units in the last place between two finite doubles.
int64_t UlpDistance(double a, double b)
{
  int64_t ia, ib;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  if (ia < 0)
    ia = std::numeric_limits<int64_t>::min() - ia;
  if (ib < 0)
    ib = std::numeric_limits<int64_t>::min() - ib;
  return ia > ib ? ia - ib : ib - ia;
}

// Tally of results against the reference: all within 1 ulp, and how many equal.
struct Tally
{
  long count = 0, equal = 0, far = 0;
  long double worst = 0.0L;

  void Add(long double x, double got)
  {
    const double want = Reference(x);
    ++count;
    if (got == want && std::signbit(got) == std::signbit(want))
      ++equal;
    else if (UlpDistance(got, want) > 1)
    {
      if (far == 0)
        worst = x;
      ++far;
    }
  }

  // The bar is 99 %; the sine reaches about 99.98 %, so falling to 99.9 %
  // already means lost precision.
  void Check(const char* what) const
  {
    SCOPED_TRACE(what);
    EXPECT_EQ(far, 0) << "first argument more than 1 ulp off: " << static_cast<double>(worst);
    EXPECT_GE(static_cast<double>(equal), 0.999 * static_cast<double>(count))
        << equal << " of " << count << " equal";
    ::testing::Test::RecordProperty(std::string("equal_percent_") + what,
                                    std::to_string(100.0 * static_cast<double>(equal) / static_cast<double>(count)));
  }
};

// A uniformly distributed 80-bit value in [0, 1) with all 64 significand bits random.
long double Uniform01(std::mt19937_64& rng)
{
  return ldexpl(static_cast<long double>(rng()), -64);
}
} // namespace

TEST(ExtendedSine, AcrossTheArgumentRange)
{
  std::mt19937_64 rng(20240601);
  Tally tally;
  const long n = 2500000 / kScale; // four arguments each
  for (long i = 0; i < n; ++i)
  {
    long double x[4];
    double y[4];
    for (long double& v : x)
      v = Uniform01(rng) * 8.0L * kPi;
    if (i % 4 == 3) // small arguments too, down to 2^-60
      for (long double& v : x)
        v = ldexpl(Uniform01(rng) + 0.5L, -static_cast<int>(rng() % 60));
    SinNarrowed4(x, y);
    for (int k = 0; k < 4; ++k)
      tally.Add(x[k], y[k]);
  }
  tally.Check("range");
}

TEST(ExtendedSine, AtThePhasesOfTheVoice)
{
  Tally tally;
  auto add = [&tally](long double phase) {
    double y[4];
    HarmonicSines(phase, y);
    for (int k = 0; k < 4; ++k)
      tally.Add(SpecArgument(phase, k + 1), y[k]);
  };

  // Phase sequences as the voice makes them: a start at one half (a note
  // onset) or zero, float increments of 1 / period, one wrap past 1.
  const float periods[] = {1280.0f, 672.0f, 21.0f * 32.0f + 0.5f, 20.25f * 4.0f, 83.0f * 256.0f, 1000.3f, 51199.0f};
  const long steps = 1000000 / kScale;
  for (float period : periods)
  {
    long double phase = period == 1280.0f ? 0.0L : 0.5L;
    const float inc = 1.0f / period;
    for (long i = 0; i < steps / 7; ++i)
    {
      add(phase);
      phase = phase + static_cast<long double>(inc);
      if (phase > 1.0L)
        phase = phase - 1.0L;
    }
  }

  // Random phases, and phases a few ulps from the zeros of each harmonic,
  // where the sine is tiny and the reduction must be exact.
  std::mt19937_64 rng(7);
  for (long i = 0; i < steps; ++i)
    add(Uniform01(rng));
  for (int k = 1; k <= 4; ++k)
    for (int j = 0; j <= 2 * k; ++j)
    {
      const long double zero = static_cast<long double>(j) / static_cast<long double>(2 * k);
      long double below = zero, above = zero;
      for (int u = 0; u < 2000 / static_cast<int>(kScale); ++u)
      {
        add(above);
        add(below);
        above = nextafterl(above, 2.0L);
        below = nextafterl(below, -2.0L);
      }
    }
  tally.Check("voice");
}

// The AVX build of the sines (where this processor has AVX) gives exactly the
// results of the SSE2 build.
TEST(ExtendedSine, AvxBuildEqualsSse2Build)
{
  if (!sonderlow::CpuHasAvx())
    GTEST_SKIP() << "no AVX on this processor";
  std::mt19937_64 rng(11);
  long differ = 0, count = 0;
  auto check = [&](long double phase) {
    double a[4], b[4];
    HarmonicSines(phase, a);
    sonderlow::HarmonicSinesAvx(phase, b);
    ++count;
    differ += std::memcmp(a, b, sizeof a) != 0;
  };
  for (long i = 0; i < 1000000 / kScale; ++i)
    check(Uniform01(rng) * (i % 2 ? 1.0L : -1.0L));
  for (long double phase : {0.0L, 0.5L, 1.0L, 0.25L, 0x1p-1001L, 1.5L, std::numeric_limits<long double>::quiet_NaN()})
    for (int u = 0; u < 64; ++u, phase = nextafterl(phase, 2.0L))
      check(phase);
  EXPECT_EQ(differ, 0) << "of " << count;
}

// Part of the voice's own edge cases: at a note onset (phase one half) the
// harmonics are the sines of k pi with the double pi, about 1.2246468e-16 k.
TEST(ExtendedSine, OnsetValuesEqualTheLibrary)
{
  double y[4];
  HarmonicSines(0.5L, y);
  for (int k = 0; k < 4; ++k)
  {
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(y[k], Reference(SpecArgument(0.5L, k + 1)));
    EXPECT_NEAR(std::fabs(y[k]), 1.2246467991473532e-16 * (k + 1), 1e-30 * (k + 1));
    EXPECT_EQ(std::signbit(y[k]), k % 2 == 1); // sin(k pi_d) = sin(k (pi - pi_d)) (-1)^(k+1)
  }
  // The other exact cases: zero, quarter turns and whole turns.
  for (long double phase : {0.0L, 0.25L, 0.75L, 1.0L, -0.5L, -1.0L})
  {
    SCOPED_TRACE(static_cast<double>(phase));
    HarmonicSines(phase, y);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(y[k], Reference(SpecArgument(phase, k + 1))) << "harmonic " << k + 1;
  }
}

// With all four harmonics at full level their sum peaks at 3.2323849 near phase 0.08254.
TEST(ExtendedSine, SumOfTheFourHarmonicsPeaks)
{
  double best = 0.0;
  long double where = 0.0L;
  for (int i = 0; i <= 20000; ++i)
  {
    const long double phase = 0.08154L + 0.002L * static_cast<long double>(i) / 20000.0L;
    double y[4];
    HarmonicSines(phase, y);
    const double sum = ((y[0] + y[1]) + y[2]) + y[3];
    if (sum > best)
      best = sum, where = phase;
  }
  EXPECT_NEAR(best, 3.2323849, 5e-8);
  EXPECT_NEAR(static_cast<double>(where), 0.08254, 1e-5);
  double y[4];
  HarmonicSines(where, y);
  for (int k = 0; k < 4; ++k)
    EXPECT_LE(UlpDistance(y[k], Reference(SpecArgument(where, k + 1))), 1);
}

TEST(ExtendedSine, ArgumentsOutsideTheFastRangeGoToTheLibrary)
{
  const long double x[4] = {100.0L, -1e6L, std::numeric_limits<long double>::infinity(), 3.0L};
  double y[4];
  SinNarrowed4(x, y);
  EXPECT_EQ(y[0], Reference(x[0]));
  EXPECT_EQ(y[1], Reference(x[1]));
  EXPECT_TRUE(std::isnan(y[2]));
  EXPECT_EQ(y[3], Reference(x[3]));

  for (long double phase : {1.5L, -7.25L, std::numeric_limits<long double>::quiet_NaN()})
  {
    double h[4];
    HarmonicSines(phase, h);
    for (int k = 0; k < 4; ++k)
    {
      const double want = Reference(SpecArgument(phase, k + 1));
      EXPECT_TRUE(h[k] == want || (std::isnan(h[k]) && std::isnan(want))) << static_cast<double>(phase);
    }
  }
}

// Every table entry against sine and cosine evaluated in 113-bit arithmetic.
TEST(ExtendedSine, TableHoldsTheGridToDoubleDoublePrecision)
{
  using sonderlow::sine_detail::kTable;
  using sonderlow::sine_detail::kTableSize;
  const __float128 pi = static_cast<__float128>(0x1.921fb54442d18p+1) + static_cast<__float128>(0x1.1a62633145c07p-53) +
                        static_cast<__float128>(-0x1.f1976b7ed8fbcp-109);
  auto series = [](__float128 x, bool odd) {
    const __float128 x2 = x * x;
    __float128 term = odd ? x : 1, sum = term;
    for (int k = odd ? 2 : 1; k < 60; k += 2)
    {
      term = -term * x2 / (k * (k + 1));
      sum += term;
    }
    return sum;
  };
  double worstSin = 0.0, worstCos = 0.0;
  for (int m = 0; m < kTableSize; ++m)
  {
    const __float128 angle = 2 * pi * m / kTableSize;
    const __float128 s = series(angle - 2 * pi * (m >= kTableSize / 2), true);
    const __float128 c = series(angle - 2 * pi * (m >= kTableSize / 2), false);
    const auto& e = kTable[static_cast<size_t>(m)];
    const double ds = static_cast<double>((static_cast<__float128>(e.sinHi) + e.sinLo) - s);
    const double dc = static_cast<double>((static_cast<__float128>(e.cosHi) + e.cosLo) - c);
    worstSin = std::max(worstSin, std::fabs(ds));
    worstCos = std::max(worstCos, std::fabs(dc));
    // The cosine's upper part has at most 26 significant bits, so that its
    // product with 27 bits of the remainder is exact.
    int exponent = 0;
    const double mantissa = std::frexp(e.cosHi, &exponent);
    EXPECT_EQ(std::ldexp(mantissa, 26), std::trunc(std::ldexp(mantissa, 26))) << m;
    EXPECT_LE(std::fabs(e.sinLo), std::ldexp(std::fabs(e.sinHi), -52)) << m;
  }
  // The sine to double-double precision; the cosine's lower part, next to a
  // 26-bit upper part, carries it to 2^-79, far below what C t needs.
  EXPECT_LT(worstSin, 0x1p-100);
  EXPECT_LT(worstCos, 0x1p-79);
  EXPECT_EQ(kTable[0].sinHi, 0.0);
  EXPECT_EQ(kTable[kTableSize / 2].sinHi, 0.0);
  EXPECT_EQ(kTable[kTableSize / 4].cosHi, 0.0);
}

namespace
{
struct Setting
{
  const char* name;
  std::vector<std::pair<int, double>> params;
};

// The processor on every sine path, on the same input, at one setting.
void CompareSines(const Setting& setting, const std::vector<double>& in, int blockSize)
{
  SCOPED_TRACE(setting.name);
  auto fast = NewPlug();
  auto library = NewPlug();
  library->SetSinePath(Sonderlow::ESinePath::kLibrary);
  for (const auto& p : setting.params)
  {
    fast->GetParam(p.first)->Set(p.second);
    library->GetParam(p.first)->Set(p.second);
  }
  const std::vector<double> a = Render(*fast, in, blockSize);
  const std::vector<double> b = Render(*library, in, blockSize);
  double scale = 0.0;
  for (double v : b)
    scale = std::max(scale, std::fabs(v));
  ASSERT_GT(scale, 1e-3);
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i)
  {
    ASSERT_LE(std::fabs(a[i] - b[i]), 1e-15 * scale) << "sample " << i;
    differ += a[i] != b[i];
  }
  // Most samples are equal: the sines differ in a few hundredths of a percent
  // of arguments, and then by one unit in the last place.
  EXPECT_LT(differ, a.size() / 100);
  EXPECT_EQ(SonderlowProbe{*fast}.Snapshot(), SonderlowProbe{*library}.Snapshot());

  // The SSE2 build of the block gives the very same samples as the one chosen
  // for this processor.
  auto sse2 = NewPlug();
  sse2->SetSinePath(Sonderlow::ESinePath::kFastSse2);
  for (const auto& p : setting.params)
    sse2->GetParam(p.first)->Set(p.second);
  const std::vector<double> c = Render(*sse2, in, blockSize);
  EXPECT_EQ(0, std::memcmp(a.data(), c.data(), a.size() * sizeof(double)));
  EXPECT_EQ(SonderlowProbe{*fast}.Snapshot(), SonderlowProbe{*sse2}.Snapshot());
}
} // namespace

TEST(ExtendedSine, ProcessorOutputMatchesTheLibrarySineAndAcrossBuilds)
{
  const std::vector<Setting> settings = {
    {"defaults", {}},
    {"full harmonics, no fades", {{kF1, 100}, {kF2, 100}, {kF3, 100}, {kF4, 100}, {kF1Fade, 30}, {kF2Fade, 30}, {kF3Fade, 30}, {kF4Fade, 30}}},
    {"one octave, strong accent", {{kOctave, 1}, {kAttackPeak, 30}, {kAttackLength, 9}, {kDecayLength, 12}}},
    {"seven octaves, slow glide", {{kOctave, 7}, {kSlide, 20}, {kF3, 80}, {kF4Fade, 3}}},
    {"level follower, quick envelope", {{kResponse, 100}, {kAttackSpeed, 1}, {kReleaseSpeed, 1}, {kGate, 20}}},
    {"odd values between steps", {{kF1, 12.3456}, {kF2, 77.7}, {kOctave, 2.49}, {kSlide, 1.2}, {kF1Fade, 16.9}, {kRangeLow, 130.5}}},
  };
  const int notes = kScale > 1 ? 3 : 12;
  const std::vector<double> melody = sonderlow::MakeMelody({44100.0, 0.2, 0.05, 0.5, notes});
  for (const Setting& s : settings)
    CompareSines(s, melody, 480);

  // A quieter melody at another block size, and one at a higher rate (longer periods).
  CompareSines(settings[0], sonderlow::MakeMelody({44100.0, 0.3, 0.02, 0.05, notes / 2}), 37);
  const Setting slowRate = {"96 kHz", {{kRangeLow, 200}, {kF1, 100}, {kF4, 100}, {kF4Fade, 30}}};
  CompareSines(slowRate, sonderlow::MakeMelody({96000.0, 0.2, 0.05, 0.9, notes / 2}), 1024);
}

// ---------------------------------------------------------------------------
// The denormal-safe road.

TEST(Denormals, FadeLevelsNarrowAsUsualAboveFloatMin)
{
  // Narrowing in this test runs in the default SSE mode, so it shows what the
  // 32-bit value of each level would be. Fade levels are never negative.
  const double m = FLT_MIN;
  const struct
  {
    double level;
    float want;
  } cases[] = {
    {1.0, 1.0f},
    {0.71987367, 0.71987367f},
    {m, FLT_MIN},
    {m - 0x1p-151, FLT_MIN},   // rounds up to FLT_MIN, where flush-to-zero would zero it
    {m - 0x1.8p-151, FLT_MIN}, // likewise
    {m - 0x1p-150, FLT_MIN},   // the tie, to even
    {m - 0x1.8p-150, 0.0f},    // would be the largest subnormal
    {1e-39, 0.0f},
    {0x1p-149, 0.0f},
    {0.0, 0.0f},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.level);
    const float got = sonderlow::NarrowFadeLevel(c.level);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(std::signbit(got), std::signbit(c.want));
  }

  // Around FLT_MIN and across the float range: the usual narrowing wherever
  // that gives a normal float, else zero.
  std::mt19937_64 rng(3);
  for (int i = 0; i < 200000; ++i)
  {
    const double level = i % 2 ? m * (0.999 + 0.002 * std::ldexp(static_cast<double>(rng() >> 11), -53))
                               : std::ldexp(static_cast<double>(rng() >> 11), -53 - static_cast<int>(rng() % 140));
    const float usual = static_cast<float>(level);
    ASSERT_EQ(sonderlow::NarrowFadeLevel(level), std::fabs(usual) >= FLT_MIN ? usual : 0.0f) << level;
  }
}

TEST(Denormals, OutputBelowFloatMinBecomesZero)
{
  const double m = FLT_MIN;
  EXPECT_EQ(sonderlow::FlushBelowFloatMin(m), m);
  EXPECT_EQ(sonderlow::FlushBelowFloatMin(-m), -m);
  EXPECT_EQ(sonderlow::FlushBelowFloatMin(0.3), 0.3);
  for (double tiny : {std::nextafter(m, 0.0), 1e-40, 1e-300, 5e-324})
  {
    EXPECT_EQ(sonderlow::FlushBelowFloatMin(tiny), 0.0);
    EXPECT_FALSE(std::signbit(sonderlow::FlushBelowFloatMin(tiny)));
    EXPECT_TRUE(std::signbit(sonderlow::FlushBelowFloatMin(-tiny)));
  }
  EXPECT_TRUE(std::isnan(sonderlow::FlushBelowFloatMin(std::nan(""))));
}

// A note held for tens of seconds with every harmonic fading: the fades follow
// the 32-bit recurrence exactly down to FLT_MIN and are then 0, and the output
// never holds a value below the normal float range.
TEST(Denormals, LongHeldNoteFadesToZeroWithoutSubnormals)
{
  auto plug = NewPlug();
  SonderlowProbe m{*plug};
  const double fadeSetting[4] = {9.0, 7.0, 6.0, 8.0}; // down to FLT_MIN within 16 s
  for (int k = 0; k < 4; ++k)
  {
    plug->GetParam(kF1 + k)->Set(100.0);
    plug->GetParam(kF1Fade + k)->Set(fadeSetting[k]);
  }
  double fm[4];
  for (int k = 0; k < 4; ++k)
    fm[k] = 1.0 - 1.0 / std::exp(fadeSetting[k]);

  // Ten cycles start the note; from then on zeros make no crossing, so it sustains.
  const double pattern[20] = {0.1, 0.3, 0.5, 0.7, 0.9, 0.9, 0.7, 0.5, 0.3, 0.1,
                              -0.1, -0.3, -0.5, -0.7, -0.9, -0.9, -0.7, -0.5, -0.3, -0.1};
  for (int i = 0; i < 200; ++i)
    Step(*plug, pattern[i % 20]);
  ASSERT_EQ(m.envDirection(), 1);

  float expected[4];
  std::copy(m.fades(), m.fades() + 4, expected);
  const long seconds = 30;
  std::vector<double> block(4410, 0.0);
  bool reachedZero[4] = {false, false, false, false};
  long nonZeroTail = 0;
  for (long b = 0; b < seconds * 10; ++b)
  {
    const std::vector<double> out = Render(*plug, block, 4410);
    for (double v : out)
    {
      ASSERT_FALSE(v != 0.0 && std::fabs(v) < FLT_MIN) << "subnormal output " << v;
      nonZeroTail = v != 0.0 ? b : nonZeroTail;
    }
    // The same recurrence in the default SSE mode, compared once per block.
    for (int k = 0; k < 4; ++k)
    {
      for (int i = 0; i < 4410; ++i)
      {
        const float usual = static_cast<float>(static_cast<double>(expected[k]) * fm[k]);
        expected[k] = usual >= FLT_MIN ? usual : 0.0f;
      }
      ASSERT_EQ(m.fades()[k], expected[k]) << "harmonic " << k + 1 << " block " << b;
      reachedZero[k] = reachedZero[k] || m.fades()[k] == 0.0f;
    }
  }
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(reachedZero[k]) << "harmonic " << k + 1;
  EXPECT_EQ(m.amplitude(), 1.0f);
  EXPECT_LT(nonZeroTail, seconds * 10 - 1); // silent at the end, exactly
}

// A block is let through on the plain narrowing only if no fade level comes
// below FLT_MIN in it (other than by being 0): checked against the recurrence
// itself near the bounds of the test.
TEST(Denormals, FadesStayNormalOnlyWhenTheyDo)
{
  std::mt19937_64 rng(5);
  int letThrough = 0;
  for (int trial = 0; trial < 3000; ++trial)
  {
    float levels[4];
    double factors[4];
    for (int k = 0; k < 4; ++k)
    {
      levels[k] = static_cast<float>(std::ldexp(1.0 + static_cast<double>(rng() % 1000) / 1000.0,
                                                -126 + static_cast<int>(rng() % 12)));
      factors[k] = 1.0 - std::ldexp(1.0, -static_cast<int>(1 + rng() % 16));
    }
    const int n = 1 + static_cast<int>(rng() % 3000);
    if (!sonderlow::FadesStayNormal(levels, factors, n))
      continue;
    ++letThrough;
    for (int k = 0; k < 4; ++k)
    {
      float level = levels[k];
      for (int i = 0; i < n; ++i)
      {
        level = static_cast<float>(static_cast<double>(level) * factors[k]);
        ASSERT_GE(level, FLT_MIN) << "trial " << trial << " harmonic " << k << " step " << i;
      }
    }
  }
  EXPECT_GT(letThrough, 100);
  const float zeros[4] = {0.0f, 0.0f, 0.0f, 0.0f}, ones[4] = {1.0f, 1.0f, 1.0f, 0.5f};
  const double factors[4] = {0.0, 0.5, 1.0 - 1e-6, 1.0 - 1.0 / std::exp(30.0)};
  EXPECT_TRUE(sonderlow::FadesStayNormal(zeros, factors, 512));
  EXPECT_FALSE(sonderlow::FadesStayNormal(ones, factors, 512)); // 0.5^512 is far below
  const double slow[4] = {1.0 - 1e-12, 1.0 - 1e-12, 1.0 - 1e-12, 1.0 - 1e-12};
  EXPECT_TRUE(sonderlow::FadesStayNormal(ones, slow, 1 << 20));
  EXPECT_FALSE(sonderlow::FadesStayNormal(ones, slow, (1 << 20) + 1)); // longer blocks take the exact road
}

// Inside the processor too, where flush-to-zero is on: a level whose product
// falls just below FLT_MIN but rounds up to it stays FLT_MIN, and one that
// would be subnormal becomes 0.
TEST(Denormals, FadeLevelAtTheBottomOfTheFloatRangeInTheProcessor)
{
  const double target[2] = {FLT_MIN - 0x1.8p-151, FLT_MIN - 0x1.8p-150};
  const float want[2] = {FLT_MIN, 0.0f};
  for (int c = 0; c < 2; ++c)
  {
    SCOPED_TRACE(c);
    // A fade setting whose factor takes 2 FLT_MIN to the target: near ln 2,
    // searched the way the block forms the factor.
    const double level = 2.0 * FLT_MIN;
    double lo = 0.69, hi = 0.70, setting = 0.0;
    for (int i = 0; i < 200; ++i)
    {
      setting = 0.5 * (lo + hi);
      const double product = level * (1.0 - 1.0 / std::exp(setting));
      if (product >= target[c] - 0x1p-153 && product <= target[c] + 0x1p-153)
        break;
      (product < target[c] ? lo : hi) = setting;
    }
    ASSERT_EQ(static_cast<float>(level * (1.0 - 1.0 / std::exp(setting))), c == 0 ? FLT_MIN : FLT_MIN - 0x1p-149f);

    auto plug = NewPlug();
    SonderlowProbe m{*plug};
    plug->GetParam(kF1Fade)->Set(setting);
    m.fades()[0] = static_cast<float>(level);
    Step(*plug, 0.0);
    EXPECT_EQ(m.fades()[0], want[c]);
  }
}

// The block runs in its own SSE mode and gives the caller's back: a host that
// rounds upwards with denormals-are-zero gets the same samples as one in the
// default mode, and finds its own mode and flags unchanged afterwards.
TEST(Denormals, BlockModeIsIndependentOfTheCallersMode)
{
  const std::vector<double> melody = sonderlow::MakeMelody({44100.0, 0.1, 0.02, 0.5, 4});
  auto plain = NewPlug();
  const std::vector<double> want = Render(*plain, melody);

  const unsigned int saved = _mm_getcsr();
  const unsigned int odd = (saved & ~0x6000u) | 0x4000u /* round up */ | 0x0040u /* DAZ */ | 0x0001u /* invalid flag */;
  auto hosted = NewPlug();
  std::vector<double> got(melody.size());
  for (size_t pos = 0; pos < melody.size(); pos += 512)
  {
    const int n = static_cast<int>(std::min<size_t>(512, melody.size() - pos));
    double* i = const_cast<double*>(melody.data() + pos);
    double* o = got.data() + pos;
    _mm_setcsr(odd);
    hosted->ProcessBlock(&i, &o, n);
    const unsigned int after = _mm_getcsr();
    _mm_setcsr(saved);
    ASSERT_EQ(after, odd);
  }
  EXPECT_EQ(0, std::memcmp(want.data(), got.data(), want.size() * sizeof(double)));
}
