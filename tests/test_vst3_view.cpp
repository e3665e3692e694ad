// The editor view as the host sees it, the user-interface timer on the
// host's run loop, and the editor's roads to the host (edits, resizing,
// context menus).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "IPlug/VST3/IPlugVST3_View.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "test_vst3_instance.h"

using namespace Steinberg;
using vst3test::FakeRunLoop;
using vst3test::RecordingFrame;
using vst3test::RecordingHandler;

namespace
{
// What a plug-in object lets the view see of its editor and timer; outlives
// the object, so that a tick after its end would show.
struct Record
{
  int opens = 0;
  int closes = 0;
  int uiOpens = 0;
  int ticks = 0;
  bool destroyed = false;
  void* parent = nullptr;
  Linux::IRunLoop* runLoopWhileOpening = nullptr;
};

// The platform base with an editor whose window is a token.
class ViewPlug : public iplug::IPlugVST3
{
public:
  ViewPlug(Record& r, bool hasUI = true, bool windowOpens = true)
    : IPlugVST3(InstanceInfo(), Config(kNumParams, 1, "1-1", "ViewPlug", "", "orvane", 0x10000, 1, 2, 0, false,
                                       false, false, false, 0, hasUI, 600, 600, "com.orvane.vst3.ViewPlug")),
      mRecord(r), mWindowOpens(windowOpens)
  {
  }
  ~ViewPlug() override { mRecord.destroyed = true; }

  void* OpenWindow(void* parent) override
  {
    ++mRecord.opens;
    mRecord.parent = parent;
    mRecord.runLoopWhileOpening = GetRunLoop();
    return mWindowOpens ? &mWindow : nullptr;
  }
  void CloseWindow() override { ++mRecord.closes; }
  void OnUIOpen() override
  {
    ++mRecord.uiOpens;
    IPlugVST3::OnUIOpen();
  }
  void OnTimer(iplug::Timer& t) override
  {
    ++mRecord.ticks;
    IPlugVST3::OnTimer(t);
  }

private:
  Record& mRecord;
  bool mWindowOpens;
  int mWindow = 0;
};

// The host's reference on a ViewPlug, given back at the end.
struct Hosted
{
  Record r;
  ViewPlug* plug;
  explicit Hosted(bool hasUI = true, bool windowOpens = true) : plug(new ViewPlug(r, hasUI, windowOpens)) {}
  Hosted(const Hosted&) = delete;
  Hosted& operator=(const Hosted&) = delete;
  ~Hosted() { Release(); }
  void Release()
  {
    if (plug)
      static_cast<Vst::IAudioProcessor*>(plug)->release();
    plug = nullptr;
  }
};

// A view as the host holds it.
struct View
{
  IPlugView* view;
  explicit View(Vst::IEditController* c, const char* name = Vst::ViewType::kEditor) : view(c->createView(name)) {}
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  ~View()
  {
    if (view)
      view->release();
  }
  IPlugView* operator->() const { return view; }
};

// An instance with an editor, held by the test as a host holds it.
class Vst3Editor : public ::testing::Test
{
protected:
  Hosted h;
  Record& r = h.r;
  ViewPlug* plug = h.plug;
};

void* const kParent = reinterpret_cast<void*>(static_cast<uintptr_t>(0x2a00005));
const char* const kX11 = kPlatformTypeX11EmbedWindowID;
} // namespace

TEST(Vst3View, CreateViewOnlyForTheExactName)
{
  vst3test::Instance i;
  for (const char* name : {"Editor", "EDITOR", "", "editor ", "edit"})
    EXPECT_EQ(i.controller->createView(name), nullptr) << name;
  EXPECT_EQ(i.controller->createView(nullptr), nullptr);

  View v(i.controller);
  ASSERT_NE(v.view, nullptr);
  EXPECT_EQ(i.plug->GetView(), static_cast<iplug::IPlugVST3View*>(v.view));
  {
    View w(i.controller);
    EXPECT_EQ(i.plug->GetView(), static_cast<iplug::IPlugVST3View*>(w.view));
  }
  // The view that goes clears the current view only when it is that one.
  EXPECT_EQ(i.plug->GetView(), nullptr);
}

TEST(Vst3View, ViewHoldsTheInstance)
{
  Hosted h;
  IPlugView* view = h.plug->createView("editor");
  ASSERT_NE(view, nullptr);
  h.Release();
  EXPECT_FALSE(h.r.destroyed);
  view->release();
  EXPECT_TRUE(h.r.destroyed);
}

TEST(Vst3View, PlatformTypesAndSizes)
{
  vst3test::Instance i;
  View v(i.controller);
  EXPECT_EQ(v->isPlatformTypeSupported(kX11), kResultTrue);
  for (const char* type : {"NSView", "HWND", "x11embedwindowid", "X11EmbedWindowID ", ""})
  {
    EXPECT_EQ(v->isPlatformTypeSupported(type), kResultFalse) << type;
    EXPECT_EQ(v->attached(kParent, type), kResultFalse) << type;
  }
  EXPECT_EQ(v->isPlatformTypeSupported(nullptr), kResultFalse);
  EXPECT_EQ(v->attached(kParent, nullptr), kResultFalse);

  ViewRect rect;
  ASSERT_EQ(v->getSize(&rect), kResultOk);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 600);
  EXPECT_EQ(rect.bottom, 600);
  EXPECT_EQ(v->getSize(nullptr), kInvalidArgument);

  // The host's own sizes are kept but not followed.
  ViewRect other(0, 0, 123, 45);
  EXPECT_EQ(v->onSize(&other), kResultOk);
  EXPECT_EQ(v->onSize(nullptr), kResultOk);
  ASSERT_EQ(v->getSize(&rect), kResultOk);
  EXPECT_EQ(rect.right, 600);
  EXPECT_EQ(v->canResize(), kResultFalse);
  EXPECT_EQ(v->checkSizeConstraint(&other), kResultFalse);
  EXPECT_EQ(v->removed(), kResultOk);

  IPlugViewContentScaleSupport* scale = nullptr;
  ASSERT_EQ(v->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)), kResultOk);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultOk);
  scale->release();
}

TEST(Vst3View, WithoutAnEditorNothingOpens)
{
  Hosted h(false);
  Record& r = h.r;
  ViewPlug* plug = h.plug;
  {
    View v(plug);
    FakeRunLoop loop;
    RecordingFrame frame(&loop);
    v->setFrame(&frame);
    EXPECT_EQ(v->isPlatformTypeSupported(kX11), kResultFalse);
    EXPECT_EQ(v->attached(kParent, kX11), kResultFalse);
    ViewRect rect;
    EXPECT_EQ(v->getSize(&rect), kResultFalse);
    EXPECT_EQ(v->removed(), kResultOk);
    EXPECT_TRUE(loop.timers.empty());
  }
  EXPECT_EQ(r.opens, 0);
  EXPECT_EQ(r.closes, 0);
}

TEST_F(Vst3Editor, OpenAndCloseLendTheRunLoopToTheTimer)
{
  FakeRunLoop loop;
  RecordingFrame frame(&loop);
  {
    View v(plug);
    v->setFrame(&frame);
    for (int round = 1; round <= 3; ++round)
    {
      ASSERT_EQ(v->attached(kParent, kX11), kResultOk);
      EXPECT_EQ(r.opens, round);
      EXPECT_EQ(r.uiOpens, round);
      EXPECT_EQ(r.parent, kParent);
      EXPECT_EQ(r.runLoopWhileOpening, &loop);
      EXPECT_EQ(plug->GetRunLoop(), &loop);
      ASSERT_EQ(loop.timers.size(), 1u);
      EXPECT_EQ(loop.intervals.back(), 20u);

      const int ticks = r.ticks;
      loop.Tick();
      loop.Tick();
      EXPECT_EQ(r.ticks, ticks + 2);

      ASSERT_EQ(v->removed(), kResultOk);
      EXPECT_EQ(r.closes, round);
      EXPECT_TRUE(loop.timers.empty());
      EXPECT_EQ(plug->GetRunLoop(), nullptr);
    }
    // A second removed closes nothing more.
    EXPECT_EQ(v->removed(), kResultOk);
    EXPECT_EQ(r.closes, 3);
  }
  EXPECT_EQ(loop.refs, 0);
  h.Release();
  EXPECT_TRUE(r.destroyed);
}

TEST(Vst3View, AnEditorThatDoesNotOpenIsReportedAsSuch)
{
  Hosted h(true, false);
  Record& r = h.r;
  ViewPlug* plug = h.plug;
  FakeRunLoop loop;
  RecordingFrame frame(&loop);
  {
    View v(plug);
    v->setFrame(&frame);
    EXPECT_EQ(v->attached(kParent, kX11), kResultFalse);
    EXPECT_EQ(r.opens, 1);
    EXPECT_EQ(r.uiOpens, 0);
    // What was half made is closed again; no timer is left behind.
    EXPECT_EQ(r.closes, 1);
    EXPECT_TRUE(loop.timers.empty());
    EXPECT_EQ(plug->GetRunLoop(), nullptr);
    EXPECT_EQ(v->removed(), kResultOk);
    EXPECT_EQ(r.closes, 1);
  }
}

TEST_F(Vst3Editor, WithoutFrameOrRunLoopTheEditorOpensWithoutTimer)
{
  {
    View v(plug);
    EXPECT_EQ(v->attached(kParent, kX11), kResultOk);
    EXPECT_EQ(r.runLoopWhileOpening, nullptr);
    EXPECT_EQ(v->removed(), kResultOk);

    RecordingFrame frame; // a frame that has no run loop to lend
    v->setFrame(&frame);
    EXPECT_EQ(v->attached(kParent, kX11), kResultOk);
    EXPECT_EQ(plug->GetRunLoop(), nullptr);
    EXPECT_EQ(v->removed(), kResultOk);
    // The parent is the host's window id, which may be anything.
    EXPECT_EQ(v->attached(nullptr, kX11), kResultOk);
    EXPECT_EQ(r.parent, nullptr);
    EXPECT_EQ(v->removed(), kResultOk);
  }
  EXPECT_EQ(r.opens, 3);
  EXPECT_EQ(r.closes, 3);
}

TEST_F(Vst3Editor, SecondAttachFirstClosesTheOpenEditor)
{
  FakeRunLoop loop1, loop2;
  RecordingFrame frame1(&loop1), frame2(&loop2);
  {
    View a(plug);
    a->setFrame(&frame1);
    ASSERT_EQ(a->attached(kParent, kX11), kResultOk);
    ASSERT_EQ(a->attached(kParent, kX11), kResultOk);
    EXPECT_EQ(r.opens, 2);
    EXPECT_EQ(r.closes, 1);
    EXPECT_EQ(loop1.timers.size(), 1u);

    // Another view of the same instance takes the editor over.
    View b(plug);
    b->setFrame(&frame2);
    ASSERT_EQ(b->attached(kParent, kX11), kResultOk);
    EXPECT_EQ(r.closes, 2);
    EXPECT_TRUE(loop1.timers.empty());
    EXPECT_EQ(loop2.timers.size(), 1u);
    EXPECT_EQ(plug->GetRunLoop(), &loop2);
    // The first view's removal leaves the second's editor open.
    EXPECT_EQ(a->removed(), kResultOk);
    EXPECT_EQ(r.closes, 2);
    EXPECT_EQ(loop2.timers.size(), 1u);
  }
  // Released while attached: closed on the way out.
  EXPECT_EQ(r.closes, 3);
  EXPECT_TRUE(loop2.timers.empty());
}

TEST(Vst3View, DestroyedInstanceGetsNoTick)
{
  Record r;
  FakeRunLoop loop;
  // This host keeps its reference on the handler after unregistering.
  loop.keepHandlers = true;
  RecordingFrame frame(&loop);
  {
    auto* plug = new ViewPlug(r);
    IPlugView* view = plug->createView("editor");
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(kParent, kX11), kResultOk);
    loop.Tick();
    EXPECT_EQ(r.ticks, 1);
    // The host lets go of the instance first, then of the view, without removed.
    static_cast<Vst::IComponent*>(plug)->release();
    EXPECT_FALSE(r.destroyed);
    view->release();
    EXPECT_TRUE(r.destroyed);
  }
  EXPECT_TRUE(loop.timers.empty());
  ASSERT_EQ(loop.kept.size(), 1u);
  loop.kept[0]->onTimer();
  EXPECT_EQ(r.ticks, 1);
  loop.ReleaseKept();
  EXPECT_EQ(loop.refs, 0);
}

TEST(Vst3View, TimerStopsForGoodAndStopIsIdempotent)
{
  int ticks = 0;
  FakeRunLoop loop;
  std::unique_ptr<iplug::Timer> timer(iplug::Timer::Create([&ticks](iplug::Timer&) { ++ticks; }, 20));
  timer->SetRunLoop(&loop);
  ASSERT_EQ(loop.timers.size(), 1u);
  loop.Tick();
  EXPECT_EQ(ticks, 1);
  timer->SetRunLoop(&loop);
  EXPECT_EQ(loop.timers.size(), 1u);
  timer->Stop();
  timer->Stop();
  EXPECT_TRUE(loop.timers.empty());
  timer->SetRunLoop(&loop);
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(timer->GetRunLoop(), nullptr);
  loop.Tick();
  EXPECT_EQ(ticks, 1);
  timer.reset();
  EXPECT_EQ(loop.refs, 0);
}

TEST_F(Vst3Editor, ResizeAsksTheHostOnlyForANewSize)
{
  // Without a view the size is only stored.
  EXPECT_TRUE(plug->EditorResizeFromDelegate(700, 700));
  EXPECT_EQ(plug->GetEditorWidth(), 700);
  {
    FakeRunLoop loop;
    RecordingFrame frame(&loop);
    View v(plug);
    v->setFrame(&frame);
    ASSERT_EQ(v->attached(kParent, kX11), kResultOk);

    EXPECT_TRUE(plug->EditorResizeFromDelegate(900, 900));
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].left, 0);
    EXPECT_EQ(frame.resizes[0].top, 0);
    EXPECT_EQ(frame.resizes[0].right, 900);
    EXPECT_EQ(frame.resizes[0].bottom, 900);
    // A host that asks the size while it resizes sees the new one.
    EXPECT_EQ(frame.sizeSeen.right, 900);
    ViewRect rect;
    ASSERT_EQ(v->getSize(&rect), kResultOk);
    EXPECT_EQ(rect.getWidth(), 900);
    EXPECT_EQ(rect.getHeight(), 900);

    EXPECT_TRUE(plug->EditorResizeFromDelegate(900, 900));
    EXPECT_EQ(frame.resizes.size(), 1u);
    EXPECT_TRUE(plug->EditorResizeFromDelegate(900, 901));
    EXPECT_EQ(frame.resizes.size(), 2u);
    v->removed();

    // A view without a frame: stored, nothing asked.
    v->setFrame(nullptr);
    EXPECT_TRUE(plug->EditorResizeFromDelegate(300, 300));
    EXPECT_EQ(frame.resizes.size(), 2u);
    EXPECT_EQ(plug->GetEditorHeight(), 300);
  }

  Hosted noUIHost(false);
  ViewPlug* noUI = noUIHost.plug;
  {
    RecordingFrame frame;
    View v(noUI);
    v->setFrame(&frame);
    EXPECT_TRUE(noUI->EditorResizeFromDelegate(800, 800));
    EXPECT_TRUE(frame.resizes.empty());
  }
}

TEST(Vst3View, EditsReachTheComponentHandler)
{
  vst3test::Instance i;
  i.component->initialize(nullptr);
  // No handler yet: nothing happens, nothing breaks.
  i.plug->BeginInformHostOfParamChangeFromUI(kF1);
  i.plug->InformHostOfParamChange(kF1, 0.5);
  i.plug->EndInformHostOfParamChangeFromUI(kF1);

  RecordingHandler handler;
  ASSERT_EQ(i.controller->setComponentHandler(&handler), kResultOk);
  i.plug->BeginInformHostOfParamChangeFromUI(kGate);
  i.plug->InformHostOfParamChange(kGate, 0.25);
  i.plug->SendParameterValueFromUI(kGate, 0.75);
  i.plug->EndInformHostOfParamChangeFromUI(kGate);
  // Indices that name no parameter are not reported.
  i.plug->BeginInformHostOfParamChangeFromUI(-1);
  i.plug->InformHostOfParamChange(kNumParams, 0.1);
  i.plug->EndInformHostOfParamChangeFromUI(1000);

  const std::vector<RecordingHandler::Edit> expected = {
    {"begin", kGate, 0.0}, {"perform", kGate, 0.25}, {"perform", kGate, 0.75}, {"end", kGate, 0.0}};
  EXPECT_EQ(handler.edits, expected);
  EXPECT_DOUBLE_EQ(i.plug->GetParam(kGate)->GetNormalized(), 0.75);

  i.component->terminate();
  EXPECT_EQ(handler.refs, 0);
  i.plug->InformHostOfParamChange(kGate, 0.5);
  EXPECT_EQ(handler.edits.size(), 4u);
}

TEST(Vst3View, ContextMenuNeedsEveryPiece)
{
  vst3test::Instance i;
  i.component->initialize(nullptr);
  RecordingHandler handler;
  EXPECT_FALSE(i.plug->PopupHostContextMenuForParam(kF2, 10, 20)); // no handler, no view
  i.controller->setComponentHandler(&handler);
  EXPECT_FALSE(i.plug->PopupHostContextMenuForParam(kF2, 10, 20)); // no view
  {
    View v(i.controller);
    EXPECT_TRUE(i.plug->PopupHostContextMenuForParam(kF2, 10, 20));
    EXPECT_EQ(handler.menuView, v.view);
    EXPECT_EQ(handler.menuParam, kF2);
    ASSERT_EQ(handler.menu.popups.size(), 1u);
    EXPECT_EQ(handler.menu.popups[0], std::make_pair(UCoord(10), UCoord(20)));
    EXPECT_EQ(handler.menu.refs, 0);

    EXPECT_FALSE(i.plug->PopupHostContextMenuForParam(-1, 10, 20));
    handler.giveMenu = false;
    EXPECT_FALSE(i.plug->PopupHostContextMenuForParam(kF2, 1, 2));
    handler.giveMenu = true;
    handler.offerMenus = false;
    EXPECT_FALSE(i.plug->PopupHostContextMenuForParam(kF2, 1, 2));
    EXPECT_EQ(handler.menu.popups.size(), 1u);
  }
  i.component->terminate();
}

// Hosts open and close the editor again and again while audio runs on its
// own thread, here without any setupProcessing. The editor opens off-screen
// (the parent window id 0).
TEST(Vst3View, EditorOpensAndClosesWhileAudioRuns)
{
  vst3test::Instance i;
  ASSERT_EQ(i.component->initialize(nullptr), kResultOk);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> in(256), out(256);
    for (int n = 0; !stop.load(); ++n)
    {
      for (size_t k = 0; k < in.size(); ++k)
        in[k] = static_cast<float>(0.5 * std::sin(0.3 * static_cast<double>(n * 256 + static_cast<int>(k))));
      vst3test::ProcessMono<float>(i.processor, in.data(), out.data(), 256);
      blocks.fetch_add(1);
    }
  });

  FakeRunLoop loop;
  RecordingFrame frame(&loop);
  for (int round = 0; round < 10; ++round)
  {
    View v(i.controller);
    ASSERT_NE(v.view, nullptr);
    v->setFrame(&frame);
    ViewRect rect;
    EXPECT_EQ(v->getSize(&rect), kResultOk);
    ASSERT_EQ(v->attached(nullptr, kX11), kResultOk) << round;
    i.controller->setParamNormalized(kF1, 0.1 * round);
    loop.Tick();
    EXPECT_EQ(v->removed(), kResultOk);
    EXPECT_TRUE(loop.timers.empty());
  }
  while (blocks.load() < 20)
    std::this_thread::yield();
  stop.store(true);
  audio.join();
  EXPECT_EQ(loop.refs, 0);
  i.component->terminate();
}
