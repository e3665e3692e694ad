#include "IGraphicsLinux_X11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "../../IPlug/IPlugAPIBase.h"
#include "../../IPlug/IPlugBoundary.h"
#include "../../IPlug/IPlugTimer.h"
#include "../Drawing/IGraphicsCairo.h"
#include "../IGraphicsEditorDelegate.h"
#include "IGraphicsLinux.h"
#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

namespace iplug
{
namespace igraphics
{
namespace
{
using Steinberg::Linux::IRunLoop;

// X errors of the connections in use, caught while a trap is active. Xlib has
// one error handler per process: ours notes errors of trapped connections and
// passes every other one to the handler that was installed before the first
// trap. Traps nest and run on the user-interface thread only.
class ErrorTrap
{
public:
  // failures, when given, counts the errors caught (at the trap's end).
  explicit ErrorTrap(Display* display, unsigned long* failures = nullptr)
    : mDisplay(display), mFailures(failures), mOuter(sInnermost)
  {
    sInnermost = this;
    mPrevious = XSetErrorHandler(&ErrorTrap::Handler);
  }

  // Collects the errors of what was sent, then puts the previous handler back.
  ~ErrorTrap()
  {
    if (mDisplay)
      XSync(mDisplay, False);
    if (mFailures)
      *mFailures += static_cast<unsigned long>(mErrors);
    XSetErrorHandler(mPrevious);
    sInnermost = mOuter;
  }

  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // True when any request sent so far on the connection failed.
  bool Failed()
  {
    if (mDisplay)
      XSync(mDisplay, False);
    return mErrors > 0;
  }

  // The connection is about to close: no trap may touch it afterwards.
  static void Forget(Display* display)
  {
    for (ErrorTrap* t = sInnermost; t; t = t->mOuter)
    {
      if (t->mDisplay == display)
      {
        t->mDisplay = nullptr;
        t->mFailures = nullptr;
      }
    }
  }

private:
  static int Handler(Display* display, XErrorEvent* event)
  {
    ErrorTrap* outermost = nullptr;
    for (ErrorTrap* t = sInnermost; t; t = t->mOuter)
    {
      if (t->mDisplay == display)
      {
        ++t->mErrors;
        return 0;
      }
      outermost = t;
    }
    // Another connection's error (the host's, say): its own handler decides.
    if (outermost && outermost->mPrevious && outermost->mPrevious != &ErrorTrap::Handler)
      return outermost->mPrevious(display, event);
    return 0;
  }

  Display* mDisplay;
  unsigned long* mFailures;
  ErrorTrap* mOuter;
  XErrorHandler mPrevious = nullptr;
  int mErrors = 0;
  static ErrorTrap* sInnermost;
};

ErrorTrap* ErrorTrap::sInnermost = nullptr;

// What the host's run loop holds. The host may keep a reference past the
// editor's end; the handler then outlives its window and does nothing.
class ConnectionHandler final : public Steinberg::FObject, public Steinberg::Linux::IEventHandler
{
public:
  explicit ConnectionHandler(X11EditorWindow* owner) : mOwner(owner) {}
  void Disconnect() { mOwner = nullptr; }
  void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) SMTG_OVERRIDE
  {
    (void)fd;
    // The editor may close while the events are handled, and the run loop
    // then lets go of this handler: keep it until the call returns.
    Steinberg::IPtr<ConnectionHandler> keep(this);
    if (mOwner)
      CallGuarded([&] { mOwner->ProcessEvents(); });
  }

  OBJ_METHODS(ConnectionHandler, FObject)
  DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Linux::IEventHandler)
  END_DEFINE_INTERFACES(FObject)
  REFCOUNT_METHODS(FObject)

private:
  X11EditorWindow* mOwner;
};

// A colour's pixel value under a true-colour visual.
unsigned long PixelOf(const Visual* visual, unsigned r, unsigned g, unsigned b)
{
  auto channel = [](unsigned v, unsigned long mask) {
    if (!mask)
      return 0ul;
    int shift = 0;
    while (!((mask >> shift) & 1))
      ++shift;
    const unsigned long max = mask >> shift;
    return ((static_cast<unsigned long>(v) * max + 127) / 255) << shift;
  };
  return channel(r, visual->red_mask) | channel(g, visual->green_mask) | channel(b, visual->blue_mask);
}

unsigned int FontCursorShape(ECursor cursor)
{
  switch (cursor)
  {
    case ECursor::IBEAM: return XC_xterm;
    case ECursor::WAIT: return XC_watch;
    case ECursor::CROSS: return XC_crosshair;
    case ECursor::UPARROW: return XC_sb_up_arrow;
    case ECursor::SIZENWSE: return XC_bottom_right_corner;
    case ECursor::SIZENESW: return XC_bottom_left_corner;
    case ECursor::SIZEWE: return XC_sb_h_double_arrow;
    case ECursor::SIZENS: return XC_sb_v_double_arrow;
    case ECursor::SIZEALL: return XC_fleur;
    case ECursor::INO: return XC_X_cursor;
    case ECursor::HAND: return XC_hand2;
    case ECursor::ARROW: break;
  }
  return XC_left_ptr;
}

constexpr long kInputEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                              LeaveWindowMask | StructureNotifyMask;

// Button state bits of the buttons that drag.
constexpr unsigned int kDragButtons = Button1Mask | Button3Mask;
} // namespace

struct X11EditorWindow::Impl
{
  Display* display = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  int width = 0, height = 0;
  // The window's background: a server-side copy of the kept buffer.
  Pixmap picture = 0;
  GC gc = nullptr;
  std::map<ECursor, Cursor> cursors;
  bool hasXFixes = false;

  Steinberg::IPtr<IRunLoop> runLoop;
  Steinberg::IPtr<ConnectionHandler> connectionHandler;
  // Its tick may close the editor and so destroy it: the timer allows that.
  std::unique_ptr<Timer> drawTimer;
  bool connectionRegistered = false;
};

X11EditorWindow::X11EditorWindow(IGraphicsCairo& graphics) : mGraphics(graphics), mImpl(new Impl) {}

std::unique_ptr<X11EditorWindow> X11EditorWindow::Create(IGraphicsCairo& graphics, unsigned long parent, int width,
                                                         int height, const std::string& className)
{
  if (parent == 0 || width <= 0 || height <= 0)
    return nullptr;
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return nullptr;

  std::unique_ptr<X11EditorWindow> w(new X11EditorWindow(graphics));
  Impl& x = *w->mImpl;
  x.display = display;
  {
    ErrorTrap trap(display, &w->mFailedRequests);
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(display, parent, &parentAttributes) || trap.Failed())
      return nullptr;

    // The screen's own visual, whatever the parent's: with a colormap and a
    // border pixel of our own the depths need not match.
    const int screen = XScreenNumberOfScreen(parentAttributes.screen);
    x.visual = DefaultVisual(display, screen);
    x.depth = DefaultDepth(display, screen);
    XSetWindowAttributes a{};
    a.background_pixmap = None;
    a.border_pixel = 0;
    a.colormap = DefaultColormap(display, screen);
    a.bit_gravity = NorthWestGravity;
    a.event_mask = 0;
    const Window window =
      XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, x.depth,
                    InputOutput, x.visual, CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &a);
    if (trap.Failed() || window == 0)
      return nullptr;
    w->mWindow = window;

    XClassHint hint;
    hint.res_name = const_cast<char*>(className.c_str());
    hint.res_class = const_cast<char*>(className.c_str());
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, className.c_str());

    // Pointer hiding needs version 4 of XFixes, and the version must be
    // asked for before any other request of the extension.
    int eventBase = 0, errorBase = 0, major = 4, minor = 0;
    x.hasXFixes = XFixesQueryExtension(display, &eventBase, &errorBase) &&
                  XFixesQueryVersion(display, &major, &minor) && major >= 4;
    if (!w->MakePicture(width, height) || trap.Failed())
      return nullptr;
  }
  return w;
}

X11EditorWindow::~X11EditorWindow()
{
  DetachRunLoop();
  Impl& x = *mImpl;
  {
    ErrorTrap trap(x.display, &mFailedRequests);
    if (!mWindowGone && mWindow)
    {
      // The server gives the pointer back when the connection closes, but
      // not where the press left it.
      if (mCursorHidden)
        HideCursor(false, false);
      XDestroyWindow(x.display, mWindow);
    }
    FreePicture();
    if (x.gc)
      XFreeGC(x.display, x.gc);
    x.gc = nullptr;
    for (auto& c : x.cursors)
      XFreeCursor(x.display, c.second);
    x.cursors.clear();
  }
  ErrorTrap::Forget(x.display);
  XCloseDisplay(x.display);
}

bool X11EditorWindow::MakePicture(int width, int height)
{
  Impl& x = *mImpl;
  const Pixmap picture = XCreatePixmap(x.display, mWindow, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), static_cast<unsigned>(x.depth));
  if (!x.gc)
    x.gc = XCreateGC(x.display, picture, 0, nullptr);
  // Starts as the old picture where they overlap and grey elsewhere, so that
  // a resize shows no garbage until the next drawing tick.
  XSetForeground(x.display, x.gc, PixelOf(x.visual, 127, 127, 127));
  XFillRectangle(x.display, picture, x.gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (x.picture)
    XCopyArea(x.display, x.picture, picture, x.gc, 0, 0, static_cast<unsigned>(std::min(width, x.width)),
              static_cast<unsigned>(std::min(height, x.height)), 0, 0);
  FreePicture();
  x.picture = picture;
  x.width = width;
  x.height = height;
  XSetWindowBackgroundPixmap(x.display, mWindow, picture);
  return true;
}

void X11EditorWindow::FreePicture()
{
  Impl& x = *mImpl;
  if (x.picture)
    XFreePixmap(x.display, x.picture);
  x.picture = 0;
}

void X11EditorWindow::AttachRunLoop(IRunLoop* runLoop)
{
  DetachRunLoop();
  if (!runLoop)
    return;
  Impl& x = *mImpl;
  x.runLoop = runLoop;
  x.connectionHandler = Steinberg::owned(new ConnectionHandler(this));
  x.drawTimer.reset(Timer::Create([this](Timer&) { OnDrawTimer(); }, static_cast<uint32_t>(1000 / mGraphics.FPS())));
  {
    ErrorTrap trap(x.display, &mFailedRequests);
    XSelectInput(x.display, mWindow, kInputEvents);
  }
  x.connectionRegistered =
    runLoop->registerEventHandler(x.connectionHandler, ConnectionNumber(x.display)) == Steinberg::kResultOk;
  x.drawTimer->SetRunLoop(runLoop);
  if (!x.connectionRegistered && !x.drawTimer->GetRunLoop())
    DetachRunLoop();
}

void X11EditorWindow::DetachRunLoop()
{
  Impl& x = *mImpl;
  if (!x.runLoop)
    return;
  // Taken first: unregistering may call back into the editor.
  Steinberg::IPtr<IRunLoop> runLoop = x.runLoop;
  x.runLoop = nullptr;
  if (x.connectionRegistered)
    runLoop->unregisterEventHandler(x.connectionHandler);
  x.connectionRegistered = false;
  x.connectionHandler->Disconnect();
  x.connectionHandler = nullptr;
  x.drawTimer.reset();
  if (!mWindowGone)
  {
    ErrorTrap trap(x.display, &mFailedRequests);
    XSelectInput(x.display, mWindow, 0);
  }
}

bool X11EditorWindow::HasRunLoop() const
{
  return mImpl->runLoop != nullptr;
}

void X11EditorWindow::Present(const IRECTList& pixelAreas)
{
  Impl& x = *mImpl;
  cairo_surface_t* buffer = mGraphics.GetBackBuffer();
  if (mWindowGone || !buffer || !x.picture)
    return;
  cairo_surface_flush(buffer);
  const int bw = std::min(x.width, cairo_image_surface_get_width(buffer));
  const int bh = std::min(x.height, cairo_image_surface_get_height(buffer));
  ErrorTrap trap(x.display, &mFailedRequests);
  std::vector<XRectangle> shown;
  for (const IRECT& r : pixelAreas)
  {
    const int l = std::max(0, static_cast<int>(r.L)), t = std::max(0, static_cast<int>(r.T));
    const int rr = std::min(bw, static_cast<int>(r.R)), b = std::min(bh, static_cast<int>(r.B));
    if (rr <= l || b <= t)
      continue;
    Upload(buffer, l, t, rr - l, b - t);
    shown.push_back({static_cast<short>(l), static_cast<short>(t), static_cast<unsigned short>(rr - l),
                     static_cast<unsigned short>(b - t)});
  }
  if (!mMapped)
  {
    // The first picture is complete: show the window with it.
    XMapWindow(x.display, mWindow);
    mMapped = true;
    return;
  }
  for (const XRectangle& r : shown)
    XClearArea(x.display, mWindow, r.x, r.y, r.width, r.height, False);
}

void X11EditorWindow::Upload(cairo_surface_t* buffer, int left, int top, int width, int height)
{
  Impl& x = *mImpl;
  // Pixels of the buffer: 32-bit words 0xAARRGGBB in the machine's byte order.
  unsigned char* data = cairo_image_surface_get_data(buffer);
  const int stride = cairo_image_surface_get_stride(buffer);
  const int bufferHeight = cairo_image_surface_get_height(buffer);
  const bool sameLayout = x.visual->c_class == TrueColor && x.visual->red_mask == 0xff0000 &&
                          x.visual->green_mask == 0xff00 && x.visual->blue_mask == 0xff;
  if (sameLayout)
  {
    // The buffer is the image: the server takes its words as they are.
    XImage* image = XCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(data), static_cast<unsigned>(stride / 4),
                                 static_cast<unsigned>(bufferHeight), 32, stride);
    const bool fits = image && image->bits_per_pixel == 32;
    if (fits)
    {
      image->byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
      XPutImage(x.display, x.picture, x.gc, image, left, top, left, top, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
    }
    if (image)
    {
      image->data = nullptr; // cairo's memory
      XDestroyImage(image);
    }
    if (fits)
      return;
  }
  // Any other visual: pixel by pixel into an image of the server's format.
  XImage* image = XCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!image)
    return;
  image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height)));
  if (!image->data)
  {
    XDestroyImage(image);
    return;
  }
  for (int y = 0; y < height; ++y)
  {
    const auto* row = reinterpret_cast<const uint32_t*>(data + (top + y) * stride) + left;
    for (int i = 0; i < width; ++i)
      XPutPixel(image, i, y, PixelOf(x.visual, (row[i] >> 16) & 0xff, (row[i] >> 8) & 0xff, row[i] & 0xff));
  }
  XPutImage(x.display, x.picture, x.gc, image, 0, 0, left, top, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  XDestroyImage(image);
}

void X11EditorWindow::Resize(int width, int height)
{
  Impl& x = *mImpl;
  if (mWindowGone || width <= 0 || height <= 0 || (width == x.width && height == x.height))
    return;
  ErrorTrap trap(x.display, &mFailedRequests);
  XResizeWindow(x.display, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
  MakePicture(width, height);
  XClearWindow(x.display, mWindow);
}

void X11EditorWindow::HideCursor(bool hide, bool lock)
{
  Impl& x = *mImpl;
  if (mWindowGone)
    return;
  mCursorLocked = hide && lock;
  if (mCursorLocked)
  {
    mLockX = mLastX;
    mLockY = mLastY;
  }
  if (hide == mCursorHidden)
    return;
  mCursorHidden = hide;
  if (!x.hasXFixes)
    return;
  ErrorTrap trap(x.display, &mFailedRequests);
  if (hide)
    XFixesHideCursor(x.display, mWindow);
  else
    XFixesShowCursor(x.display, mWindow);
}

void X11EditorWindow::MoveCursor(int px, int py)
{
  Impl& x = *mImpl;
  if (mWindowGone)
    return;
  ErrorTrap trap(x.display, &mFailedRequests);
  mWarpSerial = NextRequest(x.display);
  mWarpPending = true;
  mWarpX = px;
  mWarpY = py;
  XWarpPointer(x.display, None, mWindow, 0, 0, 0, 0, px, py);
}

void X11EditorWindow::SetCursor(ECursor cursor)
{
  Impl& x = *mImpl;
  if (mWindowGone)
    return;
  ErrorTrap trap(x.display, &mFailedRequests);
  if (cursor == ECursor::ARROW)
  {
    // The host's own pointer over its window.
    XUndefineCursor(x.display, mWindow);
    return;
  }
  auto it = x.cursors.find(cursor);
  if (it == x.cursors.end())
    it = x.cursors.emplace(cursor, XCreateFontCursor(x.display, FontCursorShape(cursor))).first;
  XDefineCursor(x.display, mWindow, it->second);
}

void X11EditorWindow::NotePointer(int px, int py, unsigned long serial, float& dX, float& dY)
{
  // Events sent before the server carried out the last warp still measure
  // from where the pointer was; later ones from where the warp put it.
  int refX = mLastX, refY = mLastY;
  if (mWarpPending && static_cast<long>(serial - mWarpSerial) >= 0)
  {
    refX = mWarpX;
    refY = mWarpY;
    mWarpPending = false;
  }
  dX = static_cast<float>(px - refX);
  dY = static_cast<float>(py - refY);
  mLastX = px;
  mLastY = py;
}

void X11EditorWindow::KeepPointerInPlace(int px, int py)
{
  if (mCursorLocked && !mWarpPending && (px != mLockX || py != mLockY))
    MoveCursor(mLockX, mLockY);
}

bool X11EditorWindow::ProcessEvents()
{
  Impl& x = *mImpl;
  const std::weak_ptr<int> alive = mAlive;
  // The trap's closing round trip may read further events into the queue,
  // where the connection's descriptor no longer announces them: a few rounds.
  for (int round = 0; round < 4 && !mWindowGone; ++round)
  {
    {
      ErrorTrap trap(x.display, &mFailedRequests);
      while (!mWindowGone && XPending(x.display) > 0)
      {
        XEvent event;
        XNextEvent(x.display, &event);
        HandleEvent(event);
        if (alive.expired())
          return false;
      }
    }
    if (XQLength(x.display) == 0)
      break;
  }
  if (mWindowGone)
  {
    // The host destroyed its window with ours in it: the editor closes as if
    // the host had removed the view.
    if (IGEditorDelegate* dlg = mGraphics.GetDelegate())
      dlg->CloseWindow();
    return !alive.expired();
  }
  return true;
}

void X11EditorWindow::OnDrawTimer()
{
  if (!ProcessEvents())
    return;
  if (mGraphics.OnDrawTick() && XQLength(mImpl->display) > 0)
    ProcessEvents();
}

void X11EditorWindow::HandleEvent(const XEvent& event)
{
  const float scale = mGraphics.GetTotalScale();
  auto mods = [](unsigned int state, bool left, bool right) {
    // Command is the Super key: a left press with it counts as a right one.
    const bool command = (state & Mod4Mask) != 0;
    return IMouseMod(left && !command, right || (left && command), (state & ShiftMask) != 0,
                     (state & ControlMask) != 0, (state & Mod1Mask) != 0);
  };

  switch (event.type)
  {
    case ButtonPress:
    {
      const XButtonEvent& e = event.xbutton;
      if (e.window != mWindow)
        break;
      float dX, dY;
      NotePointer(e.x, e.y, e.serial, dX, dY);
      const float x = static_cast<float>(e.x) / scale, y = static_cast<float>(e.y) / scale;
      if (e.button == Button4 || e.button == Button5)
      {
        mGraphics.OnMouseWheel(x, y, mods(e.state, false, false), e.button == Button4 ? 1.f : -1.f);
        break;
      }
      if (e.button != Button1 && e.button != Button3)
        break;
      const IMouseMod mod = mods(e.state, e.button == Button1, e.button == Button3);
      // While a dial is held the pointer stays at the press point, so the
      // distance alone cannot tell a quick second drag from a double click.
      const bool isDouble = !mPressWasDouble && !mDraggedSincePress && e.button == mPressButton &&
                            static_cast<unsigned long>(e.time - mPressTime) <= kDoubleClickMs &&
                            std::abs(e.x - mPressX) <= kDoubleClickDistance &&
                            std::abs(e.y - mPressY) <= kDoubleClickDistance;
      mPressButton = e.button;
      mPressTime = e.time;
      mPressX = e.x;
      mPressY = e.y;
      mPressWasDouble = isDouble;
      mDraggedSincePress = false;
      if (isDouble)
        mGraphics.OnMouseDblClick(x, y, mod);
      else
        mGraphics.OnMouseDown(x, y, mod);
      break;
    }
    case ButtonRelease:
    {
      const XButtonEvent& e = event.xbutton;
      if (e.window != mWindow || (e.button != Button1 && e.button != Button3))
        break;
      float dX, dY;
      NotePointer(e.x, e.y, e.serial, dX, dY);
      mGraphics.OnMouseUp(static_cast<float>(e.x) / scale, static_cast<float>(e.y) / scale,
                          mods(e.state, e.button == Button1, e.button == Button3));
      break;
    }
    case MotionNotify:
    {
      const XMotionEvent& e = event.xmotion;
      if (e.window != mWindow)
        break;
      float dX, dY;
      NotePointer(e.x, e.y, e.serial, dX, dY);
      const float x = static_cast<float>(e.x) / scale, y = static_cast<float>(e.y) / scale;
      if (e.state & kDragButtons)
      {
        if (dX != 0.f || dY != 0.f)
          mDraggedSincePress = true;
        // Also without movement: a resize gesture follows the position, and
        // the pointer's return into the window reset the movement's reference.
        mGraphics.OnMouseDrag(x, y, dX / scale, dY / scale,
                              mods(e.state, (e.state & Button1Mask) != 0, (e.state & Button3Mask) != 0));
      }
      else
      {
        mGraphics.OnMouseOver(x, y, mods(e.state, false, false));
      }
      KeepPointerInPlace(e.x, e.y);
      break;
    }
    case EnterNotify:
    {
      const XCrossingEvent& e = event.xcrossing;
      if (e.window != mWindow)
        break;
      float dX, dY;
      NotePointer(e.x, e.y, e.serial, dX, dY);
      if (!(e.state & kDragButtons))
        mGraphics.OnMouseOver(static_cast<float>(e.x) / scale, static_cast<float>(e.y) / scale,
                              mods(e.state, false, false));
      break;
    }
    case LeaveNotify:
    {
      const XCrossingEvent& e = event.xcrossing;
      // A drag that ends outside the window left it while the button was
      // held; the end of the pointer grab then reports the leaving (Ungrab).
      if (e.window == mWindow && (e.mode == NotifyNormal || e.mode == NotifyUngrab) && !(e.state & kDragButtons))
        mGraphics.OnMouseOut();
      break;
    }
    case DestroyNotify:
      if (event.xdestroywindow.window == mWindow)
        mWindowGone = true;
      break;
    default:
      break;
  }
}

// ---- IGraphicsLinux's window in a host's window ----

void* IGraphicsLinux::OpenX11Window(unsigned long parent)
{
  // The window class carries the plug-in's name and API, so that views of
  // different plug-ins in one host can be told apart.
  const auto* plug = dynamic_cast<const IPlugAPIBase*>(GetDelegate());
  const std::string className = std::string("IGraphicsView_v") + (plug ? plug->GetPluginName() : "IPlug") + "_vst3";

  // Screen scale 1: X11 has no backing scale factor of its own.
  mX11 = X11EditorWindow::Create(*this, parent, WindowWidth(), WindowHeight(), className);
  if (!mX11)
    return nullptr;
  ContextReady(1);
  mX11->AttachRunLoop(GetDelegate()->GetRunLoop());
  return GetWindow();
}

void IGraphicsLinux::OnEditorOpened()
{
  // Without the host's run loop nothing will tick or read events: the editor
  // is drawn once, now that it shows the parameters' values at its restored
  // size. The server repaints it from the window's background when exposed.
  if (mX11 && !mX11->HasRunLoop())
    OnDrawTick();
}

void IGraphicsLinux::CloseX11Window()
{
  // The timers leave the run loop before the window goes, and the window
  // before the controls; a knob held now shows the pointer where it was pressed.
  mX11->DetachRunLoop();
  if (CursorIsHidden())
    HideMouseCursor(false);
  mX11.reset();
  TearDownDrawing();
}

void* IGraphicsLinux::GetWindow()
{
  if (mX11)
    return reinterpret_cast<void*>(static_cast<uintptr_t>(mX11->GetWindowID()));
  return mOffScreen ? this : nullptr;
}

void IGraphicsLinux::PlatformResize(bool parentHasResized)
{
  (void)parentHasResized;
  if (mX11)
    mX11->Resize(WindowWidth() * GetScreenScale(), WindowHeight() * GetScreenScale());
}

ECursor IGraphicsLinux::SetMouseCursor(ECursor cursor)
{
  const ECursor previous = IGraphicsCairo::SetMouseCursor(cursor);
  if (mX11)
    mX11->SetCursor(cursor);
  return previous;
}

void IGraphicsLinux::PresentBuffer(const IRECTList& pixelAreas)
{
  if (mX11)
    mX11->Present(pixelAreas);
}
} // namespace igraphics
} // namespace iplug
