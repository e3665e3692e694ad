// The pitch tracker and the voice, checked on the processor members and the output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "Melody.h"
#include "SonderlowProbe.h"

namespace
{
// Ten positive samples, then ten negative, with no zero among them. Repeated from index 0, it
// crosses downwards at 10, 30, 50 and so on, halfway between 0.1 and -0.1.
const double kPattern[20] = {0.1, 0.3, 0.5, 0.7, 0.9, 0.9, 0.7, 0.5, 0.3, 0.1,
                             -0.1, -0.3, -0.5, -0.7, -0.9, -0.9, -0.7, -0.5, -0.3, -0.1};

double PatternAt(int i) { return kPattern[i % 20]; }

// Counts the samples until pred holds, feeding zeros; -1 if it never does.
template <class Pred>
int SamplesUntil(Sonderlow& plug, Pred pred, int limit)
{
  // Counting starts at 1 because the sample that makes pred true is included in the result.
  for (int n = 1; n <= limit; ++n)
  {
    Step(plug, 0.0);
    if (pred())
      return n;
  }
  return -1;
}
} // namespace

TEST(Tracker, WorkedExample)
{
  auto plug = NewPlug();
  SonderlowProbe m{*plug};
  // One step of fading from full level, 1 - 1/e^x with the default fade x of each harmonic. It is
  // computed in double and then narrowed, since the exact comparison below is with floats. For 22
  // the loss is about 3e-10 and the result narrows to 1.0f.
  const float onsetFade[4] = {static_cast<float>(1.0 - 1.0 / std::exp(14.0)), static_cast<float>(1.0 - 1.0 / std::exp(22.0)),
                              static_cast<float>(1.0 - 1.0 / std::exp(7.5)), static_cast<float>(1.0 - 1.0 / std::exp(8.5))};

  for (int i = 0; i <= 130; ++i)
  {
    Step(*plug, PatternAt(i));
    if (i == 10)
    {
      // Eleven samples counted, plus half a sample for the place of the crossing. 11.5 lies below
      // the RangeHigh default of 14, and no note begins.
      EXPECT_EQ(m.period(), 11.5f);
      EXPECT_EQ(m.envDirection(), -1);
      EXPECT_EQ(m.amplitude(), 0.0f);
    }
    if (i == 30)
    {
      // The half sample left from the crossing at 10, twenty more samples and another half give
      // 21, which lies between 14 and 83. The output period is 32 times that, 672.
      EXPECT_EQ(m.period(), 21.0f);
      EXPECT_EQ(m.outPeriod(), 672.0f);
      EXPECT_EQ(m.noteSamples(), 0);
      // The phase starts at half a cycle and has already moved on by one sample. The step is taken
      // as a float first, so the expected value has to narrow it too.
      EXPECT_EQ(m.phase(), 0.5L + static_cast<long double>(1.0f / 672.0f));
      EXPECT_EQ(m.level(), 0.9f);
      EXPECT_EQ(m.envDirection(), 1);
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(m.fades()[k], onsetFade[k]) << k;
      // The onset sample's amplitude starts from the float nearest 1e-5.
      EXPECT_EQ(m.amplitude(), static_cast<float>(static_cast<double>(1e-5f) * (1.0 + 1.0 / std::exp(3.5))));
      EXPECT_FLOAT_EQ(m.amplitude(), 1.0301974e-5f);
      EXPECT_EQ(m.sinceCrossing(), 0.5f);
      EXPECT_EQ(m.cycleEnergy(), 0.0f);
      // The tracker is not armed again until a positive sample arrives.
      EXPECT_FALSE(m.wasPositive());
    }
    if (i == 50 || i == 70 || i == 90)
    {
      // These crossings start the note over, so the sample counter is back at 0 each time.
      EXPECT_EQ(m.noteSamples(), 0) << "onset again at " << i;
      EXPECT_LT(m.amplitude(), 1e-4f);
    }
    if (i == 110 || i == 130)
    {
      // The last onset was at 90. The counter shows 20 at 110 and 40 at 130, so these crossings
      // carry the running note on.
      EXPECT_EQ(m.noteSamples(), i - 90) << "glide at " << i;
      EXPECT_EQ(m.outPeriod(), 672.0f);
      EXPECT_EQ(m.period(), 21.0f);
      EXPECT_EQ(m.envDirection(), 1);
    }
  }
}

TEST(Tracker, FirstNegativeSampleAndExactZeros)
{
  auto plug = NewPlug();
  SonderlowProbe m{*plug};
  Step(*plug, -0.5); // a crossing with f = -1 right after construction
  // One sample counted plus a whole one for the crossing, because the value before it is taken as
  // zero.
  EXPECT_EQ(m.period(), 2.0f);
  EXPECT_EQ(m.envDirection(), -1);

  auto plug2 = NewPlug();
  SonderlowProbe m2{*plug2};
  Step(*plug2, 0.5);
  Step(*plug2, 0.0); // changes nothing
  EXPECT_TRUE(m2.wasPositive());
  Step(*plug2, -0.5);
  EXPECT_EQ(m2.period(), 4.0f); // 3 counted plus a whole sample
  EXPECT_EQ(m2.sinceCrossing(), 1.0f);
  Step(*plug2, 0.0); // neither sign of zero arms a crossing
  Step(*plug2, -0.0);
  EXPECT_FALSE(m2.wasPositive());
}

TEST(Tracker, SteadyQuietSineAcceptedFromThirdCrossing)
{
  // Different starting phases put the first crossing at different places, so acceptance from the
  // third one does not depend on a lucky start.
  for (double phase0 : {0.0, 0.7, 1.9, 3.1, 4.4, 5.9})
  {
    SCOPED_TRACE(phase0);
    auto plug = NewPlug();
    SonderlowProbe m{*plug};
    int crossings = 0;
    for (int i = 0; i < 25 * 12; ++i)
    {
      // A crossing is recognised from outside by the flag falling during a step. Zero samples
      // leave the flag alone, so they are not mistaken for one.
      const bool armed = m.wasPositive();
      Step(*plug, 0.01 * std::sin(2.0 * M_PI * i / 25.0 + phase0));
      if (armed && !m.wasPositive())
      {
        ++crossings;
        if (crossings >= 3)
        {
          EXPECT_EQ(m.envDirection(), 1) << "crossing " << crossings;
        }
      }
    }
    EXPECT_GE(crossings, 10);
  }
}

TEST(Tracker, NoRangeWhenHighAboveLow)
{
  auto plug = NewPlug();
  SonderlowProbe m{*plug};
  // A period would have to be at least 50 and at most 20, so the sine with a period of 30 is
  // refused along with everything else.
  plug->GetParam(kRangeHigh)->Set(50);
  plug->GetParam(kRangeLow)->Set(20);
  std::vector<double> in(4000);
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = 0.5 * std::sin(2.0 * M_PI * static_cast<double>(i) / 30.0);
  for (double v : Render(*plug, in))
    ASSERT_EQ(v, 0.0);
  EXPECT_EQ(m.envDirection(), -1);
}

TEST(Tracker, LevelClipsAtOne)
{
  auto plug = NewPlug();
  SonderlowProbe m{*plug};
  // The pattern's peak of 0.9 becomes 2.7, well above the limit.
  for (int i = 0; i < 60; ++i)
    Step(*plug, 3.0 * PatternAt(i));
  EXPECT_EQ(m.envDirection(), 1);
  EXPECT_EQ(m.level(), 1.0f);
}

TEST(Tracker, CountersSaturate)
{
  auto plug = NewPlug();
  SonderlowProbe m{*plug};
  // 2^24 is where adding 1 to a float stops changing it. The integer counter starts one below its
  // maximum, so the first step reaches the end and the next two would overflow if it did not stop.
  m.sinceCrossing() = 16777216.0f;
  m.noteSamples() = std::numeric_limits<int32_t>::max() - 1;
  for (int i = 0; i < 3; ++i)
    Step(*plug, 0.0);
  EXPECT_EQ(m.sinceCrossing(), 16777216.0f);
  EXPECT_EQ(m.noteSamples(), std::numeric_limits<int32_t>::max());
  Step(*plug, 0.5);
  Step(*plug, -0.5);
  EXPECT_EQ(m.envDirection(), -1); // far out of range
}

TEST(Tracker, ShrinkingAndGrowingTheRingStaysInside)
{
  auto plug = NewPlug();
  SonderlowProbe m{*plug};
  const std::vector<double> melody = sonderlow::MakeMelody();
  std::vector<double> block(97);
  std::vector<double> out(block.size());
  size_t pos = 0;
  for (int b = 0; b < 300; ++b)
  {
    // RangeLow jumps between 200 and 20 to 26 from block to block, so a position that was valid
    // for the long ring can lie beyond the short one. It must be brought back inside before it is
    // used.
    plug->GetParam(kRangeLow)->Set(b % 2 ? 200.0 : 20.0 + (b % 7));
    for (double& x : block)
      x = melody[pos++ % melody.size()];
    double* i = block.data();
    double* o = out.data();
    plug->ProcessBlock(&i, &o, static_cast<int>(block.size()));
    ASSERT_GE(m.historyPos(), 0);
    ASSERT_LT(m.historyPos(), 200);
  }
}

TEST(Voice, SilentUntilFirstOnset)
{
  std::mt19937 rng(7);
  for (int trial = 0; trial < 5; ++trial)
  {
    auto plug = NewPlug();
    for (int p = 0; p < kNumParams; ++p)
      plug->GetParam(p)->SetNormalized(std::uniform_real_distribution<double>(0, 1)(rng));
    // Set after the random values, which would otherwise overwrite the two settings that keep the
    // voice silent.
    plug->GetParam(kRangeHigh)->Set(50);
    plug->GetParam(kRangeLow)->Set(20); // nothing is ever in range
    std::vector<double> in(3000);
    for (size_t i = 0; i < in.size(); ++i)
      in[i] = std::sin(0.9 * static_cast<double>(i)) * (i % 3 ? 1.0 : -0.3);
    for (double v : Render(*plug, in, 61))
      ASSERT_EQ(v, 0.0);
  }
}

TEST(Voice, OnsetSampleValues)
{
  auto plug = NewPlug();
  // Leaves harmonic 1 alone in the output, so a single sine term has to be predicted.
  plug->GetParam(kF1)->Set(100);
  plug->GetParam(kF2)->Set(0);
  plug->GetParam(kF3)->Set(0);
  plug->GetParam(kF4)->Set(0);
  double out = 0.0;
  // Stops at 30, the sample of the first onset in the worked example.
  for (int i = 0; i <= 30; ++i)
    out = Step(*plug, PatternAt(i));
  // Onset sample: the harmonic is sin(pi) with the double pi, the boost is the peak.
  const long double pi = static_cast<long double>(3.141592653589793);
  // The double nearest to pi is not pi, so the sine is about 1.22e-16 and not 0. The product keeps
  // its brackets because another order could round differently.
  const double y1 = static_cast<double>(sinl(((0.5L * 1.0L) * pi) * 2.0L));
  EXPECT_NEAR(y1, 1.2246467991473532e-16, 1e-30);
  const float amp = static_cast<float>(static_cast<double>(1e-5f) * (1.0 + 1.0 / std::exp(3.5)));
  const float fade = static_cast<float>(1.0 - 1.0 / std::exp(14.0));
  const double gain = (((0.0 * 0.0) + 1.0) * 0.4) * static_cast<double>(amp) * std::exp(1.0);
  // Compared exactly, so the factors are multiplied in this order and with these types; regrouping
  // them may change the last bit.
  EXPECT_EQ(out, gain * ((1.0 * y1) * static_cast<double>(fade)));
}

TEST(Voice, FadeZeroSilencesItsHarmonic)
{
  auto plug = NewPlug();
  plug->GetParam(kF2)->Set(0);
  plug->GetParam(kF3)->Set(0);
  plug->GetParam(kF4)->Set(0);
  // A fade of 0 gives the factor 1 - 1/e^0 = 0, which removes the harmonic on its first sample
  // although its volume is still 25.
  plug->GetParam(kF1Fade)->Set(0);
  std::vector<double> in(2000);
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = PatternAt(static_cast<int>(i));
  for (double v : Render(*plug, in))
    ASSERT_EQ(v, 0.0);
}

// Envelope from one end to the other, counted in samples of no crossing.
TEST(Voice, EnvelopeTimes)
{
  // An attack starts at 1e-5 and grows by 1 + 1/e^speed per sample. At speed 1 that is 1.3679, and
  // ln(100000) / ln(1.3679) = 36.75 gives 37 samples. At 3.5 the quotient is 386.98, giving 387.
  struct Case { int param; double speed; bool attack; int samples; } cases[] = {
    {kAttackSpeed, 3.5, true, 387},     {kAttackSpeed, 1.0, true, 37},     {kAttackSpeed, 10.0, true, 253595},
    {kReleaseSpeed, 5.5, false, 3374},  {kReleaseSpeed, 1.0, false, 31},   {kReleaseSpeed, 10.0, false, 304301},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << (c.attack ? "attack " : "release ") << c.speed);
    auto plug = NewPlug();
    SonderlowProbe m{*plug};
    plug->GetParam(c.param)->Set(c.speed);
    m.amplitude() = c.attack ? 0.0f : 1.0f;
    // The direction is set by hand, because silence brings no crossing that could change it.
    m.envDirection() = c.attack ? 1 : -1;
    const float target = c.attack ? 1.0f : 0.0f;
    EXPECT_EQ(SamplesUntil(*plug, [&] { return m.amplitude() == target; }, c.samples + 10), c.samples);
  }
}

// The accent's gain, read off a sustained unit harmonic at its crest.
TEST(Voice, AccentBoost)
{
  // With Attack Length 2 and Decay Length 8, the figures fit a hold of e^2 = 7.39 samples and a
  // straight fall from e to 1 over e^8 = 2980.96. At 8 the fall is 1.71828 * 0.611 / 2980.96 =
  // 0.00035, giving 2.71793. The fall ends at 2988.35, so 2988 is just above 1 and 2989 is exactly
  // 1.
  struct Case { int count; double boost; double tol; } cases[] = {
    {0, std::exp(1.0), 1e-15}, {7, std::exp(1.0), 1e-15}, {8, 2.7179297, 5e-8},
    {2988, 1.0002000, 5e-8},   {2989, 1.0, 0.0},          {100000, 1.0, 0.0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.count);
    auto plug = NewPlug();
    SonderlowProbe m{*plug};
    plug->GetParam(kF1)->Set(100);
    plug->GetParam(kF2)->Set(0);
    plug->GetParam(kF3)->Set(0);
    plug->GetParam(kF4)->Set(0);
    // At 30 the fade factor rounds to 1.0f, so the harmonic stays at full level and does not
    // disturb the reading.
    plug->GetParam(kF1Fade)->Set(30);
    m.fades()[0] = 1.0f;
    m.amplitude() = 1.0f;
    m.envDirection() = 1;
    m.phase() = 0.25L;
    // One less than wanted, because the step advances the counter before the boost is taken.
    m.noteSamples() = c.count - 1;
    const double out = Step(*plug, 0.0);
    const long double pi = static_cast<long double>(3.141592653589793);
    const double y = static_cast<double>(sinl((0.25L * pi) * 2.0L));
    // Amplitude, fade and harmonic volume are 1 here, so dividing by 0.4 and the sine leaves the
    // boost.
    EXPECT_NEAR(out / (0.4 * y), c.boost, c.tol);
  }

  auto flat = NewPlug();
  flat->GetParam(kAttackPeak)->Set(0);
  SonderlowProbe m{*flat};
  m.amplitude() = 1.0f;
  m.envDirection() = 1;
  std::fill(m.fades(), m.fades() + 4, 1.0f);
  m.phase() = 0.1L;
  const double first = Step(*flat, 0.0);
  // The first step moved the phase and the fades on, so both are put back. The note counter is
  // then the one input that differs, and with a peak of 0 it must make no difference.
  m.phase() = 0.1L;
  m.noteSamples() = 5000;
  std::fill(m.fades(), m.fades() + 4, 1.0f);
  EXPECT_EQ(Step(*flat, 0.0), first);
}

TEST(Voice, FadeStallsWhereNarrowingStopsIt)
{
  auto plug = NewPlug();
  SonderlowProbe m{*plug};
  plug->GetParam(kF1Fade)->Set(17);
  plug->GetParam(kF2Fade)->Set(22);
  m.fades()[0] = 1.0f;
  m.fades()[1] = 1.0f;
  // Each sample takes one float step of 2^-24 from the fade, until the loss of e^-17 times the
  // level no longer exceeds half a step. That happens at 2^-25 / e^-17 = 0.71987. The way from 1
  // is 4699740 steps, so this run ends one short and the single Step below completes it.
  std::vector<double> zeros(4699739, 0.0);
  Render(*plug, zeros, 4096);
  EXPECT_GT(m.fades()[0], 0.71987367f);
  Step(*plug, 0.0);
  EXPECT_EQ(m.fades()[0], 0.71987367f);
  Render(*plug, std::vector<double>(10000, 0.0), 4096);
  EXPECT_EQ(m.fades()[0], 0.71987367f);
  EXPECT_EQ(m.fades()[1], 1.0f); // above 25 ln 2 a fade never moves
}

TEST(Voice, SilenceAfterANoteSustainsIt)
{
  auto plug = NewPlug();
  SonderlowProbe m{*plug};
  for (int i = 0; i < 200; ++i)
    Step(*plug, PatternAt(i));
  const float period = m.outPeriod();
  // The zeros contain no crossing, so nothing tells the tracker that the note has ended: direction
  // and period stay, and the amplitude completes its attack.
  std::vector<double> out = Render(*plug, std::vector<double>(20000, 0.0));
  EXPECT_EQ(m.envDirection(), 1);
  EXPECT_EQ(m.amplitude(), 1.0f);
  EXPECT_EQ(m.outPeriod(), period);
  double peak = 0.0;
  // The last 2000 samples span nearly three output periods of 672, so a crest is among them.
  for (size_t i = out.size() - 2000; i < out.size(); ++i)
    peak = std::max(peak, std::abs(out[i]));
  EXPECT_GT(peak, 0.05); // harmonic 2 never fades at the defaults
}

TEST(Processor, ZeroFrameBlockChangesNothing)
{
  auto plug = NewPlug();
  SonderlowProbe m{*plug};
  // Runs some sound through first, so that the snapshot holds a state in motion and not just the
  // initial values.
  Render(*plug, sonderlow::MakeMelody({44100.0, 0.05, 0.01, 0.5, 3}));
  const auto before = m.Snapshot();
  // Serves as input and output at once; a single processed frame would overwrite it.
  double sentinel = 12345.0;
  double* i = &sentinel;
  double* o = &sentinel;
  plug->ProcessBlock(&i, &o, 0);
  plug->ProcessBlock(&i, &o, -5);
  EXPECT_EQ(m.Snapshot(), before);
  EXPECT_EQ(sentinel, 12345.0);
}

TEST(Processor, InPlaceEqualsSeparateBuffersAndBlockSizeDoesNotMatter)
{
  const std::vector<double> melody = sonderlow::MakeMelody({44100.0, 0.1, 0.02, 0.5, 8});
  auto a = NewPlug();
  const std::vector<double> separate = Render(*a, melody, 512);

  auto b = NewPlug();
  std::vector<double> buf = melody;
  for (size_t pos = 0; pos < buf.size(); pos += 300)
  {
    double* p = buf.data() + pos;
    // Input and output are the same memory, so a sample has to be read before its result is
    // stored. Blocks of 300 against 512 put the boundaries in different places, and the last block
    // takes what is left.
    b->ProcessBlock(&p, &p, static_cast<int>(std::min<size_t>(300, buf.size() - pos)));
  }
  ASSERT_EQ(separate.size(), buf.size());
  // Compares bits, which also tells 0.0 from -0.0, where == would not.
  EXPECT_EQ(0, std::memcmp(separate.data(), buf.data(), buf.size() * sizeof(double)));

  // Two silent outputs would be equal as well, so the sound itself is checked too.
  double energy = 0.0;
  for (double v : separate)
    energy += v * v;
  EXPECT_GT(energy, 1.0); // the melody does make a sound
}

TEST(Processor, ParameterChangeTakesEffectNextBlock)
{
  auto a = NewPlug();
  auto b = NewPlug();
  const std::vector<double> melody = sonderlow::MakeMelody({44100.0, 0.1, 0.02, 0.5, 2});
  std::vector<double> outA = Render(*a, std::vector<double>(melody.begin(), melody.begin() + 4096));
  std::vector<double> outB = Render(*b, std::vector<double>(melody.begin(), melody.begin() + 4096));
  // Both instances must agree up to here; otherwise the difference in the tails could not be put
  // down to F1. The melody has to be at least 8192 samples long for the ranges taken from it.
  EXPECT_EQ(outA, outB);
  b->GetParam(kF1)->Set(90);
  std::vector<double> tailA = Render(*a, std::vector<double>(melody.begin() + 4096, melody.begin() + 8192));
  std::vector<double> tailB = Render(*b, std::vector<double>(melody.begin() + 4096, melody.begin() + 8192));
  EXPECT_NE(tailA, tailB);
}
