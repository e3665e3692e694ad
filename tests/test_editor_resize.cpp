// Scaling the editor with its corner handle, and what is kept between openings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_editor_delegate.h"

using namespace iplug::igraphics;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Targets are given in view points because the editor's own units change their size while the
// handle is dragged.
class EditorResizeTest : public OpenEditorTest
{
protected:

  // A drag of the handle from an editor point to a point in view points.
  void DragHandle(float fromX, float fromY, float toViewX, float toViewY, const IMouseMod& mod = IMouseMod(true))
  {
    g->OnMouseDown(fromX, fromY, mod);
    // The press and the drag use the scale before the change. The release reads it again: a target
    // of 885 is sent as 885 at scale 1, and after the drag as 885 / 1.5 = 590.
    const float s = g->GetDrawScale();
    g->OnMouseDrag(toViewX / s, toViewY / s, toViewX / s - fromX, toViewY / s - fromY, mod);
    g->OnMouseUp(toViewX / g->GetDrawScale(), toViewY / g->GetDrawScale(), mod);
  }

  void ExpectEditorData(int w, int h, float scale)
  {
    const iplug::IByteChunk& data = dlg.GetEditorData();
    // The data is two 32-bit integers and a float, 12 bytes. Each Get returns the position of the
    // next field, so the order of the reads is the stored order.
    ASSERT_EQ(data.Size(), 12);
    int32_t dw = 0, dh = 0;
    float ds = 0.f;
    int pos = data.Get(&dw, 0);
    pos = data.Get(&dh, pos);
    data.Get(&ds, pos);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_EQ(ds, scale);
  }

};
} // namespace

TEST_F(EditorResizeTest, HandleDragScalesTheWindowAndAsksTheHostOnce)
{
  // Nothing is stored before the first change of size.
  EXPECT_EQ(dlg.GetEditorData().Size(), 0);
  DragHandle(590.f, 590.f, 885.f, 885.f);
  // The scale is the pointer's position over the press position: 885 / 590 = 1.5.
  EXPECT_EQ(g->GetDrawScale(), 1.5f);
  EXPECT_EQ(g->Width(), 600);
  EXPECT_EQ(g->WindowWidth(), 900);
  EXPECT_EQ(g->WindowHeight(), 900);
  EXPECT_THAT(dlg.calls, ElementsAre(ResizeRequest(900, 900)));
  ExpectEditorData(600, 600, 1.5f);
  EXPECT_EQ(dlg.GetEditorWidth(), 900);
  EXPECT_EQ(dlg.GetEditorHeight(), 900);
  // Layout coordinates keep their values; the handle stays 20 view points.
  EXPECT_EQ(dlg.Knob(kF1)->GetRECT(), IRECT(250, 50, 350, 150));
  // The handle measures 20 / 1.5, about 13.33 editor units, so its left edge is near 586.67.
  EXPECT_NEAR(g->GetCornerResizer()->GetRECT().L, 600.f - 20.f / 1.5f, 1e-4);
  EXPECT_EQ(dlg.layouts, 1);
  EXPECT_FALSE(g->ResizeGestureInProgress());
}

// Across, the drag asks for 826 / 590 = 1.4, and down for 944 / 590 = 1.6. The smaller one is
// taken for both axes.
TEST_F(EditorResizeTest, TheAxisThatLimitsDecidesAndTheWindowStaysSquare)
{
  DragHandle(590.f, 590.f, 826.f, 944.f);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.4f);
  EXPECT_EQ(g->WindowWidth(), g->WindowHeight());
}

TEST_F(EditorResizeTest, ScaleStopsAtHalfAndDouble)
{
  struct Case
  {
    const char* name;
    float toX, toY;
    float scale;
    int side;
  };
  const Case cases[] = {
    {"far beyond the corner", 5000.f, 5000.f, 2.0f, 1200},
    {"far towards the top left", 10.f, 10.f, 0.5f, 300},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    g->OnMouseDown(590.f, 590.f, IMouseMod(true));
    // The distances are tiny on purpose: the limit can only be reached if the scale follows from
    // the position.
    g->OnMouseDrag(c.toX, c.toY, 1.f, 1.f, IMouseMod(true));
    EXPECT_EQ(g->GetDrawScale(), c.scale);
    EXPECT_EQ(g->WindowWidth(), c.side);
    EXPECT_THAT(dlg.calls, ElementsAre(ResizeRequest(c.side, c.side)));
    // Further drags beyond the limit change nothing and send nothing.
    dlg.calls.clear();
    g->OnDrawTick();
    g->OnMouseDrag(c.toX * 2.f, c.toY * 2.f, 1.f, 1.f, IMouseMod(true));
    g->OnMouseDrag(c.toX / 4.f + 0.1f, c.toY / 4.f + 0.1f, 1.f, 1.f, IMouseMod(true));
    EXPECT_THAT(dlg.calls, IsEmpty());
    g->OnMouseUp(c.toX, c.toY, IMouseMod(true));
    // The next case presses at 590 again and expects to start from scale 1. This resize records a
    // request of its own, which is cleared as well.
    g->Resize(600, 600, 1.f);
    dlg.calls.clear();
  }
}

TEST_F(EditorResizeTest, ShiftOrRightClickOnTheHandleReturnsToScaleOne)
{
  const IMouseMod resets[] = {IMouseMod(true, false, true), IMouseMod(false, true)};
  for (const IMouseMod& mod : resets)
  {
    g->Resize(600, 600, 1.5f);
    dlg.calls.clear();
    // A copy is needed, since the press returns the scale to 1 and thereby changes the handle's
    // rectangle before the release uses it.
    const IRECT h = g->GetCornerResizer()->GetRECT();
    g->OnMouseDown(h.MW(), h.MH(), mod);
    EXPECT_FALSE(g->ResizeGestureInProgress());
    g->OnMouseUp(h.MW(), h.MH(), mod);
    EXPECT_EQ(g->GetDrawScale(), 1.f);
    EXPECT_EQ(g->WindowWidth(), 600);
    EXPECT_THAT(dlg.calls, ElementsAre(ResizeRequest(600, 600)));
    ExpectEditorData(600, 600, 1.f);
  }

  // At scale 1.0 the same click does nothing at all.
  g->OnDrawTick();
  dlg.calls.clear();
  g->OnMouseDown(590.f, 590.f, IMouseMod(true, false, true));
  g->OnMouseUp(590.f, 590.f, IMouseMod(true, false, true));
  EXPECT_THAT(dlg.calls, IsEmpty());
  EXPECT_FALSE(g->OnDrawTick());
}

TEST_F(EditorResizeTest, ADoubleClickOnTheHandleChangesNothing)
{
  g->Resize(600, 600, 1.25f);
  dlg.calls.clear();
  // At 1.25 the handle is 16 units wide and starts at 584, so 598 lies on it.
  g->OnMouseDown(598.f, 598.f, IMouseMod(true));
  g->OnMouseUp(598.f, 598.f, IMouseMod(true));
  g->OnMouseDblClick(598.f, 598.f, IMouseMod(true));
  g->OnMouseUp(598.f, 598.f, IMouseMod(true));
  EXPECT_EQ(g->GetDrawScale(), 1.25f);
  EXPECT_FALSE(g->ResizeGestureInProgress());
  EXPECT_THAT(dlg.calls, IsEmpty());
}

TEST_F(EditorResizeTest, WindowSideIsTheTruncatedFloatProduct)
{
  g->Resize(600, 600, 1.06f);
  // As a float, 1.06 is slightly too small and the product falls just short of 636. Cutting off
  // the fraction gives 635, where rounding would give 636.
  EXPECT_EQ(g->WindowWidth(), 635);
  EXPECT_THAT(dlg.calls, ElementsAre(ResizeRequest(635, 635)));
  // Width and height have their own limits, 300 to 1200.
  g->Resize(100, 5000, 1.06f);
  EXPECT_EQ(g->Width(), 300);
  EXPECT_EQ(g->Height(), 1200);
}

TEST_F(EditorResizeTest, ReopeningRestoresTheScaleWithoutAskingTheHost)
{
  DragHandle(590.f, 590.f, 885.f, 885.f);
  dlg.CloseWindow();
  dlg.calls.clear();
  // The delegate still holds the scaled size while closed. The restored 900 therefore equals the
  // known size, and no request is recorded at the next opening.
  EXPECT_EQ(dlg.GetEditorWidth(), 900);

  // Made at 600 by 600 and scale 1, then resized within the opening.
  ASSERT_NE(dlg.OpenWindow(nullptr), nullptr);
  // Between the two steps of opening, the context still has its initial scale; the stored one is
  // applied in OnUIOpen.
  EXPECT_EQ(dlg.Graphics()->GetDrawScale(), 1.f);
  dlg.OnUIOpen();
  // The fixture's pointer referred to the context that was destroyed by the close.
  g = dlg.Graphics();
  EXPECT_EQ(g->GetDrawScale(), 1.5f);
  EXPECT_EQ(g->WindowWidth(), 900);
  EXPECT_THAT(dlg.calls, IsEmpty());
  EXPECT_EQ(dlg.layouts, 2);
  EXPECT_EQ(g->NControls(), 20);
}

TEST_F(EditorResizeTest, HandleLightsUpUnderThePointerAndShowsTheResizeShape)
{
  g->Resize(600, 600, 2.f);
  const IRECT h = g->GetCornerResizer()->GetRECT();
  EXPECT_EQ(h, IRECT(590, 590, 600, 600));
  g->OnDrawTick();
  // A pixel of the triangle, near the editor's corner, in device pixels.
  const int px = 1195, py = 1195;
  EXPECT_NEAR(g->GetPixel(px, py).R, 122, 2);

  g->OnMouseOver(595.f, 595.f, IMouseMod());
  EXPECT_TRUE(g->GetCornerResizer()->IsMouseOver());
  EXPECT_EQ(g->GetMouseCursor(), ECursor::SIZENWSE);
  EXPECT_TRUE(g->OnDrawTick());
  EXPECT_EQ(g->GetPixel(px, py), IColor(255, 0, 0, 0));

  g->OnMouseOver(500.f, 500.f, IMouseMod());
  EXPECT_FALSE(g->GetCornerResizer()->IsMouseOver());
  EXPECT_EQ(g->GetMouseCursor(), ECursor::ARROW);
  EXPECT_TRUE(g->OnDrawTick());
  EXPECT_NEAR(g->GetPixel(px, py).R, 122, 2);

  // Knobs do not react to the pointer passing over them.
  g->OnMouseOver(300.f, 100.f, IMouseMod());
  // The tick above has already drawn the handle's change, so a redraw here could only come from
  // the knob at this point.
  EXPECT_FALSE(g->OnDrawTick());
}

TEST_F(EditorResizeTest, EndOfTheGestureRedrawsEverything)
{
  g->OnMouseDown(590.f, 590.f, IMouseMod(true));
  g->OnMouseDrag(600.f, 600.f, 10.f, 10.f, IMouseMod(true));
  // This uses up the marks set by the change of scale, so the count below belongs to the release.
  g->OnDrawTick();
  g->OnMouseUp(600.f, 600.f, IMouseMod(true));
  int dirty = 0;
  g->ForAllControls([&dirty](IControl& c) { dirty += c.IsDirty() ? 1 : 0; });
  // Twenty controls in the list and the corner handle, which ForAllControls visits too.
  EXPECT_EQ(dirty, 21);
}
