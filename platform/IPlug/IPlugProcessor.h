#pragma once
// The audio side of the platform: the block callback a plug-in overrides,
// the channel configuration, sample rate, block size, transport and the
// bypass flag.
#include <atomic>
#include <vector>

#include "IPlugConfig.h"
#include "IPlugConstants.h"

namespace iplug
{
// Transport information of the block being processed, as the host gave it.
struct ITimeInfo
{
  double mTempo = 120.0;
  double mSamplePos = -1.0;
  double mPPQPos = -1.0;
  double mLastBar = -1.0;
  double mCycleStart = -1.0;
  double mCycleEnd = -1.0;
  int mNumerator = 4;
  int mDenominator = 4;
  bool mTransportIsRunning = false;
  bool mTransportLoopEnabled = false;
};

// Scoped, so that it does not clash with the VST 3 bus directions.
enum class ERoute
{
  kInput = 0,
  kOutput = 1
};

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
  bool IsInstrument() const { return mPlugType == kInstrument; }
  bool DoesMIDIIn() const { return mDoesMidiIn; }
  bool DoesMIDIOut() const { return mDoesMidiOut; }
  bool DoesMPE() const { return mDoesMPE; }
  bool GetBypassed() const { return mBypassed.load(); }
  void SetBypassed(bool bypassed) { mBypassed.store(bypassed); }

  // Channels of the (only) I/O configuration, parsed from the text "in-out".
  int MaxNChannels(ERoute direction) const { return direction == ERoute::kInput ? mNInChannels : mNOutChannels; }
  // Whether the host gave a buffer for the channel in the last block; all
  // channels count as connected until the first block.
  bool IsChannelConnected(ERoute direction, int chIdx) const;

  // Valid on the audio thread, for the block being processed.
  const ITimeInfo& GetTimeInfo() const { return mTimeInfo; }
  bool GetRenderingOffline() const { return mRenderingOffline; }

protected:
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  void SetBlockSize(int blockSize) { mBlockSize = blockSize; }
  void SetChannelConnected(ERoute direction, int chIdx, bool connected);

  double mSampleRate = 44100.0;
  int mBlockSize = 0;
  int mLatency;
  int mPlugType;
  bool mDoesMidiIn;
  bool mDoesMidiOut;
  bool mDoesMPE;
  int mNInChannels = 0;
  int mNOutChannels = 0;
  std::vector<char> mInConnected;
  std::vector<char> mOutConnected;
  ITimeInfo mTimeInfo;
  bool mRenderingOffline = false;
  std::atomic<bool> mBypassed{false};
};
} // namespace iplug
