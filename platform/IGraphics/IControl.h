#pragma once
// The base of everything drawn in the editor, and the two plain controls the
// graphics context attaches itself: the background panel and the corner handle.
#include <string>

#include "IGraphicsStructs.h"

namespace iplug
{
class IGEditorDelegate;
class IParam;

namespace igraphics
{
class IGraphics;

class IControl
{
public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter);
  virtual ~IControl();
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Mouse events, in editor units.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod) { (void)x; (void)y; (void)mod; }
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod) { (void)x; (void)y; (void)mod; }
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
  {
    (void)x; (void)y; (void)dX; (void)dY; (void)mod;
  }
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod) { (void)x; (void)y; (void)mod; }
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) { (void)x; (void)y; (void)mod; (void)d; }
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod) { (void)x; (void)y; (void)mod; }
  virtual void OnMouseOut() {}

  // Once attached: OnInit, OnResize, OnRescale, in this order.
  virtual void OnAttached();
  virtual void OnInit() {}
  // The editor was resized; also run once at attachment.
  virtual void OnResize() {}
  // The draw scale changed; also run once at attachment.
  virtual void OnRescale() {}

  virtual void Draw(IGraphics& g) = 0;

  // A value for this control's parameter from the host, normalised.
  virtual void SetValueFromDelegate(double value);
  virtual void SetValueToDefault();
  // Marks the control for redrawing; with triggerAction, the value also goes
  // to the delegate (which sets the parameter and tells the host).
  virtual void SetDirty(bool triggerAction = true);
  virtual bool IsDirty() const { return mDirty; }
  void SetClean() { mDirty = false; }

  double GetValue() const { return mValue; }
  // Stores the value clipped to [0, 1].
  void SetValue(double value);

  int GetParamIdx() const { return mParamIdx; }
  const IParam* GetParam() const;
  int GetTag() const { return mTag; }
  const char* GetGroup() const { return mGroup.c_str(); }
  void SetTagAndGroup(int tag, const char* group) { mTag = tag; mGroup = group ? group : ""; }

  const IRECT& GetRECT() const { return mRECT; }
  // The area the control paints: its rectangle, or more where a text is wider.
  virtual IRECT GetDrawArea() const { return mRECT; }
  // The area that answers the mouse.
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetRECT(const IRECT& r) { mRECT = r; }
  void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
  void SetTargetAndDrawRECTs(const IRECT& r) { mRECT = mTargetRECT = r; }

  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool IsHidden() const { return mHide; }
  void Hide(bool hide) { mHide = hide; SetDirty(false); }
  bool IsDisabled() const { return mDisabled; }
  void SetDisabled(bool disabled) { mDisabled = disabled; SetDirty(false); }

  void SetDelegate(IGEditorDelegate& dlg) { mDelegate = &dlg; }
  IGEditorDelegate* GetDelegate() const { return mDelegate; }
  void SetUI(IGraphics* pGraphics) { mGraphics = pGraphics; }
  IGraphics* GetUI() const { return mGraphics; }

protected:
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx;
  int mTag = kNoTag;
  std::string mGroup;
  double mValue = 0.0;
  bool mDirty = true;
  bool mIgnoreMouse = false;
  bool mHide = false;
  bool mDisabled = false;
  IGEditorDelegate* mDelegate = nullptr;
  IGraphics* mGraphics = nullptr;
};

// A rectangle filled with a pattern; it ignores the mouse.
class IPanelControl : public IControl
{
public:
  IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame = false);
  void Draw(IGraphics& g) override;

private:
  IPattern mPattern;
  bool mDrawFrame;
};

// The handle in the editor's bottom-right corner that scales the editor. Its
// square is size view points on each side at every draw scale.
class ICornerResizerControl : public IControl
{
public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color = COLOR_TRANSLUCENT,
                        const IColor& mouseOverColor = COLOR_BLACK, const IColor& dragColor = COLOR_BLACK);

  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override { (void)x; (void)y; (void)mod; }
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnRescale() override;
  void OnResize() override { OnRescale(); }

  bool IsMouseOver() const { return mMouseOver; }

private:
  float mSize;
  IRECT mInitialGraphicsBounds;
  IColor mColor, mMouseOverColor, mDragColor;
  bool mMouseOver = false;
  ECursor mPrevCursorType = ECursor::ARROW;
};
} // namespace igraphics
} // namespace iplug
