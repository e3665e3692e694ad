/*
 * Holds what editor controls share: a value kept in [0, 1], its exchange with the delegate, and a
 * dirty mark that the next drawing tick of IGraphics picks up. Edits made in the editor pass
 * through SetDirty(true) to the delegate, while host values come in through SetValueFromDelegate
 * and are not sent back. The background panel and the corner handle build on this, and the handle
 * sizes itself only once its UI is set.
 */
#include "IControl.h"

#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"

namespace iplug
{
namespace igraphics
{
IControl::IControl(const IRECT& bounds, int paramIdx) : mRECT(bounds), mTargetRECT(bounds), mParamIdx(paramIdx) {}

IControl::~IControl() = default;

void IControl::OnAttached()
{
  OnInit();
  OnResize();
  OnRescale();
}

const IParam* IControl::GetParam() const
{
  return mDelegate && mParamIdx != kNoParameter ? mDelegate->GetParam(mParamIdx) : nullptr;
}

void IControl::SetValue(double value)
{
  // A NaN would survive the clip below and end up as a parameter value.
  if (value != value)
    return;
  mValue = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

void IControl::SetValueFromDelegate(double value)
{
  // While the user holds this control, host values are dropped, so an echo of the drag cannot pull
  // it back.
  if (mGraphics && mGraphics->GetControlInCapture() == this)
    return;
  if (value == mValue)
    return;
  SetValue(value);
  SetDirty(false);
}

void IControl::SetValueToDefault()
{
  const IParam* param = GetParam();
  if (!param)
    return;
  // The begin and end calls bracket the value that SetDirty sends, so the delegate sees one
  // complete edit.
  mDelegate->BeginInformHostOfParamChangeFromUI(mParamIdx);
  SetValue(param->GetDefault(true));
  SetDirty(true);
  mDelegate->EndInformHostOfParamChangeFromUI(mParamIdx);
}

void IControl::SetDirty(bool triggerAction)
{
  mDirty = true;
  // Controls without a parameter are only marked for redrawing.
  if (triggerAction && mDelegate && GetParam())
    mDelegate->SendParameterValueFromUI(mParamIdx, mValue);
}

IPanelControl::IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame)
  : IControl(bounds), mPattern(pattern), mDrawFrame(drawFrame)
{
  mIgnoreMouse = true;
}

void IPanelControl::Draw(IGraphics& g)
{
  g.PatternFill(mPattern, mRECT);
  if (mDrawFrame)
    g.DrawRect(COLOR_BLACK, mRECT);
}

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
  : IControl(graphicsBounds.GetFromBottom(size).GetFromRight(size)), mSize(size),
    mInitialGraphicsBounds(graphicsBounds), mColor(color), mMouseOverColor(mouseOverColor), mDragColor(dragColor)
{
}

void ICornerResizerControl::Draw(IGraphics& g)
{
  const IRECT& r = mRECT;
  const IColor& c = g.ResizeGestureInProgress() ? mDragColor : (mMouseOver ? mMouseOverColor : mColor);
  g.FillTriangle(c, r.L, r.B, r.R, r.T, r.R, r.B);
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)x;
  (void)y;
  IGraphics* ui = GetUI();
  if (!ui)
    return;
  if (mod.S || mod.R)
    ui->Resize(static_cast<int>(mInitialGraphicsBounds.W()), static_cast<int>(mInitialGraphicsBounds.H()), 1.f);
  else
    ui->StartResizeGesture();
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  (void)x;
  (void)y;
  (void)mod;
  // Only the first move onto the handle saves the pointer shape; a second save would store
  // SIZENWSE itself as the one to restore.
  if (mMouseOver)
    return;
  if (IGraphics* ui = GetUI())
    mPrevCursorType = ui->SetMouseCursor(ECursor::SIZENWSE);
  mMouseOver = true;
  SetDirty(false);
}

void ICornerResizerControl::OnMouseOut()
{
  if (!mMouseOver)
    return;
  if (IGraphics* ui = GetUI())
    ui->SetMouseCursor(mPrevCursorType);
  mMouseOver = false;
  SetDirty(false);
}

void ICornerResizerControl::OnRescale()
{
  IGraphics* ui = GetUI();
  if (!ui)
    return;
  // Dividing by the draw scale cancels it on screen: a size of 20 at scale 2 gives 10 editor
  // units, which is 20 view points.
  const float side = mSize / ui->GetDrawScale();
  SetTargetAndDrawRECTs(ui->GetBounds().GetFromBottom(side).GetFromRight(side));
}
} // namespace igraphics
} // namespace iplug
