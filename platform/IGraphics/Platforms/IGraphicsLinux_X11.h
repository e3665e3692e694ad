#pragma once
// The editor's window on X11, for IGraphicsLinux.
//
// The window is a child of the host's window on a connection of its own to
// the X server. What the drawing back end draws into its kept buffer is
// copied (XPutImage) to a pixmap that is the window's background, so the
// server repaints exposed parts by itself, also when nothing serves the
// connection. With the
// host's run loop (Steinberg::Linux::IRunLoop) the connection's events are
// read when it has data and a drawing timer of FPS() ticks per second runs;
// no thread of our own is ever started.
//
// The host's window id may be invalid or already destroyed: every request
// runs with an X error handler of our own that notes the errors of this
// connection (and hands those of other connections to the handler that was
// there before), and is restored afterwards.
#include <memory>
#include <string>

#include "../IGraphicsStructs.h"

union _XEvent;
typedef struct _cairo_surface cairo_surface_t;

namespace Steinberg
{
namespace Linux
{
class IRunLoop;
}
} // namespace Steinberg

namespace iplug
{
namespace igraphics
{
class IGraphicsCairo;

class X11EditorWindow
{
public:
  // Pointer behaviour: a second press of the same button within this time
  // and distance (window pixels) of the first is a double click, unless the
  // first press dragged.
  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickDistance = 4;

  // Opens a connection to the X server and a child window of parent of
  // width by height pixels, not shown yet. Null when there is no X server,
  // the parent is not a window of it, or the window cannot be made.
  static std::unique_ptr<X11EditorWindow> Create(IGraphicsCairo& graphics, unsigned long parent, int width,
                                                 int height, const std::string& className);
  // Leaves the run loop, gives the pointer back, destroys the window and
  // closes the connection.
  ~X11EditorWindow();
  X11EditorWindow(const X11EditorWindow&) = delete;
  X11EditorWindow& operator=(const X11EditorWindow&) = delete;

  // Serves the connection and the drawing timer (the platform's Timer) on the
  // run loop (null: none). The timer's interval is 1000 / FPS() ms.
  void AttachRunLoop(Steinberg::Linux::IRunLoop* runLoop);
  // Unregisters the connection's handler and ends the drawing timer; nothing
  // of the run loop is used afterwards.
  void DetachRunLoop();
  bool HasRunLoop() const;

  unsigned long GetWindowID() const { return mWindow; }
  // Mapped: shown in the parent since the first present.
  bool IsMapped() const { return mMapped; }

  // Copies these device-pixel areas of the graphics' kept buffer to the
  // window; the first present shows the window.
  void Present(const IRECTList& pixelAreas);
  // The window takes this size in pixels at once.
  void Resize(int width, int height);

  // Hides or shows the pointer; with lock, the pointer stays where it is while
  // hidden and the events report the movement it would have made.
  void HideCursor(bool hide, bool lock);
  // Puts the pointer at a point of the window, in pixels.
  void MoveCursor(int x, int y);
  void SetCursor(ECursor cursor);
  bool CursorHidden() const { return mCursorHidden; }
  // Requests the server refused so far (a window that is gone, say).
  unsigned long FailedRequests() const { return mFailedRequests; }

  // Reads and handles every event that has arrived. May close the editor
  // (a press that makes the host close it, or the host's window destroyed):
  // returns false when this object no longer exists.
  bool ProcessEvents();
  // A tick of the drawing timer: pending events, then the drawing.
  void OnDrawTimer();

private:
  struct Impl;
  explicit X11EditorWindow(IGraphicsCairo& graphics);
  void HandleEvent(const ::_XEvent& event);
  bool MakePicture(int width, int height);
  void FreePicture();
  // Copies a rectangle of the buffer (device pixels) to the picture.
  void Upload(cairo_surface_t* buffer, int left, int top, int width, int height);
  void NotePointer(int x, int y, unsigned long serial, float& dX, float& dY);
  void KeepPointerInPlace(int x, int y);

  IGraphicsCairo& mGraphics;
  std::unique_ptr<Impl> mImpl;
  unsigned long mWindow = 0;
  bool mMapped = false;
  // The window went with its parent: nothing may be sent to it any more.
  bool mWindowGone = false;
  // Expires when this object goes, for the code that may outlive it on the stack.
  std::shared_ptr<int> mAlive = std::make_shared<int>(0);

  unsigned long mFailedRequests = 0;

  bool mCursorHidden = false;
  bool mCursorLocked = false;
  int mLockX = 0, mLockY = 0;
  // The pointer's last known position in window pixels, and a warp sent but
  // not yet reflected in the events (those with an older serial precede it).
  int mLastX = 0, mLastY = 0;
  bool mWarpPending = false;
  unsigned long mWarpSerial = 0;
  int mWarpX = 0, mWarpY = 0;

  // The last press, for double clicks.
  unsigned int mPressButton = 0;
  unsigned long mPressTime = 0;
  int mPressX = 0, mPressY = 0;
  bool mPressWasDouble = false;
  // A button was held and the pointer moved since the last press.
  bool mDraggedSincePress = false;
};
} // namespace igraphics
} // namespace iplug
