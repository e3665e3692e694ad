/*
 * Turns mouse movement into a parameter value and draws that value as a dial with two text strips.
 * The mouse handlers change mValue through SetValue and then call SetDirty, which also reformats
 * the value text. OnResize divides the square into label, value and dial areas, and Draw only
 * reads those areas, so a layout has to come before the first draw. The angle is worked out from
 * mValue at each draw and is not stored.
 */
#include "IControls.h"

#include <algorithm>

#include "../IGraphics.h"
#include "../IGraphicsEditorDelegate.h"

namespace iplug
{
namespace igraphics
{
// A null label becomes an empty string, since std::string cannot be built from null. The draw area
// starts as the full bounds so that it is usable before the first OnResize.
IVKnobControl::IVKnobControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                             bool valueIsEditable, bool valueInWidget, float a1, float a2, float aAnchor,
                             EDirection direction, double gearing)
  : IControl(bounds, paramIdx), mLabelStr(label ? label : ""), mStyle(style), mValueIsEditable(valueIsEditable),
    mValueInWidget(valueInWidget), mAngle1(a1), mAngle2(a2), mAnchorAngle(aAnchor), mDirection(direction),
    mGearing(gearing), mDrawArea(bounds)
{
}

void IVKnobControl::OnInit()
{
  const IParam* param = GetParam();
  // An empty label means that the parameter's own name is shown.
  if (mLabelStr.empty() && param)
    mLabelStr = param->GetNameForHost();
  UpdateValueStr();
}

void IVKnobControl::UpdateValueStr()
{
  // Without a parameter the text keeps its previous content.
  if (const IParam* param = GetParam())
  {
    WDL_String s;
    param->GetDisplayForHostWithLabel(s);
    mValueStr = s.Get();
  }
}

void IVKnobControl::SetDirty(bool triggerAction)
{
  // The text is formatted from the parameter, not from mValue, so it is refreshed after the base
  // call and any action that sets off.
  IControl::SetDirty(triggerAction);
  UpdateValueStr();
}

void IVKnobControl::OnResize()
{
  IRECT r = mRECT;
  mDrawArea = mRECT;
  IGraphics* ui = GetUI();
  // The label takes its strip from the top, the value from the bottom, and the dial gets the rest.
  // Without a graphics context no text can be measured, so the dial takes the whole square.
  if (ui && mStyle.showLabel)
  {
    IRECT box = r;
    const float labelWidth = ui->MeasureText(mStyle.labelText, mLabelStr.c_str(), box);
    mLabelBounds = r.GetFromTop(box.H());
    // A label wider than the square ("Release Speed") reaches into the
    // margins beside it rather than being cut off.
    if (labelWidth > mRECT.W())
    {
      // Half the excess goes on each side, plus one unit of margin: a label 100 wide over a square
      // 60 wide gives 0.5 * 40 + 1 = 21.
      const float overhang = 0.5f * (labelWidth - mRECT.W()) + 1.f;
      mDrawArea.L -= overhang;
      mDrawArea.R += overhang;
    }
    r = r.GetReducedFromTop(box.H());
  }
  if (ui && mStyle.showValue && !mValueInWidget)
  {
    // Aligned to the bottom, centred, as wide as the text.
    IRECT box = r;
    ui->MeasureText(mStyle.valueText, mValueStr.c_str(), box);
    mValueBounds = box;
    r = r.GetReducedFromBottom(box.H());
  }
  mWidgetBounds = r.GetScaledAboutCentre(mStyle.widgetFrac);
  SetTargetRECT(mWidgetBounds);
}

float IVKnobControl::GetAngle() const
{
  // With the default angles of -135 and 135, a value of 0.25 gives -135 + 0.25 * 270 = -67.5
  // degrees.
  return mAngle1 + static_cast<float>(mValue) * (mAngle2 - mAngle1);
}

void IVKnobControl::Draw(IGraphics& g)
{
  const IVColorSpec& c = mStyle.colorSpec;
  g.FillRect(c.GetColor(kBG), mRECT);

  const float cx = mWidgetBounds.MW(), cy = mWidgetBounds.MH();
  const float radius = 0.5f * std::min(mWidgetBounds.W(), mWidgetBounds.H());
  const float angle = GetAngle();

  // DrawArc draws nothing unless its second angle is the larger, so the two are sorted. With the
  // anchor at 0 and the pointer at -90, the arc runs from -90 to 0.
  g.DrawArc(c.GetColor(kX1), cx, cy, radius * 0.8f + 3.f, std::min(mAnchorAngle, angle), std::max(mAnchorAngle, angle),
            2.f);
  if (mStyle.drawShadows)
    g.FillCircle(c.GetColor(kSH), cx + mStyle.shadowOffset, cy + mStyle.shadowOffset, radius * 0.8f);
  g.FillCircle(c.GetColor(kFG), cx, cy, radius * 0.8f);
  if (mStyle.drawFrame)
    g.DrawCircle(c.GetColor(kFR), cx, cy, radius * 0.8f, mStyle.frameThickness);
  g.DrawCircle(c.GetColor(kHL), cx, cy, radius * 0.7f, 1.f);
  if (mMouseDown)
    g.FillCircle(c.GetColor(kPR), cx, cy, radius * 0.7f);
  // The minimum width of 1 keeps the pointer visible when the style's frame is thinner than that.
  g.DrawRadialLine(c.GetColor(kFR), cx, cy, angle, radius * 0.6f, radius * 0.8f, std::max(mStyle.frameThickness, 1.f));

  if (mStyle.showLabel)
    g.DrawText(mStyle.labelText, mLabelStr.c_str(), mLabelBounds);
  if (mStyle.showValue)
    g.DrawText(mStyle.valueText, mValueStr.c_str(), mValueBounds);
}

void IVKnobControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x;
  (void)y;
  (void)mod;
  mMouseDown = true;
  if (mStyle.hideCursor && GetUI())
    GetUI()->HideMouseCursor(true, true);
}

void IVKnobControl::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  (void)x;
  (void)y;
  (void)mod;
  if (mStyle.hideCursor && GetUI())
    GetUI()->HideMouseCursor(false);
  // Cleared before the redraw is requested, so that the next draw leaves out the pressed disc.
  mMouseDown = false;
  SetDirty(true);
}

void IVKnobControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  (void)x;
  (void)y;
  const double gearing = (mod.S || mod.C) ? mGearing * 10.0 : mGearing;
  // T - B is negative, so moving up, where dY is negative, raises the value. With a height of 100
  // and a gearing of 4, dY = -10 adds -10 / -100 / 4 = 0.025.
  if (mDirection == EDirection::Vertical)
    SetValue(mValue + static_cast<double>(dY) / static_cast<double>(mRECT.T - mRECT.B) / gearing);
  else
    SetValue(mValue + static_cast<double>(dX) / static_cast<double>(mRECT.R - mRECT.L) / gearing);
  SetDirty(true);
}

void IVKnobControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  (void)x;
  (void)y;
  (void)mod;
  mMouseDown = false;
  SetValueToDefault();
}

void IVKnobControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  (void)x;
  (void)y;
  if (!GetParam())
    return;
  const double step = (mod.S || mod.C) ? 0.001 : 0.01;
  // The begin and end calls bracket the change, so the host sees each wheel event as a complete
  // gesture. Both need a parameter index, hence the early return above.
  mDelegate->BeginInformHostOfParamChangeFromUI(mParamIdx);
  SetValue(mValue + step * static_cast<double>(d));
  SetDirty(true);
  mDelegate->EndInformHostOfParamChangeFromUI(mParamIdx);
}
} // namespace igraphics
} // namespace iplug
