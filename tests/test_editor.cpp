// The editor's layout and its knobs, through the off-screen context.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "test_editor_delegate.h"

using namespace iplug::igraphics;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
// Mouse input goes through the context's own entry points instead of straight to a knob, so a test
// also covers which control is hit, which one holds the press, and what the host hears.
class EditorKnobs : public OpenEditorTest
{
protected:

  // The centre of a knob's dial area.
  void DialCentre(int param, float& x, float& y)
  {
    // The dial is the square less its text strips, so its centre is not the square's: F1's dial
    // runs from about 69 to 136 and its centre lies at y 102.5, not 100.
    const IRECT& r = dlg.Knob(param)->GetWidgetBounds();
    x = r.MW();
    y = r.MH();
  }

  // Press on the dial, move by dy editor units in equal steps, release.
  void Drag(int param, float dy, int steps, const IMouseMod& mod = IMouseMod(true))
  {
    float x, y;
    DialCentre(param, x, y);
    g->OnMouseDown(x, y, mod);
    // With steps at 0 the loop body is skipped, so dy / steps is not evaluated and the gesture is
    // a bare press and release.
    for (int i = 0; i < steps; ++i)
    {
      y += dy / steps;
      // Each event carries both the new position and the distance from the last one. The two must
      // agree, because a knob turns by the distance while other controls may read the position.
      g->OnMouseDrag(x, y, 0.f, dy / steps, mod);
    }
    g->OnMouseUp(x, y, mod);
  }

  // The copy into a string makes comparisons go by content, and it outlives later changes of the
  // knob's text.
  std::string ValueText(int param) { return dlg.Knob(param)->GetValueStr(); }

};

struct Place
{
  // Rows follow the attachment order, so row i describes control i + 1. Control 0 is the
  // background.
  int param;
  float l, t;
};

// The attachment order and the squares' top-left corners.
const Place kPlaces[] = {
  {kF1, 250, 50},           {kF2, 250, 150},          {kF3, 250, 250},           {kF4, 250, 350},
  {kF1Fade, 150, 50},       {kF2Fade, 150, 150},      {kF3Fade, 150, 250},       {kF4Fade, 150, 350},
  {kGate, 50, 50},          {kAttackSpeed, 50, 150},  {kReleaseSpeed, 50, 250},  {kOctave, 50, 350},
  {kSlide, 350, 50},        {kRangeLow, 350, 150},    {kRangeHigh, 350, 250},    {kResponse, 350, 350},
  {kAttackPeak, 450, 50},   {kAttackLength, 450, 150}, {kDecayLength, 450, 250},
};
} // namespace

TEST_F(EditorKnobs, ControlListHoldsTheBackgroundThenNineteenKnobsInOrder)
{
  EXPECT_EQ(dlg.layouts, 1);
  // This has to stop the test on failure, because the loop below fetches controls up to index 19.
  ASSERT_EQ(g->NControls(), 20);
  IControl* bg = g->GetControl(0);
  EXPECT_NE(dynamic_cast<IPanelControl*>(bg), nullptr);
  EXPECT_EQ(bg->GetRECT(), IRECT(0, 0, 600, 600));
  EXPECT_EQ(bg->GetParamIdx(), kNoParameter);
  EXPECT_TRUE(bg->GetIgnoreMouse());

  // Here i counts positions in the control list, not parameters; the parameter expected at each
  // position comes from the table.
  for (int i = 0; i < kNumParams; ++i)
  {
    SCOPED_TRACE(i);
    auto* knob = dynamic_cast<IVKnobControl*>(g->GetControl(i + 1));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetParamIdx(), kPlaces[i].param);
    EXPECT_EQ(knob->GetRECT(), IRECT(kPlaces[i].l, kPlaces[i].t, kPlaces[i].l + 100, kPlaces[i].t + 100));
    EXPECT_EQ(knob->GetTag(), kNoTag);
    EXPECT_STREQ(knob->GetGroup(), "");
  }

  // The handle stands apart from the list.
  ASSERT_NE(g->GetCornerResizer(), nullptr);
  EXPECT_EQ(g->GetCornerResizer()->GetRECT(), IRECT(580, 580, 600, 600));
  EXPECT_EQ(g->GetResizerMode(), EUIResizerMode::Scale);
}

TEST_F(EditorKnobs, KnobsShowTheNamesAndValueTextsOfTheParameters)
{
  // These texts are indexed by parameter, unlike kPlaces. A text is the number, a blank and the
  // unit, so a parameter without a unit keeps a trailing blank.
  const char* kValues[kNumParams] = {"25.00 %", "25.00 %", "25.00 %", "25.00 %", "11.5 ", "3.5 ", "5.5 ",
                                     "4.0 ",    "83 ",     "14 ",     "4 ",      "0 %",   "2.0 ", "8.0 ",
                                     "10.0 ",   "14.00 ",  "22.00 ",  "7.50 ",   "8.50 "};
  for (int i = 0; i < kNumParams; ++i)
  {
    SCOPED_TRACE(i);
    IVKnobControl* knob = dlg.Knob(i);
    ASSERT_NE(knob, nullptr);
    EXPECT_STREQ(knob->GetLabelStr(), dlg.GetParam(i)->GetName());
    EXPECT_STREQ(knob->GetValueStr(), kValues[i]);
    EXPECT_DOUBLE_EQ(knob->GetValue(), dlg.GetParam(i)->GetNormalized());
  }
  // The value 0.25 on a sweep of 270 degrees that starts at -135 gives -135 + 0.25 * 270 = -67.5.
  EXPECT_FLOAT_EQ(dlg.Knob(kF1)->GetAngle(), -67.5f);
}

// The label strip takes the full width of the square, while the value strip is as wide as its text
// and centred at x 300. The dial gets the height left between them, 100 - 19 - 14 = 67, and is
// also the knob's mouse target.
TEST_F(EditorKnobs, StripsComeFromTheFontAndTheDialFillsTheRest)
{
  // Roboto's line is as tall as the text size: 19 for the label, 14 for the value.
  IVKnobControl* f1 = dlg.Knob(kF1);
  const IRECT& label = f1->GetLabelBounds();
  const IRECT& value = f1->GetValueBounds();
  const IRECT& dial = f1->GetWidgetBounds();
  EXPECT_EQ(label.L, 250.f);
  EXPECT_EQ(label.R, 350.f);
  EXPECT_EQ(label.T, 50.f);
  EXPECT_NEAR(label.H(), 19.f, 1e-3);
  EXPECT_EQ(value.B, 150.f);
  EXPECT_NEAR(value.H(), 14.f, 1e-3);
  EXPECT_NEAR(value.MW(), 300.f, 1e-3);
  EXPECT_GT(value.W(), 20.f);
  EXPECT_LT(value.W(), 100.f);
  EXPECT_EQ(dial.L, 250.f);
  EXPECT_EQ(dial.R, 350.f);
  EXPECT_EQ(dial.T, label.B);
  EXPECT_EQ(dial.B, value.T);
  EXPECT_EQ(f1->GetTargetRECT(), dial);
}

TEST_F(EditorKnobs, DragUpTurnsTheKnobAndReportsEveryStep)
{
  // y grows downwards, so a negative distance turns the knob up. Ten units are worth 0.025, which
  // makes 400 units the whole range: 0.25 + 40 / 400 = 0.35, or 35 %.
  Drag(kF1, -40.f, 4);
  EXPECT_NEAR(dlg.GetParam(kF1)->Value(), 35.0, 1e-9);
  EXPECT_EQ(ValueText(kF1), "35.00 %");
  // Four movements give four reports. The second 0.35 comes from the release, which reports the
  // final value once more before the edit ends.
  EXPECT_THAT(dlg.calls, ElementsAre(Begin(kF1), Perform(kF1, 0.275), Perform(kF1, 0.3), Perform(kF1, 0.325),
                                     Perform(kF1, 0.35), Perform(kF1, 0.35), End(kF1)));
}

// Shift or control divides the movement by ten: 40 units then add 0.01 instead of 0.1, giving 26 %
// instead of 35 %.
TEST_F(EditorKnobs, FineDragWithShiftOrControlAndTheSameResultAtEveryScale)
{
  struct Case
  {
    const char* name;
    IMouseMod mod;
    float scale;
    double expected;
  };
  const Case cases[] = {
    {"plain", IMouseMod(true), 1.f, 35.0},
    {"shift", IMouseMod(true, false, true), 1.f, 26.0},
    {"control", IMouseMod(true, false, false, true), 1.f, 26.0},
    {"plain at 1.5", IMouseMod(true), 1.5f, 35.0},
    {"shift at 1.5", IMouseMod(true, false, true), 1.5f, 26.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A new delegate for each case starts F1 at its default of 25 % again, and its destructor
    // closes the editor at the end of the round.
    RecordingDelegate d;
    IGraphicsLinux* gr = d.Open();
    gr->Resize(600, 600, c.scale);
    IVKnobControl* knob = d.Knob(kF1);
    // 60 view points at scale 1.5 are 40 editor units.
    const float viewStep = -10.f * c.scale;
    float x = knob->GetWidgetBounds().MW(), y = knob->GetWidgetBounds().MH();
    gr->OnMouseDown(x, y, c.mod);
    for (int i = 0; i < 4; ++i)
    {
      // Mouse events are given in editor units, so the view distance is divided by the draw scale:
      // at 1.5 a step of -15 view points becomes -10 units, the same as at scale 1.
      y += viewStep / gr->GetDrawScale();
      gr->OnMouseDrag(x, y, 0.f, viewStep / gr->GetDrawScale(), c.mod);
    }
    gr->OnMouseUp(x, y, c.mod);
    EXPECT_NEAR(d.GetParam(kF1)->Value(), c.expected, 1e-9);
  }
}

// Ten drags of 50 units ask for 1.25 of the range on top of 0.25. The surplus must be dropped at
// the end stop: if it were stored, the 40 units back would still leave the knob at the top instead
// of at 0.9.
TEST_F(EditorKnobs, DragBeyondTheTopStopsThereAndTheWayBackStartsAtOnce)
{
  float x, y;
  DialCentre(kF1, x, y);
  g->OnMouseDown(x, y, IMouseMod(true));
  for (int i = 0; i < 10; ++i)
    g->OnMouseDrag(x, y, 0.f, -50.f, IMouseMod(true));
  EXPECT_EQ(dlg.Knob(kF1)->GetValue(), 1.0);
  EXPECT_EQ(ValueText(kF1), "100.00 %");
  g->OnMouseDrag(x, y, 0.f, 40.f, IMouseMod(true));
  EXPECT_NEAR(dlg.Knob(kF1)->GetValue(), 0.9, 1e-12);
  g->OnMouseUp(x, y, IMouseMod(true));
  EXPECT_NEAR(dlg.GetParam(kF1)->Value(), 90.0, 1e-9);
  // Every movement event was reported, also those at the end of the range.
  EXPECT_EQ(std::count_if(dlg.calls.begin(), dlg.calls.end(), [](const HostCall& c) { return c.kind == HostCall::kPerform; }),
            12);
}

TEST_F(EditorKnobs, PressAndReleaseWithoutMovementIsOneEditOfTheSameValue)
{
  // No movement is sent, so the single report in the middle comes from the release.
  Drag(kF1, 0.f, 0);
  EXPECT_THAT(dlg.calls, ElementsAre(Begin(kF1), Perform(kF1, 0.25), End(kF1)));
  EXPECT_EQ(dlg.GetParam(kF1)->Value(), 25.0);
}

// Sideways distance does not turn the knob, yet such an event is still reported. Of the three
// drags the one with no distance on either axis is dropped, so two reports remain and the release
// adds the third.
TEST_F(EditorKnobs, HorizontalMovesReportTheUnchangedValueAndStillEventsAreIgnored)
{
  float x, y;
  DialCentre(kF2, x, y);
  g->OnMouseDown(x, y, IMouseMod(true));
  g->OnMouseDrag(x + 30.f, y, 30.f, 0.f, IMouseMod(true));
  g->OnMouseDrag(x + 30.f, y, 0.f, 0.f, IMouseMod(true));
  g->OnMouseDrag(x - 10.f, y, -40.f, 0.f, IMouseMod(true));
  g->OnMouseUp(x, y, IMouseMod(true));
  EXPECT_THAT(dlg.calls, ElementsAre(Begin(kF2), Perform(kF2, 0.25), Perform(kF2, 0.25), Perform(kF2, 0.25), End(kF2)));
}

TEST_F(EditorKnobs, DoubleClickReturnsToTheDefaultAsOneMoreEdit)
{
  // The knob must first leave its default, or the return to it could not be told from doing
  // nothing.
  Drag(kRangeLow, -30.f, 1);
  float x, y;
  DialCentre(kRangeLow, x, y);
  // A complete click comes before the double click. Its own edit is cleared from the log so that
  // the second press stands alone.
  g->OnMouseDown(x, y, IMouseMod(true));
  g->OnMouseUp(x, y, IMouseMod(true));
  dlg.calls.clear();
  g->OnMouseDblClick(x, y, IMouseMod(true));
  // The double click has already closed its edit, so this release must not add another report or a
  // second end. The exact list below checks that.
  g->OnMouseUp(x, y, IMouseMod(true));
  EXPECT_EQ(dlg.GetParam(kRangeLow)->Value(), 83.0);
  EXPECT_EQ(ValueText(kRangeLow), "83 ");
  EXPECT_THAT(dlg.calls, ElementsAre(Begin(kRangeLow), Perform(kRangeLow, 0.35), End(kRangeLow)));
  // A double click must not leave the pointer hidden or the knob held, as an ordinary press would
  // until its release.
  EXPECT_FALSE(g->CursorIsHidden());
  EXPECT_FALSE(dlg.Knob(kRangeLow)->IsMouseDown());
}

TEST_F(EditorKnobs, WheelStepsAreCompleteEditsAndStopAtTheEnds)
{
  struct Case
  {
    const char* name;
    IMouseMod mod;
    double start;
    float d;
    double expected;
  };
  const Case cases[] = {
    {"one step", IMouseMod(), 0.25, 1.f, 0.26},
    {"shift", IMouseMod(false, false, true), 0.25, 1.f, 0.251},
    {"control", IMouseMod(false, false, false, true), 0.25, 1.f, 0.251},
    {"down", IMouseMod(), 0.25, -2.f, 0.23},
    {"past the top", IMouseMod(), 0.995, 1.f, 1.0},
    {"past the bottom", IMouseMod(), 0.005, -1.f, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The parameter and the knob each hold a value, so both are set before the step. Otherwise the
    // knob would still show the result of the previous case. The last argument says that the value
    // is normalized.
    dlg.GetParam(kF1)->SetNormalized(c.start);
    dlg.SendParameterValueFromDelegate(kF1, c.start, true);
    dlg.calls.clear();
    float x, y;
    DialCentre(kF1, x, y);
    g->OnMouseWheel(x, y, c.mod, c.d);
    EXPECT_NEAR(dlg.GetParam(kF1)->GetNormalized(), c.expected, 1e-12);
    EXPECT_THAT(dlg.calls, ElementsAre(Begin(kF1), Perform(kF1, c.expected), End(kF1)));
  }
  // The last case left F1 at 0, so it is put back to 0.25 before the text is checked.
  dlg.GetParam(kF1)->SetNormalized(0.25);
  dlg.SendParameterValueFromDelegate(kF1, 0.25, true);
  float x, y;
  DialCentre(kF1, x, y);
  g->OnMouseWheel(x, y, IMouseMod(), 1.f);
  EXPECT_EQ(ValueText(kF1), "26.00 %");
}

TEST_F(EditorKnobs, RightClickAsksForTheContextMenuInViewPoints)
{
  float x, y;
  DialCentre(kOctave, x, y);
  g->OnMouseDown(x, y, IMouseMod(false, true));
  g->OnMouseUp(x, y, IMouseMod(false, true));
  // The list holds the menu request alone: a right press starts no edit. The dial's centre at
  // about y 402.5 arrives as 402, since the conversion cuts off the fraction.
  EXPECT_THAT(dlg.calls, ElementsAre(Menu(kOctave, static_cast<int>(x), static_cast<int>(y))));
  EXPECT_EQ(dlg.GetParam(kOctave)->Value(), 4.0);
  EXPECT_FALSE(g->CursorIsHidden());

  // At scale 1.5 the point is scaled and its fractions cut off.
  g->Resize(600, 600, 1.5f);
  // The resize has just recorded its own request, which would otherwise come first in the list.
  dlg.calls.clear();
  g->OnMouseDown(100.5f, 400.3f, IMouseMod(false, true));
  // 100.5 * 1.5 = 150.75 is cut to 150, and 400.3 * 1.5 = 600.45 to 600.
  EXPECT_THAT(dlg.calls, ElementsAre(Menu(kOctave, 150, 600)));
}

TEST_F(EditorKnobs, OnlyTheDialAreaAnswersTheMouse)
{
  const IVKnobControl* f1 = dlg.Knob(kF1);
  // The last point lies on the right edge at x 550. A rectangle contains its left and top edges
  // but not its right and bottom ones, so this point misses the knob.
  const struct
  {
    const char* name;
    float x, y;
  } nowhere[] = {
    {"label strip", 300.f, f1->GetLabelBounds().MH()},
    {"value strip", 300.f, f1->GetValueBounds().MH()},
    {"empty cell", 500.f, 400.f},
    {"band below the grid", 300.f, 520.f},
    {"top margin", 300.f, 25.f},
    {"right edge of the last column", 550.f, 100.f},
  };
  for (const auto& p : nowhere)
  {
    SCOPED_TRACE(p.name);
    // Each kind of mouse event is tried at the point. A drag belongs to the control that took the
    // press, so with no such control the drag and the release must go nowhere.
    g->OnMouseDown(p.x, p.y, IMouseMod(true));
    g->OnMouseDrag(p.x, p.y - 20.f, 0.f, -20.f, IMouseMod(true));
    g->OnMouseUp(p.x, p.y - 20.f, IMouseMod(true));
    g->OnMouseDblClick(p.x, p.y, IMouseMod(true));
    g->OnMouseWheel(p.x, p.y, IMouseMod(), 1.f);
    g->OnMouseDown(p.x, p.y, IMouseMod(false, true));
    EXPECT_THAT(dlg.calls, IsEmpty());
  }

  // Beside the drawn circle, but inside the dial area: its top-left corner counts.
  const IRECT& dial = f1->GetWidgetBounds();
  g->OnMouseDown(dial.L, dial.T, IMouseMod(true));
  EXPECT_THAT(dlg.calls, ElementsAre(Begin(kF1)));
  g->OnMouseUp(dial.L, dial.T, IMouseMod(true));
}

// While a knob is held, the user's movement wins over the host's value. The knob keeps 0.275 even
// after release, although the parameter was set to 0.9 in between.
TEST_F(EditorKnobs, HostValuesAreIgnoredWhileHeldAndFollowedWhenIdle)
{
  float x, y;
  DialCentre(kF2, x, y);
  g->OnMouseDown(x, y, IMouseMod(true));
  g->OnMouseDrag(x, y - 10.f, 0.f, -10.f, IMouseMod(true));
  dlg.GetParam(kF2)->SetNormalized(0.9);
  // With false as the last argument the value is a plain one, 90 of 100, and not a normalized one.
  dlg.SendParameterValueFromDelegate(kF2, 90.0, false);
  EXPECT_NEAR(dlg.Knob(kF2)->GetValue(), 0.275, 1e-12);
  g->OnMouseUp(x, y - 10.f, IMouseMod(true));
  EXPECT_NEAR(dlg.Knob(kF2)->GetValue(), 0.275, 1e-12);
  EXPECT_THAT(dlg.calls.back(), End(kF2));

  // Idle: the knob follows and nothing goes back to the host.
  dlg.calls.clear();
  // Drawing clears the marks left by the gesture above, so the mark found on F3 can only come from
  // the host's value.
  g->OnDrawTick();
  dlg.GetParam(kF3)->Set(60.0);
  dlg.SendParameterValueFromDelegate(kF3, 60.0, false);
  EXPECT_DOUBLE_EQ(dlg.Knob(kF3)->GetValue(), 0.6);
  EXPECT_EQ(ValueText(kF3), "60.00 %");
  EXPECT_TRUE(dlg.Knob(kF3)->IsDirty());
  EXPECT_THAT(dlg.calls, IsEmpty());

  // The same value again marks nothing.
  g->OnDrawTick();
  // This is the value F3 already shows, 60 of 100, now given in normalized form.
  dlg.SendParameterValueFromDelegate(kF3, 0.6, true);
  EXPECT_FALSE(g->OnDrawTick());
}

TEST_F(EditorKnobs, PointerHiddenWhileHeldAndBackAtThePressPoint)
{
  float x, y;
  DialCentre(kGate, x, y);
  g->OnMouseDown(x, y, IMouseMod(true));
  EXPECT_TRUE(g->PlatformCursorHidden());
  g->OnMouseDrag(x + 5.f, y + 80.f, 5.f, 80.f, IMouseMod(true));
  EXPECT_TRUE(g->PlatformCursorHidden());
  EXPECT_TRUE(dlg.Knob(kGate)->IsMouseDown());
  g->OnMouseUp(x + 5.f, y + 80.f, IMouseMod(true));
  EXPECT_FALSE(g->PlatformCursorHidden());
  EXPECT_FALSE(dlg.Knob(kGate)->IsMouseDown());
  float mx, my;
  // The pointer is put back where the press began, not where the drag ended, so the position read
  // here must be the dial's centre.
  g->GetLastCursorMove(mx, my);
  EXPECT_EQ(mx, x);
  EXPECT_EQ(my, y);
}

TEST_F(EditorKnobs, APressMarksNothingTheFirstMovementDoes)
{
  // The first drawing uses up the marks of the new editor. Without it the next tick would have
  // work to do whatever the press did.
  g->OnDrawTick();
  float x, y;
  DialCentre(kF4, x, y);
  g->OnMouseDown(x, y, IMouseMod(true));
  EXPECT_FALSE(g->OnDrawTick());
  g->OnMouseDrag(x, y - 1.f, 0.f, -1.f, IMouseMod(true));
  EXPECT_TRUE(dlg.Knob(kF4)->IsDirty());
  EXPECT_TRUE(g->OnDrawTick());
  g->OnMouseUp(x, y - 1.f, IMouseMod(true));
  // The release marks the knob again although its value stands still, because a held knob is drawn
  // differently from a resting one.
  EXPECT_TRUE(dlg.Knob(kF4)->IsDirty());
}

// The resize ends the running gesture first: the value reached so far is reported, the edit closed
// and the pointer shown, and after that the new size of 600 * 1.25 = 750 is requested. The later
// drag and release find no held knob and add nothing.
TEST_F(EditorKnobs, AResizeDuringAHeldKnobClosesItsEdit)
{
  float x, y;
  DialCentre(kF1, x, y);
  g->OnMouseDown(x, y, IMouseMod(true));
  g->Resize(600, 600, 1.25f);
  g->OnMouseDrag(x, y - 10.f, 0.f, -10.f, IMouseMod(true));
  g->OnMouseUp(x, y - 10.f, IMouseMod(true));
  EXPECT_THAT(dlg.calls, ElementsAre(Begin(kF1), Perform(kF1, 0.25), End(kF1), ResizeRequest(750, 750)));
  EXPECT_FALSE(g->PlatformCursorHidden());
}

TEST(EditorLifecycle, ClosingDestroysTheContextAndReopeningBuildsItAnew)
{
  RecordingDelegate dlg;
  ASSERT_NE(dlg.Open(), nullptr);
  // This changes the parameter without telling the open knob. It lives in the delegate, so it
  // outlasts the context and sets the knob of the next opening.
  dlg.GetParam(kF1)->Set(70.0);
  dlg.CloseWindow();
  EXPECT_EQ(dlg.GetUI(), nullptr);
  EXPECT_EQ(dlg.closes, 1);

  // Values changed while closed show at the next opening.
  dlg.GetParam(kGate)->Set(2.0);
  IGraphicsLinux* g = dlg.Open();
  ASSERT_NE(g, nullptr);
  // Each opening runs the layout again, because the controls went away with the old context.
  EXPECT_EQ(dlg.layouts, 2);
  EXPECT_EQ(g->NControls(), 20);
  EXPECT_DOUBLE_EQ(dlg.Knob(kF1)->GetValue(), 0.7);
  EXPECT_STREQ(dlg.Knob(kGate)->GetValueStr(), "2.0 ");
}

// The delegate calls CloseWindow again from within OnUIClose. The inner call has to return at
// once, or the two would call each other without end.
TEST(EditorLifecycle, AClosingReenteredFromItselfDoesNothingMore)
{
  RecordingDelegate dlg;
  ASSERT_NE(dlg.Open(), nullptr);
  dlg.closeAgainOnClose = true;
  dlg.CloseWindow();
  EXPECT_EQ(dlg.closes, 1);
  EXPECT_EQ(dlg.GetUI(), nullptr);
  dlg.CloseWindow();
  // A close with no editor open still reaches OnUIClose once, and the nested call inside it again
  // adds nothing.
  EXPECT_EQ(dlg.closes, 2);
}

TEST(EditorLifecycle, WithoutAGraphicsFunctionNothingOpens)
{
  RecordingDelegate dlg;
  // A null pointer makes an empty function. Calling one would throw, so the opening has to test
  // for it and return null.
  dlg.SetHooks(nullptr);
  EXPECT_EQ(dlg.OpenWindow(nullptr), nullptr);
  EXPECT_EQ(dlg.GetUI(), nullptr);
  EXPECT_EQ(dlg.layouts, 0);
  // Closing must also be possible when the opening failed and there is no context.
  dlg.CloseWindow();
}

TEST(EditorLifecycle, ThePlugInOpensItsEditorOffScreen)
{
  auto plug = NewPlug();
  plug->GetParam(kOctave)->Set(7.0);
  ASSERT_NE(plug->OpenWindow(nullptr), nullptr);
  plug->OnUIOpen();
  auto* g = static_cast<IGraphicsLinux*>(plug->GetUI());
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->GetBundleID(), BUNDLE_ID);
  EXPECT_EQ(g->FPS(), PLUG_FPS);
  EXPECT_EQ(g->GetBounds(), IRECT(0, 0, 600, 600));
  EXPECT_EQ(g->WindowWidth(), 600);
  ASSERT_EQ(g->NControls(), 20);
  // The background is control 0 and Octave is the twelfth knob attached, so it is control 12.
  EXPECT_EQ(g->GetControl(12)->GetParamIdx(), kOctave);
  EXPECT_DOUBLE_EQ(g->GetControl(12)->GetValue(), 1.0);
  // A new editor has everything still to draw, so its first tick reports work done.
  EXPECT_TRUE(g->OnDrawTick());
  plug->CloseWindow();
  EXPECT_EQ(plug->GetUI(), nullptr);
}
