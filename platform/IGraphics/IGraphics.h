#pragma once
// The editor's graphics context: its controls, mouse dispatch, resizing and
// redrawing, independent of the window system and of the drawing library.
//
// Units. Editor units are the layout's coordinates and never change with
// scaling; view points are editor units times the draw scale; device pixels
// are view points times the screen scale. Every mouse entry point below takes
// editor units: a platform divides its window coordinates (device pixels) by
// GetDrawScale() * GetScreenScale() before calling it.
//
// The seam to a platform (a window system), implemented by a subclass:
// - OpenWindow / CloseWindow / GetWindow: the native window;
// - PlatformResize: the window takes WindowWidth() by WindowHeight() view points;
// - PlatformHideCursor, MoveMouseCursor, SetMouseCursor: the pointer;
// - LocateResource, GetBundleID: finding files such as the font;
// - a drawing timer of FPS() ticks per second that calls OnDrawTick().
// The seam to a drawing library (the back end, also a subclass): the drawing
// primitives, text, fonts and the kept frame buffer (BeginFrame, PrepareRegion,
// CompleteRegion, EndFrame, DrawResize).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphicsStructs.h"

namespace iplug
{
class IGEditorDelegate;

namespace igraphics
{
class IGraphics
{
public:
  // fps of 0 or less means 25.
  IGraphics(IGEditorDelegate& dlg, int w, int h, int fps = 0, float scale = 1.f);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- Platform ----
  // Opens the native window inside pParent; returns it, or null.
  virtual void* OpenWindow(void* pParent) = 0;
  // Closes the window and destroys every control.
  virtual void CloseWindow() = 0;
  virtual void* GetWindow() = 0;
  virtual bool WindowIsOpen() { return GetWindow() != nullptr; }
  // The window takes WindowWidth() by WindowHeight() view points.
  virtual void PlatformResize(bool parentHasResized) { (void)parentHasResized; }
  // Hides or shows the pointer; with lock it stays in place while hidden.
  virtual void PlatformHideCursor(bool hide, bool lock) = 0;
  // Puts the pointer at a point in editor units.
  virtual void MoveMouseCursor(float x, float y) = 0;
  // Shows a pointer shape; returns the one shown before.
  virtual ECursor SetMouseCursor(ECursor cursor);
  // Finds a resource file by name; fills path and returns true when found.
  virtual bool LocateResource(const char* fileName, const char* type, std::string& path) = 0;
  virtual const char* GetBundleID() const { return ""; }
  // The delegate has sent the parameter values and restored the size after
  // the opening: a platform without a drawing timer draws now.
  virtual void OnEditorOpened() {}

  // ---- Drawing back end, all in editor units ----
  virtual void FillRect(const IColor& color, const IRECT& bounds) = 0;
  virtual void DrawRect(const IColor& color, const IRECT& bounds, float thickness = 1.f) = 0;
  virtual void FillCircle(const IColor& color, float cx, float cy, float r) = 0;
  virtual void DrawCircle(const IColor& color, float cx, float cy, float r, float thickness = 1.f) = 0;
  // Angles in degrees, 0 pointing up, positive clockwise; drawn from a1 clockwise to a2.
  virtual void DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, float thickness = 1.f) = 0;
  virtual void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness = 1.f) = 0;
  virtual void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3) = 0;
  virtual void PatternFill(const IPattern& pattern, const IRECT& bounds) { FillRect(pattern.GetStopColor(), bounds); }
  // A line at an angle (as DrawArc) from radius rMin to rMax.
  void DrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin, float rMax, float thickness = 1.f);
  // Fills bounds with the text's box (advance width by line height) aligned
  // within bounds as the text says; returns the width.
  virtual float MeasureText(const IText& text, const char* str, IRECT& bounds) = 0;
  virtual void DrawText(const IText& text, const char* str, const IRECT& bounds) = 0;

  // Loads a font file once per process and registers it here under fontID.
  // On failure writes "Could not locate font <file>" to standard output and
  // returns false; texts in a font that is not registered use a fallback font.
  bool LoadFont(const char* fontID, const char* fileName);

  // ---- Drawing ticks ----
  // Redraws what was marked since the last tick into the kept buffer and
  // presents it; returns false when nothing was marked or nothing could be drawn.
  bool OnDrawTick();
  int FPS() const { return mFPS; }

  // ---- Mouse, in editor units ----
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  // dX, dY: the movement since the previous event; a control ignores an event
  // without movement, a resize gesture takes every position.
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  // The second press of a double click, instead of OnMouseDown.
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  // d: the wheel's vertical delta as the system reports it.
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  // The pointer moved with no button held.
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  // The pointer left the window.
  void OnMouseOut();

  // Hides or shows the pointer for a control; showing it after a locked
  // hide puts it back at the last mouse-down point.
  void HideMouseCursor(bool hide = true, bool lock = true);
  bool CursorIsHidden() const { return mCursorHidden; }
  ECursor GetMouseCursor() const { return mCursorType; }

  // Asks the host for a parameter's context menu at a point in editor units.
  void PopupHostContextMenuForParam(IControl* pControl, int paramIdx, float x, float y);

  // ---- Size and scale ----
  // Clips to the limits; does nothing when nothing changes.
  void Resize(int w, int h, float scale, bool needsPlatformResize = true);
  void StartResizeGesture() { mResizingInProcess = true; }
  // A drag of the corner handle to (x, y) in editor units at the current scale.
  void OnResizeGesture(float x, float y);
  bool ResizeGestureInProgress() const { return mResizingInProcess; }
  EUIResizerMode GetResizerMode() const { return mGUISizeMode; }
  // The device pixels per view point; remakes the buffer and redraws all.
  void SetScreenScale(int scale);

  IRECT GetBounds() const { return IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)); }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // The window's side in view points: the truncated 32-bit float product.
  int WindowWidth() const { return static_cast<int>(static_cast<float>(mWidth) * mDrawScale); }
  int WindowHeight() const { return static_cast<int>(static_cast<float>(mHeight) * mDrawScale); }
  float GetDrawScale() const { return mDrawScale; }
  int GetScreenScale() const { return mScreenScale; }
  float GetTotalScale() const { return mDrawScale * static_cast<float>(mScreenScale); }
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }
  void GetMouseDownPoint(float& x, float& y) const { x = mMouseDownX; y = mMouseDownY; }

  // ---- Controls ----
  void AttachCornerResizer(EUIResizerMode sizeMode = EUIResizerMode::Scale, bool layoutOnResize = false);
  void AttachCornerResizer(ICornerResizerControl* pControl, EUIResizerMode sizeMode = EUIResizerMode::Scale,
                           bool layoutOnResize = false);
  // An IPanelControl over the whole editor, inserted as the first control.
  void AttachPanelBackground(const IPattern& color);
  // Takes ownership; returns the control.
  IControl* AttachControl(IControl* pControl, int ctrlTag = kNoTag, const char* group = "");
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const
  {
    return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
  }
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  void RemoveAllControls();
  // Every control and then the corner handle.
  void ForAllControls(const std::function<void(IControl&)>& func);
  void SetAllControlsDirty();
  void SetAllControlsClean();
  // The control that took the last mouse-down and has not been released.
  IControl* GetControlInCapture() const { return mMouseCapture; }
  // Hands a normalised value to every control bound to the parameter.
  void SetControlValueFromDelegate(int paramIdx, double normalizedValue);

  IGEditorDelegate* GetDelegate() const { return mDelegate; }

protected:
  // The platform calls this once its window exists: makes the buffer, sets
  // the screen scale and runs the layout.
  void ContextReady(int screenScale);

  // Back end: remakes the buffer at the current size and scales.
  virtual void DrawResize() = 0;
  // Back end: begins a frame; false when there is nothing to draw into.
  virtual bool BeginFrame() = 0;
  // Back end: restricts drawing to a rectangle (editor units, whole pixels).
  virtual void PrepareRegion(const IRECT& r) = 0;
  virtual void CompleteRegion(const IRECT& r) = 0;
  // Back end: finishes the frame; areas are what was redrawn.
  virtual void EndFrame(const IRECTList& areas) = 0;
  // Back end: registers font data under an id.
  virtual bool LoadAPIFont(const char* fontID, const std::shared_ptr<const std::vector<unsigned char>>& data) = 0;

  int mScreenScale = 1;

private:
  IControl* GetMouseControl(float x, float y, bool includeResizer) const;
  void DrawControl(IControl& control, const IRECT& area);
  // Ends the capture; a parameter edit in progress is closed first.
  void ReleaseMouseCapture();

  IGEditorDelegate* mDelegate;
  int mWidth, mHeight;
  int mMinWidth, mMaxWidth, mMinHeight, mMaxHeight;
  float mDrawScale, mMinScale, mMaxScale;
  int mFPS;
  EUIResizerMode mGUISizeMode = EUIResizerMode::Scale;
  bool mLayoutOnResize = false;
  bool mResizingInProcess = false;
  float mMouseDownX = -1.f, mMouseDownY = -1.f;
  bool mCursorHidden = false;
  bool mCursorLock = false;
  ECursor mCursorType = ECursor::ARROW;
  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  IControl* mMouseCapture = nullptr;
};
} // namespace igraphics
} // namespace iplug
