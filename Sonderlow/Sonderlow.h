#pragma once
// Follows a clean mono melody by its zero crossings and plays four sine
// harmonics a settable number of octaves below it.
#include <atomic>
#include <cstdint>

#include "IPlug/VST3/IPlugVST3.h"

using namespace iplug;

enum EParams
{
  kF1 = 0,
  kF2,
  kF3,
  kF4,
  kGate,
  kAttackSpeed,
  kReleaseSpeed,
  kSlide,
  kRangeLow,
  kRangeHigh,
  kOctave,
  kResponse,
  kAttackLength,
  kDecayLength,
  kAttackPeak,
  kF1Fade,
  kF2Fade,
  kF3Fade,
  kF4Fade,
  kNumParams
};

static_assert(kNumParams == 19, "the saved state and the host rely on 19 parameters");

class Sonderlow final : public IPlugVST3
{
public:
  explicit Sonderlow(const InstanceInfo& info);
  ~Sonderlow() override;

  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override;

  // The sine behind the harmonics: the fast one (where the processor has AVX,
  // from a build of the block that takes four sines at a time), the fast one
  // in its SSE2 build, or the C library's sinl that both are checked and timed
  // against. Not a user setting; read once per block.
  enum class ESinePath
  {
    kFast,
    kFastSse2,
    kLibrary
  };
  void SetSinePath(ESinePath path) { mSinePath.store(path, std::memory_order_relaxed); }

  // Lets tests read the processor members.
  friend struct SonderlowProbe;

private:
  // ProcessBlock's work, with the harmonics of step 4 from Sines.
  template <class Sines>
  void Process(sample** inputs, sample** outputs, int nFrames);
  __attribute__((target("avx"))) void ProcessAvx(sample** inputs, sample** outputs, int nFrames);

  // Processor state: set once by the constructor, then touched only by ProcessBlock.
  double mHistory[512];
  int32_t mHistoryPos;
  float mSinceCrossing;
  int32_t mNoteSamples;
  float mHarmonicFade[4];
  bool mWasPositive;
  double mPrevSample;
  float mPeriod;
  float mOutPeriod;
  long double mPhase;
  float mCycleEnergy;
  float mSmoothedLevel;
  float mLevel;
  int8_t mEnvDirection;
  float mAmplitude;

  std::atomic<ESinePath> mSinePath{ESinePath::kFast};
};

// Creates one instance under the process-wide creation lock.
Sonderlow* MakePlug();
