/*
 * Opens the plug-in's editor inside a real X window and plays the host around it. SetUp() builds
 * the client, the parent window and the frame, Attach() puts the view into the parent, and the
 * Wait functions run the loop until a condition holds. Nothing in the editor moves on unless the
 * loop is pumped, so input is sent first and its effect awaited after. OffScreenEditor() draws a
 * separate instance without a window, as a picture to compare with.
 */
#include "EditorFixture.h"

#include <cstdint>

namespace x11test
{
using namespace Steinberg;

Picture OffScreenEditor(float scale, const std::function<void(Sonderlow&)>& setup)
{
  vst3test::Instance other;
  // Before the window opens, so that the editor starts out with the changed values.
  if (setup)
    setup(*other.plug);
  Picture p;
  if (!other.plug->OpenWindow(nullptr))
    return p;
  other.plug->OnUIOpen();
  auto* g = static_cast<IGraphicsLinux*>(other.plug->GetUI());
  g->Resize(g->Width(), g->Height(), scale);
  g->OnDrawTick();
  // Read after the resize, which brings in the scale: an editor 600 wide at scale 1.5 gives 900
  // pixels.
  p.width = g->WindowWidth();
  p.height = g->WindowHeight();
  p.pixels.resize(static_cast<size_t>(p.width * p.height));
  for (int y = 0; y < p.height; ++y)
  {
    for (int x = 0; x < p.width; ++x)
    {
      const iplug::igraphics::IColor c = g->GetPixel(x, y);
      p.pixels[static_cast<size_t>(y * p.width + x)] = {c.R, c.G, c.B};
    }
  }
  other.plug->CloseWindow();
  return p;
}

void EditorTest::SetUp()
{
  XvfbServer& xvfb = XvfbServer::Get();
  if (!xvfb.Running())
    GTEST_SKIP() << "no X server for the editor: " << xvfb.Why();
  client = std::make_unique<X11Client>();
  ASSERT_NE(client->display(), nullptr);
  ASSERT_EQ(inst.component->initialize(&hostApp), kResultOk);
  ASSERT_EQ(inst.controller->setComponentHandler(&handler), kResultOk);
  parent = client->MakeParent(600, 600);
  // The parent is resized first, and XSync waits until the server has done it, so the view hears
  // of a size its parent already has.
  frame = std::make_unique<sonderlow::host::PlugFrame>(&loop, [this](IPlugView* v, ViewRect* r) {
    XResizeWindow(client->display(), parent, static_cast<unsigned>(r->getWidth()),
                  static_cast<unsigned>(r->getHeight()));
    XSync(client->display(), False);
    if (v)
      v->onSize(r);
    return kResultOk;
  });
}

void EditorTest::TearDown()
{
  // TearDown() also runs after a skipped SetUp(), when there is no client and nothing was
  // initialized.
  if (!client)
    return;
  // The view goes before the component, and the parent window last, as the editor's window lives
  // inside it.
  Detach();
  inst.component->terminate();
  if (parent)
    client->Destroy(parent);
  EXPECT_EQ(X11Client::ForeignErrors(), 0) << "an X error of the editor's connection escaped its trap";
}

tresult EditorTest::Attach(IPlugFrame* f)
{
  if (!view)
    view = inst.controller->createView(Vst::ViewType::kEditor);
  if (!view)
    return kInternalError;
  view->setFrame(f);
  // The window id itself travels in the pointer argument, not the address of a variable.
  return view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), kPlatformTypeX11EmbedWindowID);
}

void EditorTest::Detach()
{
  if (!view)
    return;
  view->removed();
  view->setFrame(nullptr);
  view->release();
  view = nullptr;
}

bool EditorTest::Pump(const std::function<bool()>& done)
{
  return loop.runUntil(done, std::chrono::seconds(20));
}

bool EditorTest::WaitShown()
{
  // Asks both sides: the editor's own record, and the server over the test's connection.
  return Pump([this] { return EditorWindow() && EditorWindow()->IsMapped() && client->Viewable(EditorId()); });
}

bool EditorTest::WaitDrawn()
{
  return Pump([this] {
    bool dirty = false;
    if (Graphics())
      Graphics()->ForAllControls([&dirty](iplug::igraphics::IControl& c) { dirty = dirty || c.IsDirty(); });
    return Graphics() && !dirty;
  });
}

bool EditorTest::WaitEdits(size_t n)
{
  return Pump([this, n] { return handler.edits.size() >= n; });
}

void EditorTest::DialCentre(int control, int& x, int& y) const
{
  const iplug::igraphics::IRECT r = Graphics()->GetControl(control)->GetTargetRECT();
  const float scale = Graphics()->GetTotalScale();
  // Layout units times scale, cut to whole pixels: a middle of 101 at scale 1.5 is 151.5 and gives
  // 151.
  x = static_cast<int>(r.MW() * scale);
  y = static_cast<int>(r.MH() * scale);
}

bool EditorTest::OpenWithPointerOn(int control, int& x, int& y)
{
  if (Attach(frame.get()) != kResultOk || !WaitShown())
    return false;
  DialCentre(control, x, y);
  // MoveTo() takes screen coordinates. They equal window pixels because the parent is at the
  // screen's origin.
  client->MoveTo(x, y);
  return true;
}

bool EditorTest::ScaleToOneAndAHalf()
{
  client->MoveTo(590, 590);
  client->Button(1, true);
  // 590 * 1.5 = 885, so the handle has to travel 295 each way.
  client->MoveBy(295, 295);
  client->Button(1, false);
  return Pump([this] { return Graphics()->GetDrawScale() == 1.5f && !Graphics()->ResizeGestureInProgress(); });
}
} // namespace x11test
