/*
 * Stands in for the plug-in and its host: it opens the editor off-screen and writes down each call
 * the editor would make to the host. Mouse input in a test reaches a control, the control calls
 * the delegate's overrides, and each override appends a HostCall to one shared list that tests
 * compare with expected sequences. Opening takes two steps, the window first and then the notice
 * that it is open, and the second restores a stored scale. The fixture opens the editor and
 * empties the list before each test.
 */
#pragma once
// An editor delegate that records what the editor tells the host, with the
// plug-in's nineteen parameters and its two editor functions.
#include <cmath>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "IGraphics/Controls/IControls.h"
#include "IGraphics/IGraphicsEditorDelegate.h"
#include "IGraphics/Platforms/IGraphicsLinux.h"
#include "SonderlowEditor.h"
#include "SonderlowProbe.h"
#include "config.h"

// One record serves all kinds of call. Fields a kind does not use keep fixed values, so that whole
// records can be compared.
struct HostCall
{
  enum Kind { kBegin, kPerform, kEnd, kMenu, kResize } kind;
  int idx = -1;
  double value = 0.0;
  int x = 0, y = 0;

  // Values compare to within rounding: a drag adds its steps one by one.
  bool operator==(const HostCall& o) const
  {
    return kind == o.kind && idx == o.idx && std::fabs(value - o.value) < 1e-9 && x == o.x && y == o.y;
  }
};

// GoogleTest finds this function through the argument's type, so it must stay in the namespace of
// HostCall.
inline void PrintTo(const HostCall& c, std::ostream* os)
{
  // The names are indexed by kind and must keep the order of the enumeration.
  static const char* kNames[] = {"begin", "perform", "end", "menu", "resize"};
  *os << kNames[c.kind] << "(" << c.idx << ", " << c.value << ", " << c.x << ", " << c.y << ")";
}

inline HostCall Begin(int idx) { return {HostCall::kBegin, idx, 0.0, 0, 0}; }
inline HostCall Perform(int idx, double v) { return {HostCall::kPerform, idx, v, 0, 0}; }
inline HostCall End(int idx) { return {HostCall::kEnd, idx, 0.0, 0, 0}; }
inline HostCall Menu(int idx, int x, int y) { return {HostCall::kMenu, idx, 0.0, x, y}; }
inline HostCall ResizeRequest(int w, int h) { return {HostCall::kResize, -1, 0.0, w, h}; }

class RecordingDelegate : public iplug::IGEditorDelegate
{
public:
  RecordingDelegate() : IGEditorDelegate(kNumParams)
  {
    // The same declarations as the plug-in's.
    auto plug = NewPlug();
    for (int i = 0; i < kNumParams; ++i)
    {
      const iplug::IParam* p = plug->GetParam(i);
      GetParam(i)->InitDouble(p->GetName(), p->GetDefault(), p->GetMin(), p->GetMax(), p->GetStep(), p->GetLabel());
    }
    SetEditorSize(PLUG_WIDTH, PLUG_HEIGHT);
    // Both hooks capture this object's address, so it must stay where it is while they are in use.
    mCreateGraphicsHook = [this]() { return MakeGraphics(*this, PLUG_WIDTH, PLUG_HEIGHT, PLUG_FPS, 1.f); };
    mLayoutHook = [this](iplug::igraphics::IGraphics* g) {
      ++layouts;
      LayoutEditor(g);
    };
  }
  // Closing here still reaches this class's OnUIClose and its members; in the base destructor it
  // no longer would.
  ~RecordingDelegate() override { CloseWindow(); }

  void BeginInformHostOfParamChangeFromUI(int idx) override { calls.push_back(Begin(idx)); }
  void InformHostOfParamChange(int idx, double v) override { calls.push_back(Perform(idx, v)); }
  void EndInformHostOfParamChangeFromUI(int idx) override { calls.push_back(End(idx)); }
  bool PopupHostContextMenuForParam(int idx, int x, int y) override
  {
    calls.push_back(Menu(idx, x, y));
    return true;
  }
  // As the VST 3 view does: a request only when the size changes.
  bool EditorResizeFromDelegate(int w, int h) override
  {
    // The size held so far is compared before the base call is given the new one.
    if (w != GetEditorWidth() || h != GetEditorHeight())
      calls.push_back(ResizeRequest(w, h));
    return IEditorDelegate::EditorResizeFromDelegate(w, h);
  }
  void OnUIClose() override
  {
    // Counting before the nested close makes a second entry visible in the total.
    ++closes;
    if (closeAgainOnClose)
      CloseWindow();
  }

  // Opens off-screen as the host's attach does.
  iplug::igraphics::IGraphicsLinux* Open()
  {
    if (OpenWindow(nullptr))
      OnUIOpen();
    return Graphics();
  }
  iplug::igraphics::IGraphicsLinux* Graphics() { return static_cast<iplug::igraphics::IGraphicsLinux*>(GetUI()); }
  void SetHooks(std::function<iplug::igraphics::IGraphics*()> create)
  {
    mCreateGraphicsHook = std::move(create);
  }

  iplug::igraphics::IVKnobControl* Knob(int paramIdx)
  {
    auto* g = GetUI();
    // Without an open editor the loop does not run and the result is null.
    for (int i = 0; g && i < g->NControls(); ++i)
    {
      if (g->GetControl(i)->GetParamIdx() == paramIdx)
        return dynamic_cast<iplug::igraphics::IVKnobControl*>(g->GetControl(i));
    }
    return nullptr;
  }

  std::vector<HostCall> calls;
  int layouts = 0;
  int closes = 0;
  bool closeAgainOnClose = false;
};

// A fixture with the editor open off-screen and nothing recorded yet.
class OpenEditorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g = dlg.Open();
    ASSERT_NE(g, nullptr);
    dlg.calls.clear();
  }

  RecordingDelegate dlg;
  // The delegate owns the context, so this pointer is stale after a close and must be fetched
  // again.
  iplug::igraphics::IGraphicsLinux* g = nullptr;
};
