/*
 * Builds the editor: one function creates the Linux graphics object, the other fills it with a
 * grey panel and a knob for each parameter. The layout comes from a table of offsets from the
 * centre, so moving a knob means changing its row alone.
 */
#include "SonderlowEditor.h"

#include <memory>

#include "IGraphics/Controls/IControls.h"
#include "IGraphics/Platforms/IGraphicsLinux.h"
#include "Sonderlow.h"
#include "config.h"

using namespace iplug::igraphics;

IGraphics* MakeGraphics(iplug::IGEditorDelegate& dlg, int width, int height, int fps, float scale)
{
  // The unique_ptr frees the object if SetBundleID throws; after the release the caller owns it.
  std::unique_ptr<IGraphicsLinux> graphics(new IGraphicsLinux(dlg, width, height, fps, scale));
  graphics->SetBundleID(BUNDLE_ID);
  return graphics.release();
}

namespace
{
// The knobs in the order they are attached, with the shifts of their
// 100-unit squares from the centre of the editor.
struct KnobPlace
{
  EParams param;
  bool shiftH;
  float dx;
  float dy;
};

// Columns and rows are 100 units apart, the size of a knob, so neighbours touch but do not
// overlap. The cell at (200, 100) is free.
constexpr KnobPlace kKnobs[] = {
  {kF1, false, 0.f, -200.f},
  {kF2, false, 0.f, -100.f},
  {kF3, false, 0.f, 0.f},
  {kF4, false, 0.f, 100.f},
  {kF1Fade, true, -100.f, -200.f},
  {kF2Fade, true, -100.f, -100.f},
  {kF3Fade, true, -100.f, 0.f},
  {kF4Fade, true, -100.f, 100.f},
  {kGate, true, -200.f, -200.f},
  {kAttackSpeed, true, -200.f, -100.f},
  {kReleaseSpeed, true, -200.f, 0.f},
  {kOctave, true, -200.f, 100.f},
  {kSlide, true, 100.f, -200.f},
  {kRangeLow, true, 100.f, -100.f},
  {kRangeHigh, true, 100.f, 0.f},
  {kResponse, true, 100.f, 100.f},
  {kAttackPeak, true, 200.f, -200.f},
  {kAttackLength, true, 200.f, -100.f},
  {kDecayLength, true, 200.f, 0.f},
};
// Checks only the count; a parameter listed twice in place of another would still compile.
static_assert(sizeof(kKnobs) / sizeof(kKnobs[0]) == kNumParams, "one knob per parameter");
} // namespace

void LayoutEditor(IGraphics* pGraphics)
{
  if (!pGraphics)
    return;
  pGraphics->AttachCornerResizer(EUIResizerMode::Scale, false);
  pGraphics->AttachPanelBackground(IPattern(COLOR_GRAY));
  // Without the font the knobs draw their texts in a fallback font.
  pGraphics->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  const IRECT b = pGraphics->GetBounds();

  for (const KnobPlace& k : kKnobs)
  {
    // A height of 0 makes the rectangle square. Negative dy then moves it up.
    IRECT r = b.GetCentredInside(100.f, 0.f);
    if (k.shiftH)
      r = r.GetHShifted(k.dx);
    r = r.GetVShifted(k.dy);
    // The graphics object takes ownership of the control.
    pGraphics->AttachControl(new IVKnobControl(r, k.param, "", DEFAULT_STYLE, false, false, -135.f, 135.f, -135.f,
                                               EDirection::Vertical, 4.0),
                             kNoTag, "");
  }
}
