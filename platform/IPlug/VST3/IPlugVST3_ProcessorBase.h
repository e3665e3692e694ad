#pragma once
// The audio-processor side of the VST 3 base: the road of one block from
// the host's ProcessData to the plug-in's ProcessBlock.
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include "../IPlugProcessor.h"

namespace iplug
{
class IPlugAPIBase;

class IPlugVST3ProcessorBase : public IPlugProcessor
{
public:
  // The plug-in object: its parameters and hooks. Only referenced here.
  IPlugVST3ProcessorBase(const Config& c, IPlugAPIBase& plug);

  // Stores a 32- or 64-bit setup: sample rate, maximum block size, and the
  // scratch buffers sized to it. Host user-interface thread, never while
  // processing. Throws std::bad_alloc, with nothing changed, when the buffers
  // cannot be had.
  void SetupProcessing(const Steinberg::Vst::ProcessSetup& setup);

  // The three steps of process, in this order. Audio thread; they allocate
  // nothing, take no lock and make no system call.
  void ProcessTransport(const Steinberg::Vst::ProcessData& data);
  void ProcessParameterChanges(const Steinberg::Vst::ProcessData& data);
  void ProcessAudio(Steinberg::Vst::ProcessData& data);

  // Frames per channel of the scratch buffers that carry 32-bit and missing
  // channels. Blocks longer than this (more than the host announced, or any
  // block before the first setup) are handed to ProcessBlock in pieces of
  // this size; 64-bit blocks with every channel present go whole.
  int GetScratchFrames() const { return mScratchFrames; }

  // The scratch buffers exist from construction, at least this long, so that
  // a process call before any setupProcessing still runs the processor.
  static constexpr int kMinScratchFrames = 512;
  // A host that announces more gets pieces of this size.
  static constexpr int kMaxScratchFrames = 65536;

private:
  // Keeps the old buffers when the new ones cannot be had (and throws).
  void SizeScratch(int frames);
  void PassThrough(Steinberg::Vst::ProcessData& data, bool is64, int nFrames);

  IPlugAPIBase& mPlug;
  // Input channels, then output channels, mScratchFrames samples each.
  std::vector<sample> mScratch;
  int mScratchFrames = 0;
  std::vector<sample*> mInputPtrs;
  std::vector<sample*> mOutputPtrs;
};
} // namespace iplug
