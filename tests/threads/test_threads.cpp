// The audio thread and the user-interface thread working on one instance at
// once: values set from both sides, blocks processed, host changes queued for
// the editor and drained by the timer, states saved and loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "HostDoubles.h"
#include "IPlug/IPlugQueue.h"
#include "IPlug/VST3/IPlugVST3_State.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Holds for a finite value within the parameter's own limits, both ends included. NaN and infinity
// fail at the first test.
bool InRange(const IParam& p)
{
  // One read serves all three tests: another thread may store a new value between two calls of
  // Value().
  const double v = p.Value();
  return std::isfinite(v) && v >= p.GetMin() && v <= p.GetMax();
}

// OnTimer() wants a timer to refer to. The tests call it by hand, so this one never fires and has
// nothing to stop.
struct NoTimer : iplug::Timer
{
  void Stop() override {}
};
} // namespace

TEST(Threads, QueueCarriesEveryElementInOrderBetweenTwoThreads)
{
  // Far more elements than the 512 the queue is made with, so its storage is reused many times
  // over.
  constexpr int kCount = 100000;
  IPlugQueue<ParamTuple> q(512);
  std::thread producer([&q] {
    for (int i = 0; i < kCount; ++i)
    {
      // A refused element is offered again until it is taken. Dropping it would leave a gap that
      // the consumer waits on for ever.
      while (!q.Push(ParamTuple{i, i * 0.25}))
        std::this_thread::yield();
    }
  });

  int expected = 0;
  bool inOrder = true;
  while (expected < kCount)
  {
    ParamTuple t;
    if (!q.Pop(t))
    {
      std::this_thread::yield();
      continue;
    }
    // The value follows from the index, so a pair mixed from two elements shows: index 3 must come
    // with 0.75. Quarters are exact in a double, which makes == right here. A mismatch is only
    // noted, so that the loop still empties the queue and the producer can finish.
    inOrder = inOrder && t.idx == expected && t.value == expected * 0.25;
    ++expected;
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(q.ElementsAvailable(), 0u);
}

TEST(Threads, ValueIsAlwaysOneThatAWriterStored)
{
  auto plug = NewPlug();
  IParam& p = *plug->GetParam(kRangeLow);
  std::atomic<bool> stop{false};
  std::thread a([&] {
    for (int i = 0; !stop; ++i)
      p.Set(i % 2 ? 20.0 : 200.0);
  });
  std::thread b([&] {
    // On a linear range from 20 to 200, 0.35 gives 20 + 0.35 * 180 = 83 and 1.0 gives 200. These
    // and the two values of the other writer are all that a reader may see.
    for (int i = 0; !stop; ++i)
      p.SetNormalized(i % 2 ? 0.35 : 1.0);
  });
  bool whole = true;
  for (int i = 0; i < 200000; ++i)
  {
    const double v = p.Value();
    // Exact comparison on purpose: a value put together from halves of two writes would match none
    // of the three. The first reads may come before either writer runs, so the default has to be
    // one of them too.
    whole = whole && (v == 20.0 || v == 200.0 || v == 83.0);
  }
  // Both writers loop until this is set, so it has to come before the joins.
  stop = true;
  a.join();
  b.join();
  EXPECT_TRUE(whole);
}

// Blocks with host automation on the audio thread while the user-interface
// thread sets values, selects the preset, ticks the timer and saves and loads.
TEST(Threads, HostChangesFromBothThreadsDuringProcessing)
{
  auto plug = NewPlug();
  IPtr<TestController> controller = owned(new TestController);
  plug->Initialize(plug.get(), controller->Parameters(), *controller);

  constexpr int kBlocks = 400;
  constexpr int kFrames = 32;
  std::atomic<bool> audioDone{false};
  std::atomic<int> badOutput{0};
  std::atomic<int> badValue{0};

  std::thread audio([&] {
    // Each thread has its own generator, as a shared one would itself be a data race. The fixed
    // seeds repeat the values drawn, not the way the threads interleave.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> in(kFrames), out(kFrames);
    double phase = 0.0;
    for (int block = 0; block < kBlocks; ++block)
    {
      // The process road: one value for a few parameters, then the audio.
      for (int k = 0; k < 4; ++k)
        plug->GetParam(static_cast<int>(rng() % kNumParams))->SetNormalized(unit(rng));
      for (double& x : in)
      {
        // A sine of 40 samples a period. The phase runs on from block to block, so the 32-sample
        // blocks join without a jump.
        x = 0.5 * std::sin(phase);
        phase += 2.0 * 3.141592653589793 / 40.0;
      }
      double* i = in.data();
      double* o = out.data();
      plug->ProcessBlock(&i, &o, kFrames);
      for (double y : out)
      {
        // Subnormal numbers count as finite, so they need a test of their own. They can slow audio
        // arithmetic badly.
        if (!std::isfinite(y) || std::fpclassify(y) == FP_SUBNORMAL)
          ++badOutput;
      }
      for (int p = 0; p < kNumParams; ++p)
      {
        if (!InRange(*plug->GetParam(p)))
          ++badValue;
      }
    }
    audioDone = true;
  });

  std::mt19937 rng(2);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  NoTimer timer;
  int loads = 0;
  // Runs as long as the audio thread does, but at least 200 rounds. Even if the audio finishes
  // first, there are ten saves and loads, at k = 0, 20, ... 180.
  for (int k = 0; !audioDone || k < 200; ++k)
  {
    // The preset goes first: k = 350 is a multiple of both 50 and 7 and selects the preset. Other
    // rounds draw any parameter, these two included.
    const ParamID id = k % 50 == 0 ? kPresetParam : k % 7 == 0 ? kBypassParam : static_cast<ParamID>(rng() % kNumParams);
    plug->SetParamNormalized(plug.get(), controller->Parameters(), id, unit(rng));
    // The result is not used: the read is here to run against the writes of the audio thread.
    plug->GetParamNormalized(plug.get(), controller->Parameters(), id);
    if (k % 5 == 0)
      plug->OnTimer(timer);
    if (k % 20 == 0)
    {
      TestStream s;
      ASSERT_TRUE(IPlugVST3State::GetState(plug.get(), plug->GetBypassed(), &s));
      ASSERT_EQ(s.data.size(), 156u);
      // Saving leaves the position at the end, and the load has to read from the start.
      s.pos = 0;
      ASSERT_TRUE(IPlugVST3State::SetState(plug.get(), plug->mBypassParameter, &s));
      ++loads;
    }
  }
  audio.join();
  // A last tick with the audio thread gone, for changes queued after the last tick in the loop.
  plug->OnTimer(timer);

  EXPECT_EQ(badOutput, 0);
  EXPECT_EQ(badValue, 0);
  EXPECT_GT(loads, 0);
  for (int p = 0; p < kNumParams; ++p)
    EXPECT_TRUE(InRange(*plug->GetParam(p))) << p;
  controller->terminate();
  plug->Terminate();
}

namespace
{
// One parameter's points of a block.
class PointQueue : public OnStack<IParamValueQueue>
{
public:
  ParamID id = 0;
  // How many entries of the two arrays are valid, so at most 2.
  int32 count = 0;
  int32 offsets[2] = {};
  ParamValue values[2] = {};

  ParamID PLUGIN_API getParameterId() override { return id; }
  int32 PLUGIN_API getPointCount() override { return count; }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override
  {
    if (index < 0 || index >= count)
      return kResultFalse;
    sampleOffset = offsets[index];
    value = values[index];
    return kResultOk;
  }
  // The list is input to the plug-in, so adding a point is refused and the index is set to one
  // that getPoint() rejects.
  tresult PLUGIN_API addPoint(int32, ParamValue, int32& index) override
  {
    index = -1;
    return kResultFalse;
  }
};

// The queues are members, so the pointers handed out stay valid as long as this object does. At
// most four can be in use.
class BlockChanges : public OnStack<IParameterChanges>
{
public:
  PointQueue queues[4];
  int32 count = 0;

  int32 PLUGIN_API getParameterCount() override { return count; }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
  {
    return index >= 0 && index < count ? &queues[index] : nullptr;
  }
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32& index) override
  {
    index = -1;
    return nullptr;
  }
};
} // namespace

// As the standard validators do it: automation every 32 samples in process
// calls on one thread, controller calls, preset selection, timer ticks and
// state saves and loads on the other, through the VST 3 interfaces.
TEST(Threads, ProcessAndControllerCallsAtOnce)
{
  auto plug = NewPlug();
  TestHostContext context("Validator");
  IComponent* component = plug.get();
  IAudioProcessor* processor = plug.get();
  IEditController* controller = plug.get();
  ASSERT_EQ(component->initialize(&context), kResultOk);

  constexpr int kBlocks = 400;
  constexpr int kFrames = 32;
  // The setup comes before setActive(true), as VST 3 has it: the block size and sample rate are
  // fixed while the component is inactive.
  ProcessSetup setup{kRealtime, kSample64, kFrames, 44100.0};
  ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(component->setActive(true), kResultOk);

  std::atomic<bool> audioDone{false};
  std::atomic<int> badOutput{0};

  std::thread audio([&] {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> in(kFrames), out(kFrames);
    // The buses hold the addresses of these two pointers, not copies, so both must live through
    // every process() call. The same goes for the buses and the changes that data points at.
    double* inPtr = in.data();
    double* outPtr = out.data();
    AudioBusBuffers inBus{};
    inBus.numChannels = 1;
    inBus.channelBuffers64 = &inPtr;
    AudioBusBuffers outBus{};
    outBus.numChannels = 1;
    outBus.channelBuffers64 = &outPtr;
    BlockChanges changes;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample64;
    data.numSamples = kFrames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &changes;

    double phase = 0.0;
    for (int block = 0; block < kBlocks; ++block)
    {
      changes.count = 3;
      for (int q = 0; q < 3; ++q)
      {
        PointQueue& queue = changes.queues[q];
        // Every 40th block the third queue automates the bypass, ten times in 400 blocks. Nothing
        // keeps two queues of one block from naming the same parameter.
        queue.id = q == 2 && block % 40 == 0 ? kBypassParam : static_cast<ParamID>(rng() % kNumParams);
        queue.count = 2;
        queue.offsets[0] = 0;
        // The points sit on the first and the last sample, 0 and 31, the two ends of the valid
        // offsets.
        queue.offsets[1] = kFrames - 1;
        queue.values[0] = unit(rng);
        // In blocks 0, 80, 160, 240 and 320 the bypass queue ends on 0.0, so bypass is switched
        // off there. In blocks 40, 120 and so on its last value is random.
        queue.values[1] = block % 80 == 0 && q == 2 ? 0.0 : unit(rng);
      }
      for (double& x : in)
      {
        x = 0.5 * std::sin(phase);
        phase += 2.0 * 3.141592653589793 / 40.0;
      }
      processor->process(data);
      for (double y : out)
      {
        if (!std::isfinite(y) || std::fpclassify(y) == FP_SUBNORMAL)
          ++badOutput;
      }
    }
    audioDone = true;
  });

  std::mt19937 rng(4);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  NoTimer timer;
  for (int k = 0; !audioDone || k < 200; ++k)
  {
    const ParamID id = k % 50 == 0 ? kPresetParam : k % 7 == 0 ? kBypassParam : static_cast<ParamID>(rng() % kNumParams);
    controller->setParamNormalized(id, unit(rng));
    controller->getParamNormalized(id);
    if (k % 5 == 0)
      plug->OnTimer(timer);
    if (k % 20 == 0)
    {
      TestStream s;
      // Taken through the component interface while process() may be running. The size must stay
      // at 156 bytes whatever the values are.
      ASSERT_EQ(component->getState(&s), kResultOk);
      ASSERT_EQ(s.data.size(), 156u);
      s.pos = 0;
      ASSERT_EQ(component->setState(&s), kResultOk);
    }
  }
  audio.join();

  EXPECT_EQ(badOutput, 0);
  for (int p = 0; p < kNumParams; ++p)
    EXPECT_TRUE(InRange(*plug->GetParam(p))) << p;
  // The reverse of the start: inactive first, then terminated. The audio thread has been joined,
  // so no process() call can overlap.
  component->setActive(false);
  component->terminate();
}
