// One instance of the built bundle through its VST 3 interfaces: the call
// table, blocks of audio with odd buffers, and the editor view with the
// host's run loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../test_vst3_doubles.h"
#include "BundleFixture.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg;
using namespace sonderlow_abi;

// The system's font lookup, which the editor's drawing reaches, keeps a few
// bytes of its configuration for the whole process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
  return "leak:libfontconfig.so\n";
}

namespace
{

std::string Narrow(const Vst::TChar* s)
{
  std::string r;
  for (; *s; ++s)
    r.push_back(static_cast<char>(*s));
  return r;
}

// A memory stream that counts the calls it gets and may refuse every read.
class CountingStream : public MemoryStream
{
public:
  explicit CountingStream(std::vector<char> bytes = {}, bool refuseReads = false)
    : MemoryStream(std::move(bytes)), mRefuseReads(refuseReads)
  {
  }
  int reads = 0;
  int writes = 0;

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    ++reads;
    if (!mRefuseReads)
      return MemoryStream::read(buffer, numBytes, numBytesRead);
    if (numBytesRead)
      *numBytesRead = 0;
    return kResultFalse;
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
  {
    ++writes;
    return MemoryStream::write(buffer, numBytes, numBytesWritten);
  }

private:
  bool mRefuseReads;
};

} // namespace

// The component's state calls save and load the settings; the controller's,
// reached through the interface a host asks for, are the editor state, which
// is empty: they write nothing, read nothing and answer success.
TEST_F(BundleTest, Vst3ComponentAndControllerStates)
{
  auto source = CreateInstance();
  auto inst = CreateInstance();
  ASSERT_TRUE(source && inst) << error;

  // Another instance's 156 bytes, with moved values and bypass on.
  for (Vst::ParamID id = 0; id < 19; ++id)
    source->controller()->setParamNormalized(id, 0.75);
  const std::vector<char> theirs = StateSavedWhileBypassed(*source);
  ASSERT_EQ(theirs.size(), 156u);

  auto controller = Query<Vst::IEditController>(inst->component());
  ASSERT_TRUE(controller);
  const std::vector<double> before = HostValues(controller.get());

  CountingStream out;
  EXPECT_EQ(controller->getState(&out), kResultOk);
  EXPECT_EQ(out.writes, 0);
  EXPECT_TRUE(out.bytes().empty());

  const struct
  {
    const char* what;
    std::vector<char> bytes;
    bool refuseReads;
  } loads[] = {
    {"another instance's state", theirs, false},
    {"an empty stream", {}, false},
    {"a stream that fails every read", theirs, true},
  };
  for (const auto& load : loads)
  {
    CountingStream stream(load.bytes, load.refuseReads);
    EXPECT_EQ(controller->setState(&stream), kResultOk) << load.what;
    EXPECT_EQ(stream.reads, 0) << load.what;
    EXPECT_EQ(HostValues(controller.get()), before) << load.what;
  }

  // The component's own calls: the same bytes move every value and "Bypass".
  CountingStream again(theirs);
  EXPECT_EQ(inst->component()->setState(&again), kResultOk);
  std::vector<double> loaded = HostValues(source->controller());
  loaded.back() = 1.0; // the processor's flag that the source saved
  EXPECT_EQ(HostValues(controller.get()), loaded);
  MemoryStream saved;
  EXPECT_EQ(inst->component()->getState(&saved), kResultOk);
  EXPECT_EQ(saved.bytes().size(), 156u);
}

TEST_F(BundleTest, Vst3CallTable)
{
  auto inst = CreateInstance();
  ASSERT_TRUE(inst) << error;
  Vst::IComponent* component = inst->component();
  Vst::IAudioProcessor* processor = inst->processor();

  EXPECT_EQ(component->initialize(&hostApp), kResultFalse);
  for (Vst::BusDirection dir : {Vst::kInput, Vst::kOutput})
  {
    ASSERT_EQ(component->getBusCount(Vst::kAudio, dir), 1);
    EXPECT_EQ(component->getBusCount(Vst::kEvent, dir), 0);
    Vst::BusInfo info{};
    ASSERT_EQ(component->getBusInfo(Vst::kAudio, dir, 0, info), kResultOk);
    EXPECT_EQ(Narrow(info.name), dir == Vst::kInput ? "Input" : "Output");
    EXPECT_EQ(info.channelCount, 1);
    EXPECT_EQ(info.flags, 0u);
  }
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(component->queryInterface(Vst::IConnectionPoint::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);

  EXPECT_EQ(processor->canProcessSampleSize(Vst::kSample32), kResultTrue);
  EXPECT_EQ(processor->canProcessSampleSize(Vst::kSample64), kResultTrue);
  EXPECT_EQ(processor->canProcessSampleSize(16), kResultFalse);
  EXPECT_EQ(processor->setProcessing(true), kNotImplemented);
  EXPECT_EQ(processor->getLatencySamples(), 0u);
  EXPECT_EQ(processor->getTailSamples(), 0u);
  Vst::ProcessSetup bad = vst3test::Setup(16, 44100.0, 512);
  EXPECT_EQ(processor->setupProcessing(bad), kResultFalse);
  Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono, stereo = Vst::SpeakerArr::kStereo;
  EXPECT_EQ(processor->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
  EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultFalse);
  EXPECT_EQ(inst->controller()->getParameterCount(), 21);

  // A new life after terminate.
  EXPECT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 0);
  EXPECT_EQ(component->initialize(&hostApp), kResultOk);
  EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 1);
  EXPECT_EQ(inst->controller()->getParameterCount(), 21);
}

TEST_F(BundleTest, Vst3BlocksWithOddBuffers)
{
  auto inst = CreateInstance();
  ASSERT_TRUE(inst) << error;
  Vst::IAudioProcessor* processor = inst->processor();

  // Before any setupProcessing, longer than any scratch buffer, 32-bit.
  std::vector<float> in(70000), out(70000, 9.0f);
  for (size_t k = 0; k < in.size(); ++k)
    in[k] = static_cast<float>(0.5 * std::sin(0.25 * static_cast<double>(k)));
  EXPECT_EQ(vst3test::ProcessMono<float>(processor, in.data(), out.data(), 70000), kResultOk);
  size_t sounding = 0;
  for (float v : out)
    sounding += v != 0.0f && v != 9.0f;
  EXPECT_GT(sounding, out.size() / 2);

  Vst::ProcessSetup setup = vst3test::Setup(Vst::kSample64, 1234.5678, 256);
  ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(inst->component()->setActive(true), kResultOk);
  std::vector<double> in64(513, 0.25), out64(513, 9.0);
  EXPECT_EQ(vst3test::ProcessMono<double>(processor, in64.data(), nullptr, 513), kResultOk);
  EXPECT_EQ(vst3test::ProcessMono<double>(processor, nullptr, out64.data(), 513), kResultOk);
  EXPECT_EQ(vst3test::ProcessMono<double>(processor, in64.data(), out64.data(), 0), kResultOk);
  EXPECT_EQ(vst3test::ProcessMono<double>(processor, in64.data(), out64.data(), -3), kResultOk);
  Vst::ProcessData nothing;
  EXPECT_EQ(processor->process(nothing), kResultOk);

  // Bypassed, both sample sizes copy every bit, a NaN's too.
  vst3test::ParamChanges on;
  on.Add(kBypassId, {1.0});
  in64[7] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(vst3test::ProcessMono<double>(processor, in64.data(), out64.data(), 513, &on), kResultOk);
  EXPECT_EQ(std::memcmp(in64.data(), out64.data(), sizeof(double) * 513), 0);
  in[3] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(vst3test::ProcessMono<float>(processor, in.data(), out.data(), 4096), kResultOk);
  EXPECT_EQ(std::memcmp(in.data(), out.data(), sizeof(float) * 4096), 0);
  inst->component()->setActive(false);
}

TEST_F(BundleTest, Vst3EditorViewWithTheHostRunLoop)
{
  vst3test::FakeRunLoop loop;
  vst3test::RecordingFrame frame(&loop);
  {
    auto inst = CreateInstance();
    ASSERT_TRUE(inst) << error;
    EXPECT_EQ(inst->controller()->createView("Editor"), nullptr);
    IPlugView* view = inst->controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
    ViewRect rect;
    ASSERT_EQ(view->getSize(&rect), kResultOk);
    EXPECT_EQ(rect.getWidth(), 600);
    EXPECT_EQ(rect.getHeight(), 600);

    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    // Window id 0: the editor opens off-screen, without an X server.
    ASSERT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_NE(std::find(loop.intervals.begin(), loop.intervals.end(), 20u), loop.intervals.end());
    loop.Tick();
    inst->controller()->setParamNormalized(0, 0.3);
    loop.Tick();
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(loop.timers.empty());

    // The host keeps what it registers now; the instance goes first, then
    // the view, which was never removed.
    loop.keepHandlers = true;
    ASSERT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_FALSE(loop.timers.empty());
    inst.reset();
    view->release();
    EXPECT_TRUE(loop.timers.empty());
  }
  // Ticks that reach the handlers of a destroyed instance do nothing.
  for (Linux::ITimerHandler* h : loop.kept)
    h->onTimer();
  loop.ReleaseKept();
  EXPECT_EQ(loop.refs, 0);
  EXPECT_EQ(frame.refs, 0);
}
