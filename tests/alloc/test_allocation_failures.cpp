// The host's calls into the built bundle while memory runs out: each answers
// its failure code and leaves the instance as it was, and the same call works
// once memory is back. Nothing may reach the host as an exception.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "BundleFixture.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "test_vst3_doubles.h"

using namespace Steinberg;
using namespace sonderlow_abi;

namespace
{
std::atomic<bool> gFailAllocations{false};

void* Allocate(std::size_t size)
{
  if (gFailAllocations.load(std::memory_order_relaxed))
    throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
} // namespace

// This program's allocation functions, which the loaded module binds to (the
// over-aligned forms are left to the library, which pairs them itself).
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  try
  {
    return Allocate(size);
  }
  catch (const std::bad_alloc&)
  {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// The editor's font lookup keeps a few bytes of its configuration for the
// whole process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
  return "leak:libfontconfig.so\n";
}

namespace
{
constexpr Vst::ParamID kPreset = 0x70727374;  // 'prst'

// Runs call with every allocation failing and answers what it answered.
template <class Call>
auto WithoutMemory(Call&& call)
{
  struct Armed
  {
    Armed() { gFailAllocations = true; }
    ~Armed() { gFailAllocations = false; }
  } armed;
  return call();
}

std::string ProgramName(Vst::IEditController* controller)
{
  auto units = Query<Vst::IUnitInfo>(controller);
  Vst::String128 name{};
  if (!units || units->getProgramName(static_cast<Vst::ProgramListID>(kPreset), 0, name) != kResultOk)
    return "?";
  std::string r;
  for (const Vst::TChar* c = name; *c; ++c)
    r.push_back(static_cast<char>(*c));
  return r;
}

class AllocationFailure : public BundleTest
{
};
} // namespace

TEST_F(AllocationFailure, SaveAndLoad)
{
  auto inst = CreateInstance();
  ASSERT_TRUE(inst) << error;
  Vst::IComponent* component = inst->component();
  Vst::IEditController* controller = inst->controller();

  // Another instance's state, saved while bypassed.
  auto other = CreateInstance();
  ASSERT_TRUE(other) << error;
  const std::vector<char> theirs = StateSavedWhileBypassed(*other);
  ASSERT_EQ(theirs.size(), 156u);

  for (Vst::ParamID id = 0; id < 19; ++id)
    controller->setParamNormalized(id, 0.75);
  const std::vector<double> before = HostValues(controller);

  MemoryStream out;
  EXPECT_EQ(WithoutMemory([&] { return component->getState(&out); }), kResultFalse);
  EXPECT_TRUE(out.bytes().empty());

  MemoryStream in(theirs);
  EXPECT_EQ(WithoutMemory([&] { return component->setState(&in); }), kResultFalse);
  EXPECT_EQ(HostValues(controller), before);

  // With memory back, both work.
  in.rewind();
  EXPECT_EQ(component->setState(&in), kResultOk);
  EXPECT_NE(HostValues(controller), before);
  EXPECT_EQ(controller->getParamNormalized(kBypassId), 1.0);
  EXPECT_EQ(component->getState(&out), kResultOk);
  EXPECT_EQ(out.bytes().size(), 156u);
}

// A setup that cannot size its buffers answers kOutOfMemory and leaves the
// previous one: the instance goes on sounding as its twin does.
TEST_F(AllocationFailure, SetupProcessing)
{
  auto a = CreateInstance();
  auto b = CreateInstance();
  ASSERT_TRUE(a && b) << error;
  Vst::ProcessSetup small = vst3test::Setup(Vst::kSample32, 44100.0, 512);
  Vst::ProcessSetup large = vst3test::Setup(Vst::kSample32, 48000.0, 8192);
  for (auto* inst : {a.get(), b.get()})
  {
    ASSERT_EQ(inst->processor()->setupProcessing(small), kResultOk);
    ASSERT_EQ(inst->component()->setActive(true), kResultOk);
  }

  EXPECT_EQ(WithoutMemory([&] { return a->processor()->setupProcessing(large); }), kOutOfMemory);

  std::vector<float> in(2000), outA(2000), outB(2000);
  for (size_t k = 0; k < in.size(); ++k)
    in[k] = static_cast<float>(0.5 * std::sin(0.25 * static_cast<double>(k)));
  for (int offset = 0; offset < 2000; offset += 500)
  {
    ASSERT_EQ(vst3test::ProcessMono<float>(a->processor(), in.data() + offset, outA.data() + offset, 500), kResultOk);
    ASSERT_EQ(vst3test::ProcessMono<float>(b->processor(), in.data() + offset, outB.data() + offset, 500), kResultOk);
  }
  EXPECT_EQ(outA, outB);

  EXPECT_EQ(a->processor()->setupProcessing(large), kResultOk);
  for (auto* inst : {a.get(), b.get()})
    inst->component()->setActive(false);
}

// initialize builds buses and parameters; one that fails builds none.
TEST_F(AllocationFailure, Initialize)
{
  IPtr<Vst::IComponent> component = CreateComponent();
  ASSERT_TRUE(component);
  auto controller = Query<Vst::IEditController>(component);
  ASSERT_TRUE(controller);

  EXPECT_EQ(WithoutMemory([&] { return component->initialize(&hostApp); }), kResultFalse);
  EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 0);
  EXPECT_EQ(controller->getParameterCount(), 0);

  ASSERT_EQ(component->initialize(&hostApp), kResultOk);
  EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 1);
  EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
  EXPECT_EQ(controller->getParameterCount(), 21);
  component->terminate();
}

// The first selection of the preset slot takes its snapshot: without memory
// the slot stays empty, so a later selection cannot restore half a snapshot.
TEST_F(AllocationFailure, PresetSelection)
{
  auto inst = CreateInstance();
  ASSERT_TRUE(inst) << error;
  Vst::IEditController* controller = inst->controller();

  EXPECT_EQ(WithoutMemory([&] { return controller->setParamNormalized(kPreset, 0.0); }), kResultFalse);
  EXPECT_EQ(ProgramName(controller), "empty");

  controller->setParamNormalized(0, 0.5);
  ASSERT_EQ(controller->setParamNormalized(kPreset, 0.0), kResultOk);
  EXPECT_EQ(ProgramName(controller), "user preset 1");
  controller->setParamNormalized(0, 0.9);
  ASSERT_EQ(controller->setParamNormalized(kPreset, 0.0), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(0), 0.5);
}

// Opening the editor without memory: no view, or a view that stays closed,
// and a later opening works.
TEST_F(AllocationFailure, EditorView)
{
  auto inst = CreateInstance();
  ASSERT_TRUE(inst) << error;
  Vst::IEditController* controller = inst->controller();

  EXPECT_EQ(WithoutMemory([&] { return controller->createView("editor"); }), nullptr);

  IPlugView* view = controller->createView("editor");
  ASSERT_NE(view, nullptr);
  // Window id 0: the editor opens off-screen, without an X server.
  EXPECT_EQ(WithoutMemory([&] { return view->attached(nullptr, kPlatformTypeX11EmbedWindowID); }), kResultFalse);
  EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(view->removed(), kResultOk);
  view->release();
}

// The host's run loop ticks the open editor while memory runs out: the ticks
// end quietly, and the editor goes on once memory is back.
TEST_F(AllocationFailure, EditorTicks)
{
  vst3test::FakeRunLoop loop;
  vst3test::RecordingFrame frame(&loop);
  auto inst = CreateInstance();
  ASSERT_TRUE(inst) << error;
  IPlugView* view = inst->controller()->createView("editor");
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  ASSERT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultOk);
  ASSERT_FALSE(loop.timers.empty());

  const std::vector<Linux::ITimerHandler*> timers = loop.timers;
  for (int round = 0; round < 2; ++round)
  {
    for (Vst::ParamID id = 0; id < 19; ++id)
      inst->controller()->setParamNormalized(id, 0.1 * round + 0.3);
    for (Linux::ITimerHandler* h : timers)
      WithoutMemory([&] {
        h->onTimer();
        return 0;
      });
  }
  loop.Tick();
  EXPECT_EQ(view->removed(), kResultOk);
  view->release();
}
