// The graphics layer: rectangles, drawing into the kept buffer, the PNG
// writer and the font lookup.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "test_editor_delegate.h"

using namespace iplug::igraphics;

// The system's font lookup, which the fallback font goes through, keeps a
// few bytes of its configuration for the whole process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
  // LeakSanitizer looks this function up by its exact C name, hence the C linkage and the
  // attributes that keep it visible. Each line of the returned text is one rule.
  return "leak:libfontconfig.so\n";
}

TEST(GraphicsRect, KnobSquaresAndThePointTest)
{
  const IRECT b(0, 0, 600, 600);
  // A height of zero or less means a square: (600 - 100) / 2 = 250 on both axes. With a height of
  // 40 the vertical inset is (600 - 40) / 2 = 280.
  EXPECT_EQ(b.GetCentredInside(100.f, 0.f), IRECT(250, 250, 350, 350));
  EXPECT_EQ(b.GetCentredInside(100.f, -1.f), IRECT(250, 250, 350, 350));
  EXPECT_EQ(b.GetCentredInside(100.f, 40.f), IRECT(250, 280, 350, 320));
  EXPECT_EQ(b.GetCentredInside(100.f).GetHShifted(-200.f).GetVShifted(100.f), IRECT(50, 350, 150, 450));
  EXPECT_EQ(b.GetCentredInside(100.f).GetVShifted(0.f), IRECT(250, 250, 350, 350));

  const IRECT r(250, 250, 350, 350);
  // The left and top edges belong to the rectangle and the right and bottom edges do not. A point
  // on the border of two neighbouring squares is therefore in exactly one of them.
  const struct
  {
    float x, y;
    bool inside;
  } points[] = {
    {250.f, 250.f, true},  {349.99f, 349.99f, true}, {350.f, 300.f, false}, {300.f, 350.f, false},
    {249.99f, 300.f, false}, {300.f, 249.99f, false}, {300.f, 300.f, true},
  };
  for (const auto& p : points)
    EXPECT_EQ(r.Contains(p.x, p.y), p.inside) << p.x << ", " << p.y;

  // Neighbours share an edge but do not meet.
  EXPECT_FALSE(r.Intersects(r.GetHShifted(100.f)));
  EXPECT_TRUE(r.Intersects(r.GetHShifted(99.f)));
  // Alignment goes outwards: 1.2 and 0.4 go down to 1 and 0, and 2.6 goes up to 3, so no partly
  // covered pixel is lost.
  EXPECT_EQ(IRECT(1.2f, 0.4f, 2.6f, 3.f).GetPixelAligned(1.f), IRECT(1, 0, 3, 3));
}

TEST(GraphicsContext, LimitsAndFrameRateFromTheConstructor)
{
  RecordingDelegate dlg;
  // This context is made directly, without the delegate's opening, so it has no controls. A frame
  // rate of 0 is replaced by 25.
  IGraphicsLinux g(dlg, 600, 600, 0, 1.f);
  EXPECT_EQ(g.FPS(), 25);
  EXPECT_EQ(g.GetMinScale(), 0.5f);
  EXPECT_EQ(g.GetMaxScale(), 2.f);
  EXPECT_EQ(g.GetScreenScale(), 1);
  float x, y;
  g.GetMouseDownPoint(x, y);
  EXPECT_EQ(x, -1.f);
  EXPECT_EQ(y, -1.f);
  // The buffer does not exist until something is drawn, and without controls the tick has nothing
  // to draw.
  EXPECT_EQ(g.GetBackBuffer(), nullptr);
  EXPECT_FALSE(g.OnDrawTick());
}

namespace
{
class EditorPixels : public OpenEditorTest
{
protected:

  // The pixel under a point in editor units.
  IColor At(float x, float y)
  {
    // The total scale joins the draw scale and the screen scale, so one editor point can be
    // checked at each combination. At a total of 1.5, x 25 is 37.5 and reads pixel 37.
    const float s = g->GetTotalScale();
    return g->GetPixel(static_cast<int>(x * s), static_cast<int>(y * s));
  }

  // The pixel under a point at an angle and radius from a knob's dial centre.
  IColor AtAngle(int param, float angle, float radius)
  {
    const IRECT& d = dlg.Knob(param)->GetWidgetBounds();
    const float a = angle * static_cast<float>(M_PI) / 180.f;
    // Angle 0 points up and angles grow clockwise, so sine moves x and cosine is taken off y,
    // which grows downwards. At -67.5 degrees the point is up and to the left.
    return At(d.MW() + radius * std::sin(a), d.MH() - radius * std::cos(a));
  }

  float Radius(int param)
  {
    const IRECT& d = dlg.Knob(param)->GetWidgetBounds();
    // The shorter side decides: a dial of 100 by 67 has a radius of 33.5.
    return 0.5f * std::min(d.W(), d.H());
  }

  void ExpectDefaultEditor()
  {
    const IColor gray(255, 127, 127, 127);
    const struct
    {
      const char* name;
      float x, y;
    } background[] = {
      {"left margin", 25.f, 300.f}, {"top margin", 300.f, 25.f},   {"right margin", 575.f, 200.f},
      {"empty cell", 500.f, 400.f}, {"band below", 300.f, 520.f}, {"bottom left", 10.f, 590.f},
    };
    for (const auto& p : background)
      EXPECT_EQ(At(p.x, p.y), gray) << p.name;

    for (int i = 0; i < kNumParams; ++i)
    {
      const IRECT& d = dlg.Knob(i)->GetWidgetBounds();
      EXPECT_EQ(At(d.MW(), d.MH()), IColor(255, 200, 200, 200)) << "body of knob " << i;
    }

    // F1's value arc runs from -135 to -67.5 degrees.
    const float arc = Radius(kF1) * 0.8f + 3.f;
    // The thresholds separate the dark arc from the background grey of 127. The angles -100 and
    // -75 lie within the arc, -30 and 20 beyond its end.
    EXPECT_LT(AtAngle(kF1, -100.f, arc).R, 40);
    EXPECT_LT(AtAngle(kF1, -75.f, arc).R, 40);
    EXPECT_GT(AtAngle(kF1, -30.f, arc).R, 110);
    EXPECT_GT(AtAngle(kF1, 20.f, arc).R, 110);
    // Response sits at 0: no arc at all.
    EXPECT_GT(AtAngle(kResponse, -100.f, Radius(kResponse) * 0.8f + 3.f).R, 110);
    // The pointer at -67.5 degrees, between 0.6 and 0.8 of the radius.
    EXPECT_LT(AtAngle(kF1, -67.5f, Radius(kF1) * 0.7f).R, 185);
  }

  // One pixel is read for each editor unit, so counts can be compared with each other at one scale
  // but not across scales. The limit of 60 is far below the background's 127, so plain background
  // adds nothing.
  int DarkPixels(const IRECT& r)
  {
    int n = 0;
    for (float y = r.T; y < r.B; y += 1.f)
      for (float x = r.L; x < r.R; x += 1.f)
        n += At(x, y).R < 60 ? 1 : 0;
    return n;
  }

};
} // namespace

TEST_F(EditorPixels, DefaultEditorAtEveryScale)
{
  struct Case
  {
    float drawScale;
    int screenScale;
  };
  for (const Case& c : {Case{1.f, 1}, Case{1.5f, 1}, Case{1.f, 2}, Case{0.5f, 1}})
  {
    SCOPED_TRACE(c.drawScale);
    SCOPED_TRACE(c.screenScale);
    // The cases share one editor, so each sets both scales and relies on nothing from the case
    // before. The tick must then have work to do each time.
    g->Resize(600, 600, c.drawScale);
    g->SetScreenScale(c.screenScale);
    ASSERT_TRUE(g->OnDrawTick());
    ASSERT_NE(g->GetBackBuffer(), nullptr);
    // The buffer is in device pixels: a window 600 wide on a screen of scale 2 has 1200 of them.
    EXPECT_EQ(cairo_image_surface_get_width(g->GetBackBuffer()), g->WindowWidth() * c.screenScale);
    ExpectDefaultEditor();
  }
}

TEST_F(EditorPixels, TextsAreDrawnInTheirStrips)
{
  ASSERT_TRUE(g->OnDrawTick());
  EXPECT_TRUE(g->FontIsLoaded("Roboto-Regular"));
  EXPECT_GT(DarkPixels(dlg.Knob(kF1)->GetLabelBounds()), 20);
  EXPECT_GT(DarkPixels(dlg.Knob(kF1)->GetValueBounds()), 20);
  // The empty cell is the counter-check: background without text gives a count of zero.
  EXPECT_EQ(DarkPixels(IRECT(450, 350, 550, 450)), 0);
}

TEST_F(EditorPixels, ALabelWiderThanItsSquareIsDrawnWholeAndKeptByItsNeighbour)
{
  ASSERT_TRUE(g->OnDrawTick());
  // The strip bounds cover the square's width, while the draw area also covers letters that reach
  // past it. The difference between the two is what this test looks at.
  const IRECT label = dlg.Knob(kReleaseSpeed)->GetLabelBounds();
  const IRECT area = dlg.Knob(kReleaseSpeed)->GetDrawArea();
  ASSERT_LT(area.L, label.L);
  // These are the parts of the draw area outside the square, at the label's height. The right one
  // lies over the square of the neighbour, F3 Fade, which is redrawn below.
  const IRECT left(area.L, label.T, label.L, label.B), right(label.R, label.T, area.R, label.B);
  const int inLeft = DarkPixels(left), inRight = DarkPixels(right);
  EXPECT_GT(inLeft, 0);
  EXPECT_GT(inRight, 0);

  // The knob beside it redraws its own square; the overhanging letters stay.
  dlg.Knob(kF3Fade)->SetValueFromDelegate(0.9);
  ASSERT_TRUE(g->OnDrawTick());
  EXPECT_EQ(DarkPixels(right), inRight);
  // A redraw of the long label's knob repaints it the same.
  dlg.Knob(kReleaseSpeed)->SetValueFromDelegate(0.1);
  ASSERT_TRUE(g->OnDrawTick());
  // Equal counts show that the old letters were covered before the new ones were drawn. Painting
  // twice over the same place would darken their soft edges.
  EXPECT_EQ(DarkPixels(left), inLeft);
  EXPECT_EQ(DarkPixels(right), inRight);
}

TEST_F(EditorPixels, OnlyWhatWasMarkedIsRedrawnIntoTheKeptBuffer)
{
  ASSERT_TRUE(g->OnDrawTick());
  // With no new marks the second tick draws nothing.
  EXPECT_FALSE(g->OnDrawTick());

  // A mark in the margin survives the redrawing of a knob.
  cairo_surface_t* s = g->GetBackBuffer();
  // Cairo needs a flush before its pixels are written directly and a dirty mark afterwards, or it
  // may work from outdated contents.
  cairo_surface_flush(s);
  const uint32_t red = 0xffff0000u;
  // Row 10 starts at ten strides, and each pixel takes four bytes, so this is the pixel at 10, 10,
  // well clear of the knobs.
  std::memcpy(cairo_image_surface_get_data(s) + 10 * cairo_image_surface_get_stride(s) + 4 * 10, &red, 4);
  cairo_surface_mark_dirty(s);

  float x = dlg.Knob(kF1)->GetWidgetBounds().MW(), y = dlg.Knob(kF1)->GetWidgetBounds().MH();
  const float arc = Radius(kF1) * 0.8f + 3.f;
  EXPECT_GT(AtAngle(kF1, 60.f, arc).R, 110);
  g->OnMouseDown(x, y, IMouseMod(true));
  // 200 units up add 0.5 to F1's 0.25. At 0.75 the arc ends at -135 + 0.75 * 270 = 67.5 degrees,
  // just past the 60 tested.
  g->OnMouseDrag(x, y - 200.f, 0.f, -200.f, IMouseMod(true));
  ASSERT_TRUE(g->OnDrawTick());
  // Held: the light-grey inner disc; the arc now reaches past 60 degrees.
  EXPECT_EQ(At(x, y), IColor(255, 240, 240, 240));
  EXPECT_LT(AtAngle(kF1, 60.f, arc).R, 40);
  // The red pixel would be gone if the tick had repainted the background or begun a new buffer.
  EXPECT_EQ(g->GetPixel(10, 10), IColor(255, 255, 0, 0));

  g->OnMouseUp(x, y - 200.f, IMouseMod(true));
  ASSERT_TRUE(g->OnDrawTick());
  EXPECT_EQ(At(x, y), IColor(255, 200, 200, 200));
  EXPECT_EQ(g->GetPixel(10, 10), IColor(255, 255, 0, 0));
}

TEST_F(EditorPixels, WritesThePNGOfTheEditor)
{
  const std::string path = ::testing::TempDir() + "sonderlow_editor_test.png";
  g->Resize(600, 600, 1.5f);
  // No tick has run since the resize, so writing the file has to bring the picture up to date
  // itself.
  ASSERT_TRUE(g->WritePNG(path.c_str()));
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  // Cairo returns an error surface, not null, when a file cannot be read, so the status is tested
  // before any pixel is touched.
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 900);
  EXPECT_EQ(cairo_image_surface_get_height(png), 900);
  const IRECT& d = dlg.Knob(kF1)->GetWidgetBounds();
  uint32_t px;
  std::memcpy(&px, cairo_image_surface_get_data(png) + static_cast<int>(d.MH() * 1.5f) * cairo_image_surface_get_stride(png) +
                       4 * static_cast<int>(d.MW() * 1.5f),
              4);
  // The pixel at the dial's centre is the body colour: 0xc8 is 200 in each channel, with full
  // alpha.
  EXPECT_EQ(px, 0xffc8c8c8u);
  cairo_surface_destroy(png);
  std::remove(path.c_str());

  EXPECT_FALSE(g->WritePNG("/nonexistent-folder/editor.png"));
}

TEST(GraphicsFonts, AMissingFontIsReportedAndTextsFallBack)
{
  RecordingDelegate dlg;
  IGraphicsLinux* g = dlg.Open();
  ASSERT_NE(g, nullptr);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(g->LoadFont("NoSuchFont", "NoSuchFont.ttf"));
  // The message goes to standard output, which is captured around the call so that its exact text
  // can be compared.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Could not locate font NoSuchFont.ttf\n");
  EXPECT_FALSE(g->FontIsLoaded("NoSuchFont"));

  IText text(19.f, COLOR_BLACK, "NoSuchFont", EAlign::Center, EVAlign::Top);
  IRECT box(0, 0, 100, 100);
  // Measuring also changes the box to the bounds of the text. The limits on its height are loose,
  // because the fallback font depends on the system.
  const float w = g->MeasureText(text, "Attack Length", box);
  EXPECT_GT(w, 30.f);
  EXPECT_GE(box.H(), 19.f - 1e-3f);
  EXPECT_LT(box.H(), 30.f);
  EXPECT_EQ(box.T, 0.f);
}

TEST(GraphicsFonts, TheFontIsFoundBesideTheModuleAndLoadedOnce)
{
  RecordingDelegate dlg;
  IGraphicsLinux* g = dlg.Open();
  ASSERT_NE(g, nullptr);
  std::string path;
  ASSERT_TRUE(g->LocateResource("Roboto-Regular.ttf", "ttf", path));
  // The path starts from the module's own folder, so the result does not depend on the directory
  // the tests are run from.
  EXPECT_EQ(path, IGraphicsLinux::GetModuleDir() + "/../Resources/Roboto-Regular.ttf");
  EXPECT_FALSE(g->LocateResource("NoSuchFont.ttf", "ttf", path));
  EXPECT_FALSE(g->LocateResource("", "ttf", path));

  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  // Once read, the id is served from the cache whatever the file name.
  EXPECT_TRUE(g->LoadFont("Roboto-Regular", "NoSuchFont.ttf"));
  // The silence matters: a second lookup, with a file name that does not exist, would have printed
  // the message for a missing font.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}
