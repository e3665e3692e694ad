#pragma once
// The audio side of the platform: the block callback a plug-in overrides,
// the sample rate and block size, and the bypass flag.
#include <atomic>

#include "IPlugConfig.h"
#include "IPlugConstants.h"

namespace iplug
{
class IPlugProcessor
{
public:
  explicit IPlugProcessor(const Config& c);
  virtual ~IPlugProcessor();

  // Called once per block on the audio thread unless bypassed. Only channel 0
  // of each direction exists for this plug-in; the default passes input through.
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);

  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  int GetPluginType() const { return mPlugType; }
  bool GetBypassed() const { return mBypassed.load(); }
  void SetBypassed(bool bypassed) { mBypassed.store(bypassed); }

protected:
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  void SetBlockSize(int blockSize) { mBlockSize = blockSize; }

  double mSampleRate = 44100.0;
  int mBlockSize = 0;
  int mLatency;
  int mPlugType;
  bool mDoesMidiIn;
  bool mDoesMidiOut;
  bool mDoesMPE;
  std::atomic<bool> mBypassed{false};
};
} // namespace iplug
