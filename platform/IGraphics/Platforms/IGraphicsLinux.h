#pragma once
// The graphics context on Linux. With a null parent it runs off-screen: no
// window, the same controls, events and drawing into its kept buffer, which
// can be written to a PNG file (tests and tools use this). Embedding in a
// host's X11 window is not built yet: OpenWindow with a parent returns null.
//
// For the X11 window: open a child of the host's window of WindowWidth() by
// WindowHeight() view points (times the screen scale in pixels), then call
// ContextReady(screenScale), which makes the buffer and runs the layout; run
// a timer of FPS() ticks per second on the host's run loop that calls
// OnDrawTick(); copy the areas given to PresentBuffer (device pixels of
// GetBackBuffer()) to the window, and all of the buffer on an expose; feed
// mouse events to the IGraphics entry points in editor units (window pixels
// divided by GetTotalScale()); follow PlatformResize, PlatformHideCursor,
// MoveMouseCursor and SetMouseCursor; in CloseWindow, destroy the window and
// then call the off-screen teardown below (TearDownDrawing).
#include <string>

#include "../Drawing/IGraphicsCairo.h"

namespace iplug
{
namespace igraphics
{
class IGraphicsLinux : public IGraphicsCairo
{
public:
  IGraphicsLinux(IGEditorDelegate& dlg, int w, int h, int fps = 0, float scale = 1.f);
  ~IGraphicsLinux() override;

  // The plug-in bundle's identifier (stored as a copy).
  void SetBundleID(const char* bundleID) { mBundleID = bundleID ? bundleID : ""; }
  const char* GetBundleID() const override { return mBundleID.c_str(); }

  // A null parent opens off-screen and returns this context as the window.
  void* OpenWindow(void* pParent) override;
  void CloseWindow() override;
  void* GetWindow() override { return mOffScreen ? this : nullptr; }
  bool IsOffScreen() const { return mOffScreen; }

  void PlatformHideCursor(bool hide, bool lock) override;
  void MoveMouseCursor(float x, float y) override;
  // Finds fileName in the bundle's Contents/Resources beside the module,
  // then in ~/Music/<last part of the bundle id>/Resources, then as a path.
  bool LocateResource(const char* fileName, const char* type, std::string& path) override;

  // What the pointer was last told to do, off-screen.
  bool PlatformCursorHidden() const { return mPlatformCursorHidden; }
  int CursorMoves() const { return mCursorMoves; }
  void GetLastCursorMove(float& x, float& y) const { x = mLastCursorX; y = mLastCursorY; }

  // The folder of the loaded module that holds this code (empty when unknown).
  static std::string GetModuleDir();

protected:
  // Removes every control and frees the buffer.
  void TearDownDrawing();

private:
  std::string mBundleID;
  bool mOffScreen = false;
  bool mPlatformCursorHidden = false;
  int mCursorMoves = 0;
  float mLastCursorX = -1.f, mLastCursorY = -1.f;
};
} // namespace igraphics
} // namespace iplug
