// The editor embedded in a host's X11 window: opening and drawing, the
// host's run loop, the mouse and the pointer, resizing, closing, and hosts
// that misbehave.
#include "EditorFixture.h"

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace x11test;
using iplug::igraphics::ECursor;
using Edit = vst3test::RecordingHandler::Edit;

namespace
{
// Control indices of the layout: the background first, then the knobs.
constexpr int kF1Knob = 1;
constexpr int kOctaveKnob = 12;
constexpr int kRangeLowKnob = 14;

// Begin, one value, end: an edit as a single gesture makes it.
std::vector<Edit> CompleteEdit(int id, double value)
{
  const auto param = static_cast<Vst::ParamID>(id);
  return {{"begin", param, 0.0}, {"perform", param, value}, {"end", param, 0.0}};
}

std::vector<Edit> Joined(std::initializer_list<std::vector<Edit>> parts)
{
  std::vector<Edit> all;
  for (const std::vector<Edit>& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

void ExpectEdits(const std::vector<Edit>& got, const std::vector<Edit>& want)
{
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
  {
    EXPECT_EQ(got[i].what, want[i].what) << "edit " << i;
    EXPECT_EQ(got[i].id, want[i].id) << "edit " << i;
    EXPECT_NEAR(got[i].value, want[i].value, 1e-9) << "edit " << i;
  }
}
} // namespace

TEST_F(EditorTest, OpensInTheParentDrawnLikeTheOffScreenEditor)
{
  ASSERT_EQ(Attach(frame.get()), kResultOk);
  ASSERT_TRUE(WaitShown());
  ASSERT_TRUE(WaitDrawn());

  const std::vector<Window> children = client->Children(parent);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0], EditorId());
  EXPECT_EQ(client->ClassName(EditorId()), "IGraphicsView_vSonderlow_vst3");
  int w = 0, h = 0;
  ASSERT_TRUE(client->Size(EditorId(), w, h));
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 600);
  // One layout on one new context, and no request to the host.
  EXPECT_EQ(Graphics()->NControls(), 20);
  EXPECT_TRUE(frame->resizes().empty());

  // The connection and the drawing timer (1000 / 60 ms) on the host's run
  // loop, beside the platform's 20 ms timer.
  EXPECT_EQ(loop.eventHandlerCount(), 1u);
  std::vector<Linux::TimerInterval> intervals = loop.timerIntervals();
  std::sort(intervals.begin(), intervals.end());
  EXPECT_EQ(intervals, (std::vector<Linux::TimerInterval>{16, 20}));

  int differing = 0;
  EXPECT_EQ(Compare(client->Grab(EditorId()), OffScreenEditor(), &differing), "same");

  Detach();
  EXPECT_TRUE(client->Children(parent).empty());
  EXPECT_EQ(loop.eventHandlerCount(), 0u);
  EXPECT_EQ(loop.timerCount(), 0u);
  EXPECT_EQ(loop.registrations(), loop.unregistrations());
}

TEST_F(EditorTest, DragOnADialEditsItsParameter)
{
  int x = 0, y = 0;
  ASSERT_TRUE(OpenWithPointerOn(kF1Knob, x, y));
  client->Button(1, true);
  ASSERT_TRUE(WaitEdits(1));
  EXPECT_TRUE(EditorWindow()->CursorHidden());

  // Forty pixels up in ten steps, each step one movement of the pointer.
  for (size_t i = 0; i < 10; ++i)
  {
    client->MoveBy(0, -4);
    ASSERT_TRUE(WaitEdits(2 + i));
  }
  // The pointer stays where the dial was pressed while it is held.
  int px = 0, py = 0;
  EXPECT_TRUE(Pump([&] {
    client->PointerAt(px, py);
    return px == x && py == y;
  })) << px << ", " << py;

  client->Button(1, false);
  ASSERT_TRUE(WaitEdits(13));
  std::vector<Edit> want = {{"begin", kF1, 0.0}};
  for (int i = 1; i <= 10; ++i)
    want.push_back({"perform", kF1, 0.25 + 0.01 * i});
  want.push_back({"perform", kF1, 0.35});
  want.push_back({"end", kF1, 0.0});
  ExpectEdits(handler.edits, want);
  EXPECT_NEAR(inst.plug->GetParam(kF1)->Value(), 35.0, 1e-9);

  EXPECT_FALSE(EditorWindow()->CursorHidden());
  client->PointerAt(px, py);
  EXPECT_EQ(px, x);
  EXPECT_EQ(py, y);
  // Hiding, holding and showing the pointer: the server took every request.
  EXPECT_EQ(EditorWindow()->FailedRequests(), 0u);
}

TEST_F(EditorTest, ShiftAndControlMakeTheDragTenTimesFiner)
{
  int x = 0, y = 0;
  ASSERT_TRUE(OpenWithPointerOn(kF1Knob, x, y));
  size_t edits = 0;
  for (unsigned long key : {XK_Shift_L, XK_Control_L})
  {
    // Apart from the last press, so that this one is no double click.
    x += X11EditorWindow::kDoubleClickDistance + 1;
    client->MoveTo(x, y);
    client->Key(key, true);
    client->Button(1, true);
    for (int i = 0; i < 4; ++i)
      client->MoveBy(0, -10);
    client->Button(1, false);
    client->Key(key, false);
    edits += 7;
    ASSERT_TRUE(WaitEdits(edits)) << handler.edits.size();
    EXPECT_EQ(handler.edits.back().what, "end");
  }
  // 0.25, then 40 units up twice at a tenth of the speed.
  EXPECT_NEAR(inst.plug->GetParam(kF1)->GetNormalized(), 0.27, 1e-9);
}

TEST_F(EditorTest, WheelStepsAreCompleteEdits)
{
  int x = 0, y = 0;
  ASSERT_TRUE(OpenWithPointerOn(kF1Knob, x, y));
  client->Click(4); // up: +1
  ASSERT_TRUE(WaitEdits(3));
  client->Click(5); // down: -1
  ASSERT_TRUE(WaitEdits(6));
  client->Key(XK_Shift_L, true);
  client->Click(4);
  client->Key(XK_Shift_L, false);
  ASSERT_TRUE(WaitEdits(9));
  ExpectEdits(handler.edits, Joined({CompleteEdit(kF1, 0.26), CompleteEdit(kF1, 0.25), CompleteEdit(kF1, 0.251)}));
}

TEST_F(EditorTest, SecondPressNearByIsADoubleClick)
{
  // RangeLow away from its default, through the host.
  inst.controller->setParamNormalized(kRangeLow, 0.8);
  int x = 0, y = 0;
  ASSERT_TRUE(OpenWithPointerOn(kRangeLowKnob, x, y));
  client->Click(1);
  client->MoveBy(2, 2);
  client->Button(1, true);
  ASSERT_TRUE(WaitEdits(6));
  // The pointer stays visible after a double click, and its release does nothing.
  EXPECT_FALSE(EditorWindow()->CursorHidden());
  client->Button(1, false);
  // A third press is a press of its own.
  client->Click(1);
  ASSERT_TRUE(WaitEdits(9));
  ExpectEdits(handler.edits, Joined({CompleteEdit(kRangeLow, 0.8), CompleteEdit(kRangeLow, 0.35),
                                     CompleteEdit(kRangeLow, 0.35)}));
  EXPECT_NEAR(inst.plug->GetParam(kRangeLow)->Value(), 83.0, 1e-9);
}

TEST_F(EditorTest, TwoQuickDragsOnADialCountInFull)
{
  int x = 0, y = 0;
  ASSERT_TRUE(OpenWithPointerOn(kF1Knob, x, y));
  // Press, three steps of 4 pixels up, release, each once the editor has
  // taken the one before; the pointer stays at the press point throughout,
  // so the second press lands where the first one did, well within the
  // double-click time.
  auto quickDrag = [&] {
    const size_t start = handler.edits.size();
    client->Button(1, true);
    bool taken = WaitEdits(start + 1);
    for (size_t i = 0; i < 3 && taken; ++i)
    {
      client->MoveBy(0, -4);
      taken = WaitEdits(start + 2 + i);
    }
    client->Button(1, false);
    int px = 0, py = 0;
    return taken && WaitEdits(start + 6) && Pump([&] {
             client->PointerAt(px, py);
             return px == x && py == y;
           });
  };
  EXPECT_TRUE(quickDrag());
  EXPECT_TRUE(quickDrag());
  std::vector<Edit> want;
  for (int drag = 0; drag < 2; ++drag)
  {
    const double end = 0.28 + 0.03 * drag;
    want.push_back({"begin", kF1, 0.0});
    for (double v : {end - 0.02, end - 0.01, end, end})
      want.push_back({"perform", kF1, v});
    want.push_back({"end", kF1, 0.0});
  }
  ExpectEdits(handler.edits, want);
  EXPECT_NEAR(inst.plug->GetParam(kF1)->GetNormalized(), 0.31, 1e-9);
}

TEST_F(EditorTest, PressesFarApartAreTwoClicks)
{
  int x = 0, y = 0;
  ASSERT_TRUE(OpenWithPointerOn(kF1Knob, x, y));
  client->Click(1);
  client->MoveBy(X11EditorWindow::kDoubleClickDistance + 1, 0);
  client->Click(1);
  ASSERT_TRUE(WaitEdits(6));
  ExpectEdits(handler.edits, Joined({CompleteEdit(kF1, 0.25), CompleteEdit(kF1, 0.25)}));
}

TEST_F(EditorTest, RightClickAndSuperClickAskForTheContextMenu)
{
  int x = 0, y = 0;
  ASSERT_TRUE(OpenWithPointerOn(kOctaveKnob, x, y));
  client->Click(3);
  ASSERT_TRUE(Pump([&] { return handler.menu.popups.size() == 1; }));
  EXPECT_EQ(handler.menuParam, kOctave);
  EXPECT_EQ(handler.menu.popups[0], std::make_pair(UCoord(x), UCoord(y)));

  // Command is the Super key, when the server's keymap has it on Mod4.
  if (client->ModifierOf(XK_Super_L) == Mod4Mask)
  {
    client->Key(XK_Super_L, true);
    client->Click(1);
    client->Key(XK_Super_L, false);
    ASSERT_TRUE(Pump([&] { return handler.menu.popups.size() == 2; }));
    EXPECT_EQ(handler.menuParam, kOctave);
  }
  EXPECT_TRUE(handler.edits.empty());
  EXPECT_DOUBLE_EQ(inst.plug->GetParam(kOctave)->Value(), 4.0);
}

TEST_F(EditorTest, CornerHandleShowsTheResizeCursorAndScalesTheWindow)
{
  ASSERT_EQ(Attach(frame.get()), kResultOk);
  ASSERT_TRUE(WaitShown());
  client->MoveTo(300, 500);
  ASSERT_TRUE(Pump([&] { return client->CursorSerial() != 0; }));
  const unsigned long elsewhere = client->CursorSerial();

  // Over the handle its triangle turns black; grey shows through it otherwise.
  const Rgb black{0, 0, 0};
  client->MoveTo(590, 590);
  ASSERT_TRUE(Pump([&] { return Graphics()->GetMouseCursor() == ECursor::SIZENWSE; }));
  EXPECT_NE(client->CursorSerial(), elsewhere);
  ASSERT_TRUE(WaitDrawn());
  EXPECT_EQ(client->Grab(EditorId()).At(597, 597), black);
  client->MoveTo(300, 500);
  ASSERT_TRUE(Pump([&] { return Graphics()->GetMouseCursor() == ECursor::ARROW; }));
  EXPECT_EQ(client->CursorSerial(), elsewhere);
  ASSERT_TRUE(WaitDrawn());
  EXPECT_NE(client->Grab(EditorId()).At(597, 597), black);

  // Far beyond the corner in many steps: the scale stops at 2.0.
  int w = 0, h = 0;
  auto sizeIs = [&](int side) {
    return Pump([&] { return client->Size(EditorId(), w, h) && w == side && h == side; });
  };
  client->MoveTo(590, 590);
  client->Button(1, true);
  for (int i = 0; i < 40; ++i)
    client->MoveBy(20, 20);
  ASSERT_TRUE(sizeIs(1200)) << w << " by " << h;
  client->Button(1, false);
  EXPECT_FLOAT_EQ(Graphics()->GetDrawScale(), 2.f);
  // A Shift-click on the handle, now 20 pixels in the corner of 1200, goes back to 1.0.
  client->MoveTo(1190, 1190);
  client->Key(XK_Shift_L, true);
  client->Click(1);
  client->Key(XK_Shift_L, false);
  ASSERT_TRUE(sizeIs(600)) << w << " by " << h;

  // From the editor point (590, 590) at scale 1.0 to the view point (885, 885).
  client->MoveTo(590, 590);
  client->Button(1, true);
  client->MoveBy(295, 295);
  ASSERT_TRUE(sizeIs(900)) << w << " by " << h << " at scale " << Graphics()->GetDrawScale();
  client->Button(1, false);
  ASSERT_FALSE(frame->resizes().empty());
  const ViewRect last = frame->resizes().back();
  EXPECT_EQ(last.left, 0);
  EXPECT_EQ(last.top, 0);
  EXPECT_EQ(last.right, 900);
  EXPECT_EQ(last.bottom, 900);
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 900);
  EXPECT_EQ(size.getHeight(), 900);
  EXPECT_FLOAT_EQ(Graphics()->GetDrawScale(), 1.5f);
  EXPECT_TRUE(handler.edits.empty());

  // Away from the handle, the window shows the editor at scale 1.5.
  client->MoveTo(100, 800);
  ASSERT_TRUE(Pump([&] { return Graphics()->GetMouseCursor() == ECursor::ARROW; }));
  ASSERT_TRUE(WaitDrawn());
  EXPECT_EQ(Compare(client->Grab(EditorId()), OffScreenEditor(1.5f)), "same");
  EXPECT_EQ(EditorWindow()->FailedRequests(), 0u);
}

TEST_F(EditorTest, ACornerDragOutsideTheWindowFollowsThePointerBack)
{
  ASSERT_EQ(Attach(frame.get()), kResultOk);
  ASSERT_TRUE(WaitShown());
  client->MoveTo(590, 590);
  ASSERT_TRUE(Pump([&] { return Graphics()->GetCornerResizer()->IsMouseOver(); }));
  int w = 0, h = 0;
  auto sizeIs = [&](int side) {
    return Pump([&] { return client->Size(EditorId(), w, h) && w == side && h == side; });
  };
  client->Button(1, true);
  // Out of the window and into it again as it grows, then out beyond the
  // largest size (2.0) and back in: every step counts, the last one too.
  const std::pair<int, int> steps[] = {{700, 711}, {1000, 1016}, {1300, 1200}};
  for (const auto& [to, side] : steps)
  {
    client->MoveTo(to, to);
    ASSERT_TRUE(sizeIs(side)) << "to " << to << ": " << w << " by " << h;
  }
  client->MoveTo(1000, 1000);
  client->Button(1, false);
  ASSERT_TRUE(Pump([&] { return !Graphics()->ResizeGestureInProgress(); }));
  ASSERT_TRUE(client->Size(EditorId(), w, h));
  EXPECT_EQ(w, 1016);
  EXPECT_EQ(h, 1016);
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 1016);
}

TEST_F(EditorTest, ACornerDragReleasedOutsideTheWindowLeavesTheHandleIdle)
{
  ASSERT_EQ(Attach(frame.get()), kResultOk);
  ASSERT_TRUE(WaitShown());
  client->MoveTo(590, 590);
  ASSERT_TRUE(Pump([&] { return Graphics()->GetCornerResizer()->IsMouseOver(); }));
  client->Button(1, true);
  client->MoveTo(1300, 1300);
  int w = 0, h = 0;
  ASSERT_TRUE(Pump([&] { return client->Size(EditorId(), w, h) && w == 1200 && h == 1200; }));
  // Let go beyond the corner of the largest window: the pointer is outside.
  client->Button(1, false);
  EXPECT_TRUE(Pump([&] {
    return !Graphics()->ResizeGestureInProgress() && !Graphics()->GetCornerResizer()->IsMouseOver();
  }));
  EXPECT_EQ(Graphics()->GetMouseCursor(), ECursor::ARROW);
  ASSERT_TRUE(WaitDrawn());
  EXPECT_EQ(Compare(client->Grab(EditorId()), OffScreenEditor(2.f)), "same");
}

TEST_F(EditorTest, AtScaleOneAndAHalfADialTakesSixtyPixelsForForty)
{
  int x = 0, y = 0;
  ASSERT_TRUE(OpenWithPointerOn(kF1Knob, x, y));
  ASSERT_TRUE(ScaleToOneAndAHalf());

  DialCentre(kF1Knob, x, y);
  client->MoveTo(x, y);
  client->Button(1, true);
  for (size_t i = 0; i < 10; ++i)
  {
    client->MoveBy(0, -6);
    ASSERT_TRUE(WaitEdits(2 + i));
  }
  client->Button(1, false);
  ASSERT_TRUE(WaitEdits(13));
  EXPECT_NEAR(handler.edits[11].value, 0.35, 1e-9);
  EXPECT_NEAR(inst.plug->GetParam(kF1)->Value(), 35.0, 1e-9);
}

TEST_F(EditorTest, ReopensAtTheLastScaleWithoutAskingTheHost)
{
  ASSERT_EQ(Attach(frame.get()), kResultOk);
  ASSERT_TRUE(WaitShown());
  ASSERT_TRUE(ScaleToOneAndAHalf());
  view->removed();
  const size_t resizes = frame->resizes().size();

  ASSERT_EQ(Attach(frame.get()), kResultOk);
  int w = 0, h = 0;
  ASSERT_TRUE(client->Size(EditorId(), w, h));
  EXPECT_EQ(w, 900);
  EXPECT_EQ(h, 900);
  EXPECT_EQ(frame->resizes().size(), resizes);
  EXPECT_EQ(Graphics()->NControls(), 20);
  ASSERT_TRUE(WaitShown());
  // The pointer, still over the handle, moves off it first.
  client->MoveTo(100, 800);
  ASSERT_TRUE(Pump([&] { return Graphics()->GetMouseCursor() == ECursor::ARROW; }));
  ASSERT_TRUE(WaitDrawn());
  EXPECT_EQ(Compare(client->Grab(EditorId()), OffScreenEditor(1.5f)), "same");
}

TEST_F(EditorTest, ReopensThreeTimesWithOneLayoutEach)
{
  // Never set up for processing: sample rate and block size are still 0.
  for (int i = 0; i < 3; ++i)
  {
    ASSERT_EQ(Attach(frame.get()), kResultOk) << "opening " << i;
    ASSERT_TRUE(WaitShown()) << "opening " << i;
    EXPECT_EQ(Graphics()->NControls(), 20) << "opening " << i;
    EXPECT_EQ(client->Children(parent).size(), 1u);
    // The first two closings keep the view for the next opening, as hosts do.
    if (i < 2)
      view->removed();
    else
      Detach();
    EXPECT_EQ(inst.plug->GetUI(), nullptr);
    EXPECT_TRUE(client->Children(parent).empty());
    EXPECT_EQ(loop.eventHandlerCount(), 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
  }
}

TEST_F(EditorTest, ASecondAttachReplacesTheOpenEditor)
{
  ASSERT_EQ(Attach(frame.get()), kResultOk);
  ASSERT_TRUE(WaitShown());
  ASSERT_EQ(Attach(frame.get()), kResultOk);
  ASSERT_TRUE(WaitShown());
  EXPECT_EQ(client->Children(parent), std::vector<Window>{EditorId()});
  EXPECT_EQ(Graphics()->NControls(), 20);
  EXPECT_EQ(loop.eventHandlerCount(), 1u);
  EXPECT_EQ(loop.timerCount(), 2u);
}

TEST_F(EditorTest, ClosingDuringADragEndsTheEdit)
{
  int x = 0, y = 0;
  ASSERT_TRUE(OpenWithPointerOn(kF1Knob, x, y));
  client->Button(1, true);
  client->MoveBy(0, -8);
  ASSERT_TRUE(WaitEdits(2));
  client->MoveBy(0, -30);

  Detach();
  ASSERT_GE(handler.edits.size(), 3u);
  EXPECT_EQ(handler.edits.front().what, "begin");
  EXPECT_EQ(handler.edits.back().what, "end");
  EXPECT_EQ(handler.edits.back().id, static_cast<Vst::ParamID>(kF1));
  // The pointer is back where the dial was pressed.
  int px = 0, py = 0;
  client->PointerAt(px, py);
  EXPECT_EQ(px, x);
  EXPECT_EQ(py, y);
  client->Button(1, false);

  // Nothing of the editor is left to answer the release or a tick.
  const size_t edits = handler.edits.size();
  loop.runOnce(std::chrono::milliseconds(50));
  EXPECT_EQ(handler.edits.size(), edits);
}

TEST_F(EditorTest, WithoutARunLoopTheEditorIsDrawnAtOnce)
{
  inst.controller->setParamNormalized(kF2, 0.5);
  sonderlow::host::PlugFrame bare(nullptr);
  testing::internal::CaptureStdout();
  ASSERT_EQ(Attach(&bare), kResultOk);
  // Shown within attached: nothing else would ever draw it.
  EXPECT_TRUE(EditorWindow()->IsMapped());
  EXPECT_TRUE(client->Viewable(EditorId()));
  EXPECT_FALSE(EditorWindow()->HasRunLoop());
  EXPECT_EQ(Compare(client->Grab(EditorId()),
                    OffScreenEditor(1.f, [](Sonderlow& p) { p.GetParam(kF2)->SetNormalized(0.5); })),
            "same");
  Detach();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(client->Children(parent).empty());
}

TEST_F(EditorTest, WithoutARunLoopTheEditorReopensDrawnAtTheLastScale)
{
  ASSERT_EQ(Attach(frame.get()), kResultOk);
  ASSERT_TRUE(WaitShown());
  ASSERT_TRUE(ScaleToOneAndAHalf());
  Detach();

  sonderlow::host::PlugFrame bare(nullptr);
  ASSERT_EQ(Attach(&bare), kResultOk);
  EXPECT_FALSE(EditorWindow()->HasRunLoop());
  EXPECT_FLOAT_EQ(Graphics()->GetDrawScale(), 1.5f);
  // The one drawing shows the whole editor at that scale.
  EXPECT_EQ(Compare(client->Grab(EditorId()), OffScreenEditor(1.5f)), "same");
}

TEST_F(EditorTest, AnInvalidParentIsRefusedWithoutHarm)
{
  const Window gone = client->MakeParent(100, 100);
  client->Destroy(gone);
  const Window saved = parent;
  parent = gone;
  EXPECT_NE(Attach(frame.get()), kResultOk);
  parent = saved;
  EXPECT_EQ(inst.plug->GetUI(), nullptr);
  EXPECT_EQ(loop.eventHandlerCount(), 0u);
  // The error handler in place before is in place again.
  EXPECT_EQ(XSetErrorHandler(X11Client::Handler()), X11Client::Handler());

  // The same view opens in a good parent afterwards.
  ASSERT_EQ(Attach(frame.get()), kResultOk);
  EXPECT_TRUE(WaitShown());
}

TEST_F(EditorTest, WithoutAnXServerNothingOpens)
{
  const std::string display = std::getenv("DISPLAY");
  setenv("DISPLAY", ":99999", 1);
  const tresult result = Attach(frame.get());
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_NE(result, kResultOk);
  EXPECT_EQ(inst.plug->GetUI(), nullptr);
}

TEST_F(EditorTest, TheHostDestroyingItsWindowClosesTheEditor)
{
  ASSERT_EQ(Attach(frame.get()), kResultOk);
  ASSERT_TRUE(WaitShown());
  client->Destroy(parent);
  parent = 0;
  ASSERT_TRUE(Pump([&] { return inst.plug->GetUI() == nullptr; }));
  EXPECT_EQ(loop.eventHandlerCount(), 0u);
  // Only the platform's timer until the host removes the view.
  EXPECT_EQ(loop.timerCount(), 1u);
  Detach();
  EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(EditorTest, OpensAndClosesWhileAudioRuns)
{
  Vst::ProcessSetup setup = vst3test::Setup(Vst::kSample32, 48000.0, 256);
  ASSERT_EQ(inst.processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(inst.component->setActive(true), kResultOk);
  inst.processor->setProcessing(true);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> in(256), out(256);
    for (size_t i = 0; i < in.size(); ++i)
      in[i] = static_cast<float>(0.5 * std::sin(0.1 * static_cast<double>(i)));
    while (!stop.load())
    {
      vst3test::ProcessMono<float>(inst.processor, in.data(), out.data(), 256);
      ++blocks;
    }
  });

  for (int i = 0; i < 3; ++i)
  {
    int x = 0, y = 0;
    ASSERT_TRUE(OpenWithPointerOn(kF1Knob, x, y));
    client->Click(4);
    ASSERT_TRUE(WaitEdits(3 * static_cast<size_t>(i + 1)));
    Detach();
  }
  const int before = blocks.load();
  EXPECT_TRUE(Pump([&] { return blocks.load() > before; }));
  stop = true;
  audio.join();
  inst.processor->setProcessing(false);
  inst.component->setActive(false);
  EXPECT_NEAR(inst.plug->GetParam(kF1)->GetNormalized(), 0.28, 1e-9);
}
