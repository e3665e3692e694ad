/*
 * Turns the host's process data into what the plug-in works with: transport into mTimeInfo,
 * parameter queues into IParam values, and audio buffers into the 64-bit channel pointers that
 * ProcessBlock takes. SetupProcessing sizes the scratch memory and resets the plug-in; it must not
 * overlap ProcessAudio, which holds pointers into that memory. ProcessAudio takes one of three
 * main routes: a bit copy when bypassed, the host's own buffers when all are present and 64-bit,
 * or scratch buffers in pieces. The bypass flag it reads is set in ProcessParameterChanges.
 */
#include "IPlugVST3_ProcessorBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include "../IPlugAPIBase.h"
#include "IPlugVST3_ControllerBase.h"

using namespace Steinberg;

namespace iplug
{
namespace
{
// The host's buffer for channel c of bus 0 (the only bus of each direction),
// or null when the host gave none.
void* HostChannel(const Vst::AudioBusBuffers* buses, int32 numBuses, bool is64, int c)
{
  if (!buses || numBuses <= 0 || c >= buses[0].numChannels)
    return nullptr;
  // The two pointer tables share one union in the SDK struct, so is64 must match the sample size
  // of the process data; a null test alone cannot tell them apart.
  if (is64)
    return buses[0].channelBuffers64 ? buses[0].channelBuffers64[c] : nullptr;
  return buses[0].channelBuffers32 ? buses[0].channelBuffers32[c] : nullptr;
}
} // namespace

IPlugVST3ProcessorBase::IPlugVST3ProcessorBase(const Config& c, IPlugAPIBase& plug) : IPlugProcessor(c), mPlug(plug)
{
  // The tables get their full size here and are merely overwritten later, so ProcessAudio need not
  // allocate.
  mInputPtrs.assign(static_cast<size_t>(mNInChannels), nullptr);
  mOutputPtrs.assign(static_cast<size_t>(mNOutChannels), nullptr);
  SizeScratch(kMinScratchFrames);
}

void IPlugVST3ProcessorBase::SizeScratch(int frames)
{
  if (frames == mScratchFrames)
    return;
  // The new buffer is complete before the swap: if the allocation throws, the old buffer and
  // mScratchFrames still belong together.
  std::vector<sample> scratch(static_cast<size_t>(mNInChannels + mNOutChannels) * static_cast<size_t>(frames), 0.0);
  mScratch.swap(scratch);
  mScratchFrames = frames;
}

void IPlugVST3ProcessorBase::SetupProcessing(const Vst::ProcessSetup& setup)
{
  const int32 maxBlock = setup.maxSamplesPerBlock;
  // The scratch may be shorter than the host's largest block, because ProcessAudio splits what
  // does not fit. SetBlockSize below still gets the unclamped size.
  SizeScratch(std::clamp<int32>(maxBlock, kMinScratchFrames, kMaxScratchFrames));
  SetSampleRate(setup.sampleRate);
  SetBlockSize(maxBlock > 0 ? maxBlock : 0);
  // Comes last, so that the plug-in resets with the new sample rate and block size already in
  // place.
  mPlug.OnReset();
}

void IPlugVST3ProcessorBase::ProcessTransport(const Vst::ProcessData& data)
{
  mRenderingOffline = data.processMode == Vst::kOffline;
  const Vst::ProcessContext* ctx = data.processContext;
  if (!ctx)
    return;
  ITimeInfo& t = mTimeInfo;
  t.mSamplePos = static_cast<double>(ctx->projectTimeSamples);
  // Fields whose valid flag is missing keep their value from an earlier block. The sample position
  // and the two transport flags are taken from each context without such a test.
  if (ctx->state & Vst::ProcessContext::kTempoValid)
    t.mTempo = ctx->tempo;
  if (ctx->state & Vst::ProcessContext::kProjectTimeMusicValid)
    t.mPPQPos = ctx->projectTimeMusic;
  if (ctx->state & Vst::ProcessContext::kBarPositionValid)
    t.mLastBar = ctx->barPositionMusic;
  if (ctx->state & Vst::ProcessContext::kCycleValid)
  {
    t.mCycleStart = ctx->cycleStartMusic;
    t.mCycleEnd = ctx->cycleEndMusic;
  }
  if (ctx->state & Vst::ProcessContext::kTimeSigValid)
  {
    t.mNumerator = ctx->timeSigNumerator;
    t.mDenominator = ctx->timeSigDenominator;
  }
  t.mTransportIsRunning = (ctx->state & Vst::ProcessContext::kPlaying) != 0;
  t.mTransportLoopEnabled = (ctx->state & Vst::ProcessContext::kCycleActive) != 0;
}

void IPlugVST3ProcessorBase::ProcessParameterChanges(const Vst::ProcessData& data)
{
  Vst::IParameterChanges* changes = data.inputParameterChanges;
  if (!changes)
    return;
  const int32 nQueues = changes->getParameterCount();
  for (int32 q = 0; q < nQueues; ++q)
  {
    Vst::IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue)
      continue;
    const int32 nPoints = queue->getPointCount();
    if (nPoints <= 0)
      continue;
    int32 offset = 0;
    Vst::ParamValue value = 0.0;
    // Only the last point of a queue counts: from 0.2 at offset 0 and 0.8 at offset 64, the
    // parameter takes 0.8 and OnParamChange is told offset 64. The points before it are not
    // applied.
    if (queue->getPoint(nPoints - 1, offset, value) != kResultOk)
      continue;
    // Not a value: neither a parameter nor the bypass flag may take it.
    if (std::isnan(value))
      continue;

    const Vst::ParamID id = queue->getParameterId();
    if (id == kBypassParam)
    {
      // 0.5 itself keeps the processor running.
      SetBypassed(value > 0.5);
      continue;
    }
    const int idx = static_cast<int32>(id);
    if (IParam* param = mPlug.GetParam(idx))
    {
      // The value is stored before the callback, which receives the index, source and offset but
      // not the value.
      param->SetNormalized(value);
      mPlug.OnParamChange(idx, kHost, offset);
    }
  }
}

void IPlugVST3ProcessorBase::PassThrough(Vst::ProcessData& data, bool is64, int nFrames)
{
  const size_t bytes = static_cast<size_t>(nFrames) * (is64 ? sizeof(Vst::Sample64) : sizeof(Vst::Sample32));
  for (int c = 0; c < mNOutChannels; ++c)
  {
    void* out = HostChannel(data.outputs, data.numOutputs, is64, c);
    if (!out)
      continue;
    // An output without a matching input is silenced: with one input and two outputs, channel 1 is
    // filled with zeros. If the host uses one buffer for both directions, the samples are already
    // in place and nothing is copied.
    const void* in = c < mNInChannels ? HostChannel(data.inputs, data.numInputs, is64, c) : nullptr;
    // A copy of the bits: every sample arrives unchanged, whatever it holds.
    if (!in)
      std::memset(out, 0, bytes);
    else if (in != out)
      std::memmove(out, in, bytes);
  }
}

void IPlugVST3ProcessorBase::ProcessAudio(Vst::ProcessData& data)
{
  const bool is64 = data.symbolicSampleSize == Vst::kSample64;
  // Buffers of an unknown sample type cannot be read or written.
  if (!is64 && data.symbolicSampleSize != Vst::kSample32)
    return;
  const int nFrames = data.numSamples > 0 ? data.numSamples : 0;

  // Stays true only if the host uses 64-bit samples and gave a buffer for every channel. The loops
  // also refresh the connection flags, and do so before the bypass test, so these are current in a
  // bypassed block as well.
  bool allHost64 = is64;
  for (int c = 0; c < mNInChannels; ++c)
  {
    const bool connected = HostChannel(data.inputs, data.numInputs, is64, c) != nullptr;
    SetChannelConnected(ERoute::kInput, c, connected);
    allHost64 = allHost64 && connected;
  }
  for (int c = 0; c < mNOutChannels; ++c)
  {
    const bool connected = HostChannel(data.outputs, data.numOutputs, is64, c) != nullptr;
    SetChannelConnected(ERoute::kOutput, c, connected);
    allHost64 = allHost64 && connected;
  }
  // Cleared for both the bypassed and the processed route, so that the host does not take an
  // output for silent on the strength of old flags.
  if (data.outputs && data.numOutputs > 0)
    data.outputs[0].silenceFlags = 0;

  if (GetBypassed())
  {
    PassThrough(data, is64, nFrames);
    return;
  }

  if (allHost64)
  {
    for (int c = 0; c < mNInChannels; ++c)
      mInputPtrs[c] = static_cast<sample*>(HostChannel(data.inputs, data.numInputs, true, c));
    for (int c = 0; c < mNOutChannels; ++c)
      mOutputPtrs[c] = static_cast<sample*>(HostChannel(data.outputs, data.numOutputs, true, c));
    // The host's buffers are used directly, so the block goes through in one call, whatever the
    // scratch size.
    ProcessBlock(mInputPtrs.data(), mOutputPtrs.data(), nFrames);
    return;
  }

  // 32-bit samples and missing channels go through the scratch buffers, in
  // pieces no longer than they are. A missing input reads as silence; what
  // is written to a missing output is dropped.
  const int frames = mScratchFrames;
  if (frames <= 0)
  {
    // Only when the buffers could not be made at all: silence, not garbage.
    for (int c = 0; c < mNOutChannels; ++c)
      if (void* host = HostChannel(data.outputs, data.numOutputs, is64, c))
        std::memset(host, 0, static_cast<size_t>(nFrames) * (is64 ? sizeof(Vst::Sample64) : sizeof(Vst::Sample32)));
    return;
  }
  // All inputs lie first, then all outputs, each channel mScratchFrames long. With 2 inputs, 2
  // outputs and 512 frames, scratchOut starts at sample 1024 and output channel 1 at 1536.
  sample* const scratchIn = mScratch.data();
  sample* const scratchOut = scratchIn + static_cast<size_t>(mNInChannels) * frames;
  int done = 0;
  // With 512 scratch frames, a block of 1000 runs as 512 and then 488. The test at the end lets an
  // empty block still make one ProcessBlock call with 0 frames, as the direct route does.
  do
  {
    const int n = std::min(nFrames - done, frames);
    for (int c = 0; c < mNInChannels; ++c)
    {
      void* host = HostChannel(data.inputs, data.numInputs, is64, c);
      sample* s = scratchIn + static_cast<size_t>(c) * frames;
      if (host && is64)
      {
        // A 64-bit channel that is present is used in place, moved on by the frames already done;
        // the scratch then stands in just for the missing ones.
        s = static_cast<sample*>(host) + done;
      }
      else if (host)
      {
        const Vst::Sample32* f = static_cast<const Vst::Sample32*>(host) + done;
        for (int i = 0; i < n; ++i)
          s[i] = f[i];
      }
      else
      {
        std::fill(s, s + n, 0.0);
      }
      mInputPtrs[c] = s;
    }
    for (int c = 0; c < mNOutChannels; ++c)
    {
      void* host = HostChannel(data.outputs, data.numOutputs, is64, c);
      // For 32-bit hosts, and for a missing channel, the plug-in writes to scratch. Without a host
      // buffer that piece is not copied anywhere and the next one overwrites it.
      mOutputPtrs[c] = host && is64 ? static_cast<sample*>(host) + done : scratchOut + static_cast<size_t>(c) * frames;
    }

    ProcessBlock(mInputPtrs.data(), mOutputPtrs.data(), n);

    // 64-bit outputs were written in place and need no copy. The 32-bit ones are converted after
    // ProcessBlock, when this piece's inputs have all been read, so a host buffer serving as both
    // input and output loses nothing still needed.
    if (!is64)
    {
      for (int c = 0; c < mNOutChannels; ++c)
      {
        if (void* host = HostChannel(data.outputs, data.numOutputs, false, c))
        {
          Vst::Sample32* f = static_cast<Vst::Sample32*>(host) + done;
          const sample* s = mOutputPtrs[c];
          for (int i = 0; i < n; ++i)
            f[i] = static_cast<Vst::Sample32>(s[i]);
        }
      }
    }
    done += n;
  } while (done < nFrames);
}
} // namespace iplug
