/*
 * Runs the editor between a platform and a drawing back end, both supplied by subclasses.
 * ContextReady starts it by making the buffer and running the layout. A press goes to the topmost
 * control under the pointer, which holds the capture until release, and an edit of a bound
 * parameter is bracketed by begin and end calls to the delegate. Controls mark themselves dirty,
 * and OnDrawTick repaints the marked areas back to front. Resize clips the new size, then informs
 * handle, delegate, window, controls and buffer in that order.
 */
#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "IGraphicsEditorDelegate.h"

namespace iplug
{
namespace igraphics
{
namespace
{
using FontData = std::shared_ptr<const std::vector<unsigned char>>;

// Font files read so far, by font id, for every context of the process. Never
// freed: contexts of other instances may still use the data.
struct FontDataCache
{
  std::mutex mutex;
  std::map<std::string, FontData> fonts;
};

FontDataCache& GetFontDataCache()
{
  static FontDataCache* cache = new FontDataCache;
  return *cache;
}

FontData ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return nullptr;
  auto data = std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
  if (in.bad() || data->empty())
    return nullptr;
  return data;
}
} // namespace

// Size and scale may later range from half to twice the values given here: a width of 600 allows
// 300 to 1200.
IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
  : mDelegate(&dlg), mWidth(w), mHeight(h), mMinWidth(w / 2), mMaxWidth(w * 2), mMinHeight(h / 2),
    mMaxHeight(h * 2), mDrawScale(scale), mMinScale(scale / 2.f), mMaxScale(scale * 2.f), mFPS(fps > 0 ? fps : 25)
{
}

IGraphics::~IGraphics() = default;

ECursor IGraphics::SetMouseCursor(ECursor cursor)
{
  const ECursor previous = mCursorType;
  mCursorType = cursor;
  return previous;
}

void IGraphics::DrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin, float rMax,
                               float thickness)
{
  const float rad = angle * static_cast<float>(M_PI) / 180.f;
  // Zero points up and y grows downwards, hence sine for x and minus cosine for y: 90 degrees
  // around (50, 50) with rMax 10 ends at (60, 50).
  const float s = std::sin(rad), c = std::cos(rad);
  DrawLine(color, cx + rMin * s, cy - rMin * c, cx + rMax * s, cy - rMax * c, thickness);
}

bool IGraphics::LoadFont(const char* fontID, const char* fileName)
{
  if (!fontID || !fileName)
    return false;

  FontDataCache& cache = GetFontDataCache();
  FontData data;
  {
    // The lookup is by id alone, so once an id is cached fileName is not consulted. The lock is
    // not held while a file is read.
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.fonts.find(fontID);
    if (it != cache.fonts.end())
      data = it->second;
  }
  if (data)
    return LoadAPIFont(fontID, data);

  std::string path;
  if (LocateResource(fileName, "ttf", path))
    data = ReadFile(path);
  if (!data)
  {
    std::printf("Could not locate font %s\n", fileName);
    std::fflush(stdout);
    return false;
  }
  // Only data the back end could use is kept for later openings.
  if (!LoadAPIFont(fontID, data))
    return false;
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.fonts.emplace(fontID, data);
  return true;
}

bool IGraphics::OnDrawTick()
{
  const float scale = GetTotalScale();
  IRECTList areas;
  ForAllControls([&areas, scale](IControl& c) {
    // Hidden controls count too: Hide marks them dirty, and what lay beneath must be repainted.
    if (c.IsDirty())
      areas.Add(c.GetDrawArea().GetPixelAligned(scale));
  });
  // When BeginFrame fails the marks stay set, so the next tick tries again.
  if (areas.Size() == 0 || !BeginFrame())
    return false;

  for (const IRECT& area : areas)
  {
    // Clean controls touching the area are redrawn as well, in list order, because a marked one
    // may lie under or over them.
    for (auto& c : mControls)
    {
      if (!c->IsHidden() && c->GetDrawArea().Intersects(area))
        DrawControl(*c, area);
    }
    if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->GetRECT().Intersects(area))
      DrawControl(*mCornerResizer, area);
  }
  EndFrame(areas);
  SetAllControlsClean();
  return true;
}

void IGraphics::DrawControl(IControl& control, const IRECT& area)
{
  // Each control draws only inside its own area, so one that is redrawn
  // alone never paints over its neighbours.
  const IRECT clip = control.GetDrawArea().GetPixelAligned(GetTotalScale()).Intersect(area);
  if (clip.W() <= 0.f || clip.H() <= 0.f)
    return;
  PrepareRegion(clip);
  control.Draw(*this);
  CompleteRegion(clip);
}

IControl* IGraphics::GetMouseControl(float x, float y, bool includeResizer) const
{
  if (includeResizer && mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->GetRECT().Contains(x, y))
    return mCornerResizer.get();
  // Searching from the back finds the control drawn last, the topmost one. Hidden, disabled and
  // mouse-ignoring controls let the event through to those below.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
  {
    IControl& c = **it;
    if (!c.IsHidden() && !c.IsDisabled() && !c.GetIgnoreMouse() && c.GetTargetRECT().Contains(x, y))
      return &c;
  }
  return nullptr;
}

void IGraphics::ReleaseMouseCapture()
{
  IControl* c = mMouseCapture;
  if (!c)
    return;
  // Cleared before the callbacks, so a release triggered from within them finds nothing to do.
  mMouseCapture = nullptr;
  // A knob held at this moment finishes its gesture as a release would, so
  // that the host never sees a begin without an end.
  if (c->GetParam())
  {
    c->OnMouseUp(mMouseDownX, mMouseDownY, IMouseMod());
    mDelegate->EndInformHostOfParamChangeFromUI(c->GetParamIdx());
  }
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDownX = x;
  mMouseDownY = y;
  // A press while a control still holds the mouse means its release was lost.
  ReleaseMouseCapture();

  IControl* c = GetMouseControl(x, y, true);
  if (!c)
    return;
  if (mod.R && c != mCornerResizer.get() && c->GetParam())
  {
    PopupHostContextMenuForParam(c, c->GetParamIdx(), x, y);
    return;
  }
  // Capture and begin come before the control's handler, so a value it sends falls inside the
  // edit, and a Resize it triggers can release the capture again.
  mMouseCapture = c;
  if (c->GetParam())
    mDelegate->BeginInformHostOfParamChangeFromUI(c->GetParamIdx());
  c->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  if (IControl* c = mMouseCapture)
  {
    // The control still holds the capture here, so host echoes of its last value are ignored.
    c->OnMouseUp(x, y, mod);
    mMouseCapture = nullptr;
    if (c->GetParam())
      mDelegate->EndInformHostOfParamChangeFromUI(c->GetParamIdx());
  }
  if (mResizingInProcess)
  {
    mResizingInProcess = false;
    if (mGUISizeMode == EUIResizerMode::Scale)
    {
      // Resize tells only the handle about a new scale; the other controls learn it here, once the
      // drag has ended.
      ForAllControls([](IControl& c) {
        c.OnRescale();
        c.SetDirty(false);
      });
    }
  }
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  // Tested before the capture, because Resize releases the capture during the gesture and the flag
  // alone marks the drag.
  if (mResizingInProcess)
  {
    OnResizeGesture(x, y);
    return;
  }
  if (mMouseCapture && (dX != 0.f || dY != 0.f))
    mMouseCapture->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  if (mod.R)
  {
    OnMouseDown(x, y, mod);
    return;
  }
  mMouseDownX = x;
  mMouseDownY = y;
  ReleaseMouseCapture();
  if (IControl* c = GetMouseControl(x, y, true))
    c->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  if (IControl* c = GetMouseControl(x, y, true))
    c->OnMouseWheel(x, y, mod, d);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  if (!mCornerResizer)
    return;
  if (!mCornerResizer->IsHidden() && mCornerResizer->GetRECT().Contains(x, y))
    mCornerResizer->OnMouseOver(x, y, mod);
  else
    mCornerResizer->OnMouseOut();
}

void IGraphics::OnMouseOut()
{
  if (mCornerResizer)
    mCornerResizer->OnMouseOut();
}

void IGraphics::HideMouseCursor(bool hide, bool lock)
{
  if (hide == mCursorHidden)
    return;
  if (hide)
  {
    mCursorLock = lock;
    mCursorHidden = true;
    PlatformHideCursor(true, lock);
  }
  else
  {
    // The pointer moves back before it is shown, so it does not appear at the wrong place first.
    if (mCursorLock)
      MoveMouseCursor(mMouseDownX, mMouseDownY);
    mCursorHidden = false;
    PlatformHideCursor(false, mCursorLock);
    mCursorLock = false;
  }
}

void IGraphics::PopupHostContextMenuForParam(IControl* pControl, int paramIdx, float x, float y)
{
  (void)pControl;
  mDelegate->PopupHostContextMenuForParam(paramIdx, static_cast<int>(x * mDrawScale), static_cast<int>(y * mDrawScale));
}

void IGraphics::Resize(int w, int h, float scale, bool needsPlatformResize)
{
  // std::clamp would pass a NaN through, as its comparisons with the limits are false.
  if (!std::isfinite(scale))
    return;
  w = std::clamp(w, mMinWidth, mMaxWidth);
  h = std::clamp(h, mMinHeight, mMaxHeight);
  scale = std::clamp(scale, mMinScale, mMaxScale);
  if (w == mWidth && h == mHeight && scale == mDrawScale)
    return;

  ReleaseMouseCapture();
  mDrawScale = scale;
  mWidth = w;
  mHeight = h;
  // The handle reads the bounds and the scale, so both must already be the new ones.
  if (mCornerResizer)
    mCornerResizer->OnRescale();
  mDelegate->EditorResize();
  if (needsPlatformResize)
    PlatformResize(false);
  ForAllControls([](IControl& c) {
    c.OnResize();
    c.SetDirty(false);
  });
  DrawResize();
  // This destroys the controls and the handle, so a control that called Resize must not touch its
  // members afterwards.
  if (mLayoutOnResize)
  {
    RemoveAllControls();
    mDelegate->LayoutUI(this);
  }
}

void IGraphics::OnResizeGesture(float x, float y)
{
  if (!mResizingInProcess)
    return;
  if (mGUISizeMode == EUIResizerMode::Scale)
  {
    if (mMouseDownX <= 0.f || mMouseDownY <= 0.f)
      return;
    // x is in units of the current scale, mMouseDownX in those at the press. Pressed at (390, 290)
    // and dragged at scale 1 to (585, 500), the ratios are 1.5 and about 1.72, and the smaller
    // wins. At the new scale the same spot reads x = 390, which gives 1.5 again, so the size holds
    // still.
    const float scaleX = (x * mDrawScale) / mMouseDownX;
    const float scaleY = (y * mDrawScale) / mMouseDownY;
    Resize(mWidth, mHeight, std::min(scaleX, scaleY));
  }
  else
  {
    Resize(static_cast<int>(x), static_cast<int>(y), mDrawScale);
  }
}

void IGraphics::SetScreenScale(int scale)
{
  mScreenScale = scale < 1 ? 1 : scale;
  DrawResize();
  SetAllControlsDirty();
}

void IGraphics::ContextReady(int screenScale)
{
  SetScreenScale(screenScale);
  mDelegate->LayoutUI(this);
}

void IGraphics::AttachCornerResizer(EUIResizerMode sizeMode, bool layoutOnResize)
{
  AttachCornerResizer(new ICornerResizerControl(GetBounds(), 20.f), sizeMode, layoutOnResize);
}

void IGraphics::AttachCornerResizer(ICornerResizerControl* pControl, EUIResizerMode sizeMode, bool layoutOnResize)
{
  mCornerResizer.reset(pControl);
  mGUISizeMode = sizeMode;
  mLayoutOnResize = layoutOnResize;
  // Delegate and UI must be set before OnAttached: without a UI the handle cannot compute its
  // square.
  pControl->SetDelegate(*mDelegate);
  pControl->SetUI(this);
  pControl->OnAttached();
}

void IGraphics::AttachPanelBackground(const IPattern& color)
{
  std::unique_ptr<IControl> panel(new IPanelControl(GetBounds(), color));
  panel->SetDelegate(*mDelegate);
  panel->SetUI(this);
  IControl* p = panel.get();
  mControls.insert(mControls.begin(), std::move(panel));
  p->OnAttached();
}

IControl* IGraphics::AttachControl(IControl* pControl, int ctrlTag, const char* group)
{
  std::unique_ptr<IControl> owned(pControl);
  pControl->SetTagAndGroup(ctrlTag, group);
  pControl->SetDelegate(*mDelegate);
  pControl->SetUI(this);
  mControls.push_back(std::move(owned));
  pControl->OnAttached();
  return pControl;
}

void IGraphics::RemoveAllControls()
{
  // The release calls into the captured control, so it has to run before the controls are
  // destroyed; it also keeps mMouseCapture from dangling.
  ReleaseMouseCapture();
  HideMouseCursor(false);
  mResizingInProcess = false;
  mControls.clear();
  mCornerResizer.reset();
}

void IGraphics::ForAllControls(const std::function<void(IControl&)>& func)
{
  // func must not attach or remove controls, which would invalidate this loop.
  for (auto& c : mControls)
    func(*c);
  if (mCornerResizer)
    func(*mCornerResizer);
}

void IGraphics::SetAllControlsDirty()
{
  // False keeps the values from being sent to the delegate as edits.
  ForAllControls([](IControl& c) { c.SetDirty(false); });
}

void IGraphics::SetAllControlsClean()
{
  ForAllControls([](IControl& c) { c.SetClean(); });
}

void IGraphics::SetControlValueFromDelegate(int paramIdx, double normalizedValue)
{
  for (auto& c : mControls)
  {
    if (c->GetParamIdx() == paramIdx)
      c->SetValueFromDelegate(normalizedValue);
  }
}
} // namespace igraphics
} // namespace iplug
