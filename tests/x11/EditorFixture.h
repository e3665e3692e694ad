#pragma once
// An instance of the plug-in with its editor embedded in a window of the
// test's X server, as a host embeds it: a view attached with the window id,
// a frame that lends the host's run loop, and a component handler that
// records the edits. The loop runs only while a test pumps it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "IGraphics/Platforms/IGraphicsLinux.h"
#include "IGraphics/Platforms/IGraphicsLinux_X11.h"
#include "RunLoop.h"
#include "XvfbServer.h"
#include "test_vst3_doubles.h"
#include "test_vst3_instance.h"
// Last: Xlib's macros (None, Bool, ...) would clash with the names above.
#include "X11Client.h"

namespace x11test
{
using iplug::igraphics::IGraphicsLinux;
using iplug::igraphics::X11EditorWindow;

// The editor as the off-screen context draws it: the same plug-in at its
// defaults (after setup), at a draw scale.
Picture OffScreenEditor(float scale = 1.f, const std::function<void(Sonderlow&)>& setup = nullptr);

class EditorTest : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the editor in the parent through a new view; the frame may be null.
  Steinberg::tresult Attach(Steinberg::IPlugFrame* frame);
  // Closes it and lets the view go.
  void Detach();

  IGraphicsLinux* Graphics() const { return static_cast<IGraphicsLinux*>(inst.plug->GetUI()); }
  X11EditorWindow* EditorWindow() const { return Graphics() ? Graphics()->GetX11Window() : nullptr; }
  Window EditorId() const { return EditorWindow() ? EditorWindow()->GetWindowID() : 0; }

  // Serves the run loop until done() holds, for at most 20 seconds.
  bool Pump(const std::function<bool()>& done);
  // Until the editor's window shows, drawn.
  bool WaitShown();
  // Until every control has been drawn.
  bool WaitDrawn();
  bool WaitEdits(size_t n);
  // The middle of the dial of the control with this index, in window pixels.
  void DialCentre(int control, int& x, int& y) const;
  // Opens the editor, waits for it to show and puts the pointer on a dial.
  bool OpenWithPointerOn(int control, int& x, int& y);
  // At scale 1.0, drags the corner handle from the editor point (590, 590)
  // to the view point (885, 885) and lets go: until the editor is at 1.5.
  bool ScaleToOneAndAHalf();

  vst3test::Instance inst;
  vst3test::HostApp hostApp{"X11 tests"};
  vst3test::RecordingHandler handler;
  sonderlow::host::RunLoop loop;
  // Resizes the parent as a host resizes its window, then answers onSize.
  std::unique_ptr<sonderlow::host::PlugFrame> frame;
  std::unique_ptr<X11Client> client;
  Window parent = 0;
  Steinberg::IPlugView* view = nullptr;
};
} // namespace x11test
