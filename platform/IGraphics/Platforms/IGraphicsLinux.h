#pragma once
// The graphics context on Linux. With a null parent it runs off-screen: no
// window, the same controls, events and drawing into its kept buffer, which
// can be written to a PNG file (tests and tools use this). With a parent (an
// X11 window id) it opens a child window in it (X11EditorWindow, in
// IGraphicsLinux_X11.*), served by the host's run loop.
#include <memory>
#include <string>

#include "../Drawing/IGraphicsCairo.h"

namespace iplug
{
namespace igraphics
{
class X11EditorWindow;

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
  void OnEditorOpened() override;
  // The X11 window id as a pointer, this context off-screen, or null.
  void* GetWindow() override;
  bool IsOffScreen() const { return mOffScreen; }

  void PlatformHideCursor(bool hide, bool lock) override;
  void MoveMouseCursor(float x, float y) override;
  void PlatformResize(bool parentHasResized) override;
  ECursor SetMouseCursor(ECursor cursor) override;
  // The window in the host's window, or null (closed or off-screen).
  X11EditorWindow* GetX11Window() const { return mX11.get(); }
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
  void PresentBuffer(const IRECTList& pixelAreas) override;

private:
  // In IGraphicsLinux_X11.cpp: the window in the host's window.
  void* OpenX11Window(unsigned long parent);
  void CloseX11Window();

  std::unique_ptr<X11EditorWindow> mX11;
  std::string mBundleID;
  bool mOffScreen = false;
  bool mPlatformCursorHidden = false;
  int mCursorMoves = 0;
  float mLastCursorX = -1.f, mLastCursorY = -1.f;
};
} // namespace igraphics
} // namespace iplug
