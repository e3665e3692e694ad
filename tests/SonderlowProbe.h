/*
 * Drives a Sonderlow through ProcessBlock and exposes the members it works on. A test makes an
 * instance with NewPlug, feeds it through Render or Step, and reads or alters its state through a
 * SonderlowProbe bound to the same instance. Nothing here resets the processor between calls, so
 * their order matters.
 */
#pragma once
// Read and write access to the processor members, for tests.
#include <memory>
#include <vector>

#include "Sonderlow.h"

// Holds only a reference, so the plug-in must outlive the probe.
struct SonderlowProbe
{
  Sonderlow& p;

  double* history() { return p.mHistory; }
  int32_t& historyPos() { return p.mHistoryPos; }
  float& sinceCrossing() { return p.mSinceCrossing; }
  int32_t& noteSamples() { return p.mNoteSamples; }
  float* fades() { return p.mHarmonicFade; }
  bool& wasPositive() { return p.mWasPositive; }
  double& prevSample() { return p.mPrevSample; }
  float& period() { return p.mPeriod; }
  float& outPeriod() { return p.mOutPeriod; }
  long double& phase() { return p.mPhase; }
  float& cycleEnergy() { return p.mCycleEnergy; }
  float& smoothedLevel() { return p.mSmoothedLevel; }
  float& level() { return p.mLevel; }
  int8_t& envDirection() { return p.mEnvDirection; }
  float& amplitude() { return p.mAmplitude; }

  // Every member's bytes, without padding, to compare whole states.
  std::vector<unsigned char> Snapshot()
  {
    // Members go in one after another in a fixed order, so two snapshots compare as plain vectors.
    // A new processor member must be added here or a difference in it goes unnoticed.
    std::vector<unsigned char> s;
    auto add = [&s](const void* d, size_t n) {
      const auto* b = static_cast<const unsigned char*>(d);
      s.insert(s.end(), b, b + n);
    };
    // sizeof covers all elements only while the member is an array; for a pointer it would be the
    // pointer's size.
    add(p.mHistory, sizeof(p.mHistory));
    add(&p.mHistoryPos, sizeof(p.mHistoryPos));
    add(&p.mSinceCrossing, sizeof(p.mSinceCrossing));
    add(&p.mNoteSamples, sizeof(p.mNoteSamples));
    add(p.mHarmonicFade, sizeof(p.mHarmonicFade));
    add(&p.mWasPositive, sizeof(p.mWasPositive));
    add(&p.mPrevSample, sizeof(p.mPrevSample));
    add(&p.mPeriod, sizeof(p.mPeriod));
    add(&p.mOutPeriod, sizeof(p.mOutPeriod));
    add(&p.mPhase, 10); // the 80 bits of the x87 value, not its padding
    add(&p.mCycleEnergy, sizeof(p.mCycleEnergy));
    add(&p.mSmoothedLevel, sizeof(p.mSmoothedLevel));
    add(&p.mLevel, sizeof(p.mLevel));
    add(&p.mEnvDirection, sizeof(p.mEnvDirection));
    add(&p.mAmplitude, sizeof(p.mAmplitude));
    return s;
  }
};

inline std::unique_ptr<Sonderlow> NewPlug()
{
  return std::unique_ptr<Sonderlow>(new Sonderlow(InstanceInfo()));
}

// Runs the processor on a whole buffer in blocks of blockSize; returns the output.
inline std::vector<double> Render(Sonderlow& plug, const std::vector<double>& in, int blockSize = 512)
{
  std::vector<double> out(in.size());
  // blockSize must be at least 1, as 0 would never advance pos. With 1000 samples and 512, the
  // blocks are 512 and 488.
  for (size_t pos = 0; pos < in.size(); pos += static_cast<size_t>(blockSize))
  {
    const int n = static_cast<int>(std::min(in.size() - pos, static_cast<size_t>(blockSize)));
    double* i = const_cast<double*>(in.data() + pos);
    double* o = out.data() + pos;
    plug.ProcessBlock(&i, &o, n);
  }
  return out;
}

// Processes one sample and returns its output.
inline double Step(Sonderlow& plug, double x)
{
  double out = 0.0;
  double* i = &x;
  double* o = &out;
  plug.ProcessBlock(&i, &o, 1);
  return out;
}
