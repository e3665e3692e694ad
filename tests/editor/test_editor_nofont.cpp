// The editor opens without its font: texts in a fallback font, every knob working.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "test_editor_delegate.h"

using namespace iplug::igraphics;

// The system's font lookup, which the fallback font goes through, keeps a
// few bytes of its configuration for the whole process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
  return "leak:libfontconfig.so\n";
}

TEST(EditorWithoutFont, OpensWithAFallbackFontAndEveryKnobWorks)
{
  RecordingDelegate dlg;
  ::testing::internal::CaptureStdout();
  IGraphicsLinux* g = dlg.Open();
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_NE(g, nullptr);
  std::string path;
  if (g->FontIsLoaded("Roboto-Regular"))
    GTEST_SKIP() << "the font is installed where every program finds it";

  EXPECT_EQ(out, "Could not locate font Roboto-Regular.ttf\n");
  ASSERT_EQ(g->NControls(), 20);
  for (int i = 0; i < kNumParams; ++i)
  {
    SCOPED_TRACE(i);
    IVKnobControl* knob = dlg.Knob(i);
    ASSERT_NE(knob, nullptr);
    const IRECT& dial = knob->GetWidgetBounds();
    EXPECT_GT(dial.H(), 40.f);
    EXPECT_GT(knob->GetLabelBounds().H(), 10.f);
    dlg.calls.clear();
    g->OnMouseDown(dial.MW(), dial.MH(), IMouseMod(true));
    g->OnMouseDrag(dial.MW(), dial.MH() - 40.f, 0.f, -40.f, IMouseMod(true));
    g->OnMouseUp(dial.MW(), dial.MH() - 40.f, IMouseMod(true));
    ASSERT_EQ(dlg.calls.size(), 4u);
    EXPECT_EQ(dlg.calls.front().kind, HostCall::kBegin);
    EXPECT_EQ(dlg.calls.back().kind, HostCall::kEnd);
  }
  EXPECT_TRUE(g->OnDrawTick());
  EXPECT_EQ(g->GetPixel(25, 25), IColor(255, 127, 127, 127));
}
