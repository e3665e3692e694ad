/*
 * Tracks the pitch of a mono input by its downward zero crossings and plays four harmonics at that
 * pitch divided by a power of two. ProcessBlock sets the floating-point mode, chooses a sine path
 * and runs the shared Process template. Within each sample the tracker goes first: an accepted
 * cycle sets the output period, level and envelope direction, which the later steps turn into
 * phase, amplitude and gain. This state stays in members between blocks, while the coefficients
 * are read from the parameters once per block. Periods and times count samples, not seconds, so a
 * setting's effect depends on the sample rate.
 */
#include "Sonderlow.h"

#include <cmath>
#include <limits>

#include "Denormals.h"
#include "ExtendedSine.h"
#include "SonderlowEditor.h"
#include "config.h"

static_assert(std::numeric_limits<long double>::digits == 64, "the oscillator phase needs x87 extended precision");
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559, "IEEE 754 floats");

namespace
{
Config MakeConfig()
{
  return Config(kNumParams, 1, PLUG_CHANNEL_IO, PLUG_NAME, PLUG_PRODUCT_NAME, PLUG_MFR, PLUG_VERSION_HEX,
                PLUG_UNIQUE_ID, PLUG_MFR_ID, PLUG_LATENCY, PLUG_DOES_MIDI_IN, PLUG_DOES_MIDI_OUT,
                PLUG_DOES_MPE, PLUG_DOES_STATE_CHUNKS, PLUG_TYPE, PLUG_HAS_UI, PLUG_WIDTH, PLUG_HEIGHT,
                BUNDLE_ID);
}

// Octave and Slide to the nearest whole number (a half going up), as 2^(k+1).
double PowerOfTwoFactor(double value)
{
  // The cast truncates, so adding a half rounds values that are not negative: 4.4 gives k = 4 and
  // a factor of 32, 4.5 gives k = 5 and 64. The largest parameter value, 20, gives 2097152, which
  // still fits an int.
  const int k = static_cast<int>(value + 0.5);
  return static_cast<double>(2 << k);
}
} // namespace

Sonderlow::Sonderlow(const InstanceInfo& info) : IPlugVST3(info, MakeConfig())
{
  GetParam(kF1)->InitDouble("F1", 25., 0., 100., 0.01, "%", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kF2)->InitDouble("F2", 25., 0., 100., 0.01, "%", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kF3)->InitDouble("F3", 25., 0., 100., 0.01, "%", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kF4)->InitDouble("F4", 25., 0., 100., 0.01, "%", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  // From here to Release Speed, and again for the two lengths and the fades, the value is an
  // exponent of e, so one unit changes the effect about 2.7 times.
  GetParam(kGate)->InitDouble("Gate", 11.5, 1., 20., 0.1, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kAttackSpeed)->InitDouble("Attack Speed", 3.5, 1., 10., 0.1, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kReleaseSpeed)->InitDouble("Release Speed", 5.5, 1., 10., 0.1, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kSlide)->InitDouble("Slide", 4., 1., 20., 0.1, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  // Process relies on this range: the minimum keeps the modulo by L away from zero, and the
  // maximum keeps the ring within the 512 slots of mHistory.
  GetParam(kRangeLow)->InitDouble("RangeLow", 83., 20., 200., 1., "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kRangeHigh)->InitDouble("RangeHigh", 14., 5., 50., 1., "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kOctave)->InitDouble("Octave", 4., 1., 7., 1., "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kResponse)->InitDouble("Response", 0., 0., 100., 1., "%", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kAttackLength)->InitDouble("Attack Length", 2., 1., 20., 0.1, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kDecayLength)->InitDouble("Decay Length", 8., 1., 20., 0.1, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kAttackPeak)->InitDouble("Attack Peak", 10., 0., 30., 0.1, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kF1Fade)->InitDouble("F1 fade", 14., 0., 30., 0.01, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kF2Fade)->InitDouble("F2 fade", 22., 0., 30., 0.01, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kF3Fade)->InitDouble("F3 fade", 7.5, 0., 30., 0.01, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);
  GetParam(kF4Fade)->InitDouble("F4 fade", 8.5, 0., 30., 0.01, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom, nullptr);

  // Only stored here and called later, so the captured this must still be alive when an editor is
  // created.
  auto MakeEditorGraphics = [this]() { return MakeGraphics(*this, PLUG_WIDTH, PLUG_HEIGHT, PLUG_FPS, 1.f); };
  mCreateGraphicsHook = MakeEditorGraphics;
  mLayoutHook = LayoutEditor;

  // The starting state is silent: amplitude 0 with the envelope falling, until a first cycle is
  // accepted.
  for (double& h : mHistory)
    h = 0.0;
  mHistoryPos = 0;
  mSinceCrossing = 0.0f;
  mNoteSamples = 0;
  for (float& f : mHarmonicFade)
    f = 0.0f;
  mWasPositive = true;
  mPrevSample = 0.0;
  mPeriod = 40.0f;
  // 40 samples times 32, the factor for the default Octave of 4. It must not be zero, because step
  // 7 divides by it from the first sample on.
  mOutPeriod = 1280.0f;
  mPhase = 0.0L;
  mCycleEnergy = 0.0f;
  mSmoothedLevel = 0.0f;
  mLevel = 0.0f;
  mEnvDirection = -1;
  mAmplitude = 0.0f;
}

Sonderlow::~Sonderlow() = default;

namespace
{
// The harmonics of step 4, as each sine path forms them.
struct FastSines
{
  static void Harmonics(long double phase, double* y) { sonderlow::HarmonicSines(phase, y); }
};

// Holds AVX instructions, which fault on a processor without them, so only ProcessAvx may use it.
struct FastSinesAvx
{
  SONDERLOW_AVX static void Harmonics(long double phase, double* y) { sonderlow::HarmonicSinesAvx(phase, y); }
};

struct LibrarySines
{
  static void Harmonics(long double phase, double* y) { sonderlow::sine_detail::LibraryHarmonicSines(phase, y); }
};
} // namespace

void Sonderlow::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  // Must come before any arithmetic of the block, the coefficients included, and lasts until the
  // function returns.
  const sonderlow::ScopedBlockFloatMode floatMode;
  const ESinePath path = mSinePath.load(std::memory_order_relaxed);
  // ProcessAvx is reached only for kFast on a processor with AVX; kFast without it falls back to
  // the SSE2 build. All paths work on the same members, so a switch between blocks does not
  // interrupt a note.
  if (path == ESinePath::kLibrary)
    Process<LibrarySines>(inputs, outputs, nFrames);
  else if (path == ESinePath::kFastSse2 || !sonderlow::CpuHasAvx())
    Process<FastSines>(inputs, outputs, nFrames);
  else
    ProcessAvx(inputs, outputs, nFrames);
}

// The same block, built for processors with AVX: the sines take four lanes at
// a time, and everything else does the same IEEE operations in VEX encoding.
// Flattened, so that all of it is built for AVX.
SONDERLOW_AVX __attribute__((flatten)) void Sonderlow::ProcessAvx(sample** inputs, sample** outputs, int nFrames)
{
  Process<FastSinesAvx>(inputs, outputs, nFrames);
}

// Every width, narrowing and comparison below is part of the sound: values
// stored in float members are narrowed on each store, the arithmetic says
// where it is done in double, and the phase stays in x87 extended precision.
template <class Sines>
__attribute__((always_inline)) inline void Sonderlow::Process(sample** inputs, sample** outputs, int nFrames)
{
  // Tracker coefficients.
  const double g = 1.0 / std::exp(GetParam(kGate)->Value());
  const double K = PowerOfTwoFactor(GetParam(kOctave)->Value());
  const double S = PowerOfTwoFactor(GetParam(kSlide)->Value());
  // L is both the longest accepted period and the length of the history ring, so a cycle that
  // passes P < L always fits in the ring. If L is not above H, no cycle is accepted.
  const int L = static_cast<int>(GetParam(kRangeLow)->Value());
  const int H = static_cast<int>(GetParam(kRangeHigh)->Value());

  // Voice coefficients.
  const double a[4] = {GetParam(kF1)->Value() / 100.0, GetParam(kF2)->Value() / 100.0,
                       GetParam(kF3)->Value() / 100.0, GetParam(kF4)->Value() / 100.0};
  const double att = 1.0 / std::exp(GetParam(kAttackSpeed)->Value());
  const double rel = 1.0 / std::exp(GetParam(kReleaseSpeed)->Value());
  // At 0 the input level has no influence, at 1 it scales the output fully. With 0.5 and a
  // smoothed level of 0.2 the factor is 0.5 * 0.2 + 0.5 = 0.6.
  const double resp = GetParam(kResponse)->Value() / 100.0;
  const double peak = std::exp(GetParam(kAttackPeak)->Value() / 10.0);
  const double aLen = std::exp(GetParam(kAttackLength)->Value());
  const double dLen = std::exp(GetParam(kDecayLength)->Value());
  // A fade of 0 gives a factor of 0 and silences the harmonic. At 22 the loss per sample is about
  // 2.8e-10, less than half a float step below 1, so the product rounds back and the level holds
  // for the whole note.
  const double fm[4] = {1.0 - 1.0 / std::exp(GetParam(kF1Fade)->Value()),
                        1.0 - 1.0 / std::exp(GetParam(kF2Fade)->Value()),
                        1.0 - 1.0 / std::exp(GetParam(kF3Fade)->Value()),
                        1.0 - 1.0 / std::exp(GetParam(kF4Fade)->Value())};

  // Judged from the levels at the start of the block, so it must precede the loop.
  const bool fadesStayNormal = sonderlow::FadesStayNormal(mHarmonicFade, fm, nFrames);

  const float Hf = static_cast<float>(H);
  const float Lf = static_cast<float>(L);

  for (int i = 0; i < nFrames; ++i)
  {
    const double x = inputs[0][i];

    // 1. Input bookkeeping.
    mCycleEnergy = static_cast<float>(static_cast<double>(mCycleEnergy) + x * x);
    mHistory[mHistoryPos] = x;
    mHistoryPos = (mHistoryPos + 1) % L;
    mSinceCrossing = mSinceCrossing + 1.0f;
    // Stops at the maximum instead of overflowing. The longest attack and decay together take
    // about 9.7e8 samples, so the accent is long over by then.
    if (mNoteSamples < std::numeric_limits<int32_t>::max())
      ++mNoteSamples;

    // 2. Crossing detection and cycle evaluation.
    if (mWasPositive && x < 0.0)
    {
      // The previous sample is not negative while mWasPositive holds, so the divisor is above zero
      // and f lies from -1 up to 0. A step from 0.75 to -0.25 gives -0.25.
      const double f = x / (mPrevSample - x);
      mSinceCrossing = static_cast<float>(static_cast<double>(mSinceCrossing) - f);
      mPeriod = mSinceCrossing;
      const float P = mPeriod;

      if (P > Hf && P < Lf)
      {
        double minV = 0.0, maxV = 0.0;
        float minPos = -1000.0f, maxPos = -1000.0f;
        for (int j = 0; P > static_cast<float>(j); ++j)
        {
          // Counts back from the newest sample. The remainder of a negative number is negative in
          // C++: at position 0 with L = 83, j = 0 gives -1, which becomes slot 82.
          int slot = (mHistoryPos - 1 - j) % L;
          if (slot < 0)
            slot += L;
          const double v = mHistory[slot];
          if (v < minV)
          {
            minV = v;
            minPos = static_cast<float>(j);
          }
          else if (v > maxV)
          {
            maxV = v;
            maxPos = static_cast<float>(j);
          }
        }

        // Looking back from a downward crossing, a sine has its peak a quarter period ago and its
        // trough three quarters ago. For P = 80 that is 20 and 60; extremes at 22 and 61 give D =
        // 4 + 1 = 5, which still passes. An extreme that was not found stays at -1000 and makes D
        // huge.
        const float dMax = maxPos - P / 4.0f;
        const float dMin = minPos - (3.0f * P) / 4.0f;
        const float sqMax = dMax * dMax;
        const float sqMin = dMin * dMin;
        const double D = static_cast<double>(sqMax) + static_cast<double>(sqMin);
        const double M = static_cast<double>(mCycleEnergy / P);

        bool accepted = true;
        // M is the mean square of the cycle. A cycle of poor shape is still accepted if it has at
        // least ten times the gate's energy.
        if (g > M)
          accepted = false;
        else if (D > 5.0 && 10.0 * g > M)
          accepted = false;

        if (accepted)
        {
          const float n = static_cast<float>(static_cast<double>(P) * K);
          // Nearly silent means a new note, which takes its pitch at once. A further cycle
          // accepted before the attack reaches 0.0001 starts the note over.
          if (static_cast<double>(mAmplitude) < 0.0001)
          {
            mOutPeriod = n;
            mNoteSamples = 0;
            // Half a turn puts harmonic k at k pi, where all four sines are practically zero, so
            // the note starts without a jump.
            mPhase = 0.5L;
            for (float& fade : mHarmonicFade)
              fade = 1.0f;
          }
          else
          {
            // Glides once per accepted cycle, not per sample. With S = 32, going from 1280 towards
            // 1312 gives (31 * 1280 + 1312) / 32 = 1281.
            mOutPeriod = static_cast<float>(((S - 1.0) * static_cast<double>(mOutPeriod) + static_cast<double>(n)) / S);
          }
          mEnvDirection = +1;
          mLevel = static_cast<float>(-minV > maxV ? -minV : maxV);
          if (mLevel > 1.0f)
            mLevel = 1.0f;
        }
        else
        {
          mEnvDirection = -1;
        }
      }
      else
      {
        mEnvDirection = -1;
      }

      // Done for refused cycles too, so that the next measurement starts from this crossing.
      mWasPositive = false;
      mSinceCrossing = static_cast<float>(-f);
      mCycleEnergy = 0.0f;
    }
    else if (!mWasPositive && x > 0.0)
    {
      // Only rearms the detector. A sample of exactly zero changes nothing on either side.
      mWasPositive = true;
    }

    // 3. Previous sample.
    mPrevSample = x;

    // 4. Harmonics, from the phase before this sample's advance.
    double y[4];
    Sines::Harmonics(mPhase, y);

    // 5. Envelope.
    if (mEnvDirection > 0)
    {
      // Growth is by multiplication, so it needs a start above zero. At the default speed, 1e-5
      // reaches 1 in about 387 samples.
      if (static_cast<double>(mAmplitude) < 1e-5)
        mAmplitude = 1e-5f;
      mAmplitude = static_cast<float>(static_cast<double>(mAmplitude) * (1.0 + att));
    }
    else if (mEnvDirection < 0)
    {
      mAmplitude = static_cast<float>(static_cast<double>(mAmplitude) * (1.0 - rel));
    }
    if (mAmplitude > 1.0f)
      mAmplitude = 1.0f;
    else if (static_cast<double>(mAmplitude) < 1e-6)
      mAmplitude = 0.0f;

    // 6. Level follower, all in float.
    mSmoothedLevel = (mSmoothedLevel * 127.0f + mLevel) / 128.0f;

    // 7. Phase advance.
    const float inc = 1.0f / mOutPeriod;
    // The period stays above 20 samples (more than 5 times at least 4), so a step is below 0.05
    // and one subtraction is enough to wrap.
    mPhase = mPhase + static_cast<long double>(inc);
    if (mPhase > 1.0L)
      mPhase = mPhase - 1.0L;

    // 8. Attack accent.
    const double t = static_cast<double>(mNoteSamples);
    // Holds the peak, then falls in a straight line to 1. With the defaults the peak is about 2.72
    // for 8 samples, and the fall takes about 2981.
    double boost;
    if (t < aLen)
      boost = peak;
    else if (t < aLen + dLen)
      boost = 1.0 + (peak - 1.0) * (1.0 - (t - aLen) / dLen);
    else
      boost = 1.0;

    // 9. Harmonic fades; a level that would be subnormal is 0.
    if (fadesStayNormal)
    {
      for (int k = 0; k < 4; ++k)
        mHarmonicFade[k] = static_cast<float>(static_cast<double>(mHarmonicFade[k]) * fm[k]);
    }
    else
    {
      for (int k = 0; k < 4; ++k)
        mHarmonicFade[k] = sonderlow::NarrowFadeLevel(static_cast<double>(mHarmonicFade[k]) * fm[k]);
    }

    // 10. Output.
    const double gain = ((((resp * static_cast<double>(mSmoothedLevel)) + (1.0 - resp)) * 0.4) *
                         static_cast<double>(mAmplitude)) * boost;
    const double sum = (((a[0] * y[0]) * static_cast<double>(mHarmonicFade[0]) +
                         (a[1] * y[1]) * static_cast<double>(mHarmonicFade[1])) +
                        (a[2] * y[2]) * static_cast<double>(mHarmonicFade[2])) +
                       (a[3] * y[3]) * static_cast<double>(mHarmonicFade[3]);
    // Written after the input at the same index was read, so both may share one buffer.
    outputs[0][i] = sonderlow::FlushBelowFloatMin(gain * sum);
  }
}
