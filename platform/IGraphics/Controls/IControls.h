#pragma once
// Vector controls drawn from a style.
#include <string>

#include "../IControl.h"

namespace iplug
{
namespace igraphics
{
// A round knob with a label strip above the dial and a value strip below it.
// Vertical drags turn it (gearing: editor units per full range ÷ 100 units of
// height), Shift or Control ten times finer; a double click sets the default.
class IVKnobControl : public IControl
{
public:
  IVKnobControl(const IRECT& bounds, int paramIdx, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                bool valueIsEditable = false, bool valueInWidget = false, float a1 = -135.f, float a2 = 135.f,
                float aAnchor = -135.f, EDirection direction = EDirection::Vertical,
                double gearing = DEFAULT_GEARING);

  void Draw(IGraphics& g) override;
  void OnInit() override;
  void OnResize() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  // Also brings the value text up to the parameter's current value.
  void SetDirty(bool triggerAction = true) override;

  const char* GetLabelStr() const { return mLabelStr.c_str(); }
  const char* GetValueStr() const { return mValueStr.c_str(); }
  const IRECT& GetLabelBounds() const { return mLabelBounds; }
  const IRECT& GetValueBounds() const { return mValueBounds; }
  const IRECT& GetWidgetBounds() const { return mWidgetBounds; }
  IRECT GetDrawArea() const override { return mDrawArea; }
  const IVStyle& GetStyle() const { return mStyle; }
  // The pointer's angle in degrees (0 up, clockwise) for the current value.
  float GetAngle() const;
  bool IsMouseDown() const { return mMouseDown; }
  // Text entry for the value is not offered by this layer.
  bool GetValueIsEditable() const { return mValueIsEditable; }

private:
  void UpdateValueStr();

  std::string mLabelStr;
  std::string mValueStr;
  IVStyle mStyle;
  bool mValueIsEditable;
  bool mValueInWidget;
  float mAngle1, mAngle2, mAnchorAngle;
  EDirection mDirection;
  double mGearing;
  bool mMouseDown = false;
  IRECT mLabelBounds, mValueBounds, mWidgetBounds, mDrawArea;
};
} // namespace igraphics
} // namespace iplug
