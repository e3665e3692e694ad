/*
 * Acts as the user and the observer of the X server, over a connection separate from the editor's.
 * Input goes in through the XTest extension, and pictures, window states and cursor serials are
 * read back for comparison. Each input call ends in XSync, so the server has handled it on return,
 * but the editor sees it only when its own loop runs. A process-wide error handler tells this
 * connection's errors from those of others.
 */
#include "X11Client.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <cstdio>

#include "WindowPixels.h"

namespace x11test
{
namespace
{
// Globals, because Xlib passes an error handler no user data. Only one client can be told apart at
// a time, the last one made.
Display* gClientDisplay = nullptr;
int gForeignErrors = 0;

// Asking about a window that is gone is part of the tests; an error of any
// other connection reaching this handler is a fault of the plug-in's trap.
int OnError(Display* display, XErrorEvent*)
{
  if (display != gClientDisplay)
    ++gForeignErrors;
  // Xlib ignores the result. Returning at all is what matters: its default handler would end the
  // process.
  return 0;
}

} // namespace

// Describes the first difference in words for a test's message. The optional count is 0 for equal
// pictures and -1 when the sizes differ and no pixels were compared.
std::string Compare(const Picture& a, const Picture& b, int* differing)
{
  char text[200];
  if (a.width != b.width || a.height != b.height)
  {
    std::snprintf(text, sizeof(text), "sizes %dx%d and %dx%d", a.width, a.height, b.width, b.height);
    if (differing)
      *differing = -1;
    return text;
  }
  int n = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < a.height; ++y)
  {
    for (int x = 0; x < a.width; ++x)
    {
      if (a.At(x, y) != b.At(x, y))
      {
        // Rows are scanned from the top, so the first difference is the leftmost one in the
        // highest row that has one.
        if (n++ == 0)
        {
          firstX = x;
          firstY = y;
        }
      }
    }
  }
  if (differing)
    *differing = n;
  if (n == 0)
    return "same";
  const Rgb& p = a.At(firstX, firstY);
  const Rgb& q = b.At(firstX, firstY);
  std::snprintf(text, sizeof(text), "%d pixels differ, the first at (%d, %d): %d,%d,%d against %d,%d,%d", n, firstX,
                firstY, p.r, p.g, p.b, q.r, q.g, q.b);
  return text;
}

X11Client::X11Client() : mDisplay(XOpenDisplay(nullptr))
{
  gClientDisplay = mDisplay;
  XSetErrorHandler(&OnError);
}

X11Client::~X11Client()
{
  if (mDisplay)
    XCloseDisplay(mDisplay);
  gClientDisplay = nullptr;
}

int X11Client::ForeignErrors()
{
  return gForeignErrors;
}

XErrorHandler X11Client::Handler()
{
  return &OnError;
}

Window X11Client::MakeParent(int width, int height)
{
  const int screen = DefaultScreen(mDisplay);
  XSetWindowAttributes a{};
  a.background_pixel = BlackPixel(mDisplay, screen);
  a.override_redirect = True;
  // Selected at creation, before the window is mapped, so the MapNotify awaited below cannot be
  // missed.
  a.event_mask = StructureNotifyMask;
  const Window w = XCreateWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
  XMapWindow(mDisplay, w);
  // Viewable once the server has the map: no window manager here.
  XEvent e;
  do
    XWindowEvent(mDisplay, w, StructureNotifyMask, &e);
  while (e.type != MapNotify);
  return w;
}

void X11Client::Destroy(Window window)
{
  XDestroyWindow(mDisplay, window);
  XSync(mDisplay, False);
}

bool X11Client::Viewable(Window window)
{
  XWindowAttributes wa;
  // A window that is gone makes the call return 0, and OnError() lets that pass. IsViewable also
  // needs every ancestor to be mapped, so a mapped window in a hidden parent gives false.
  return XGetWindowAttributes(mDisplay, window, &wa) && wa.map_state == IsViewable;
}

bool X11Client::Size(Window window, int& width, int& height)
{
  XWindowAttributes wa;
  if (!XGetWindowAttributes(mDisplay, window, &wa))
    return false;
  // Written only on success: for a window that is gone the caller's values stay as they were.
  width = wa.width;
  height = wa.height;
  return true;
}

std::vector<Window> X11Client::Children(Window window)
{
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (XQueryTree(mDisplay, window, &root, &parent, &children, &n))
    out.assign(children, children + n);
  // The list belongs to the caller and is null when there are no children.
  if (children)
    XFree(children);
  return out;
}

std::string X11Client::ClassName(Window window)
{
  XClassHint hint{};
  if (!XGetClassHint(mDisplay, window, &hint))
    return std::string();
  // Copied before the two strings, which Xlib allocated, are freed.
  const std::string name = hint.res_class ? hint.res_class : "";
  if (hint.res_name)
    XFree(hint.res_name);
  if (hint.res_class)
    XFree(hint.res_class);
  return name;
}

Picture X11Client::Grab(Window window)
{
  Picture p;
  sonderlow::host::WindowPixels pixels;
  if (!sonderlow::host::ReadWindowPixels(mDisplay, window, pixels))
    return p;
  p.width = pixels.width;
  p.height = pixels.height;
  // Each pixel is packed as 0xRRGGBB: 0x102030 becomes 16, 32, 48.
  for (uint32_t c : pixels.rgb)
    p.pixels.push_back({static_cast<int>((c >> 16) & 0xff), static_cast<int>((c >> 8) & 0xff),
                        static_cast<int>(c & 0xff)});
  return p;
}

void X11Client::MoveTo(int x, int y)
{
  // The last argument of the XTest calls is a delay in milliseconds. CurrentTime is 0, so the
  // event is sent at once.
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), x, y, CurrentTime);
  XSync(mDisplay, False);
}

void X11Client::MoveBy(int dx, int dy)
{
  XTestFakeRelativeMotionEvent(mDisplay, dx, dy, CurrentTime);
  XSync(mDisplay, False);
}

void X11Client::Button(unsigned button, bool down)
{
  // The button stays down until a second call releases it, so a drag is a press, moves and a
  // release.
  XTestFakeButtonEvent(mDisplay, button, down ? True : False, CurrentTime);
  XSync(mDisplay, False);
}

void X11Client::Key(unsigned long keysym, bool down)
{
  // Only the key that carries the keysym is pressed. A keysym that needs Shift has to have Shift
  // held by the caller.
  XTestFakeKeyEvent(mDisplay, XKeysymToKeycode(mDisplay, keysym), down ? True : False, CurrentTime);
  XSync(mDisplay, False);
}

void X11Client::PointerAt(int& x, int& y)
{
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(mDisplay, DefaultRootWindow(mDisplay), &root, &child, &x, &y, &wx, &wy, &mask);
}

unsigned X11Client::ModifierOf(unsigned long keysym)
{
  // A keysym on no key gives 0. Unused places in the map are 0 as well and would match it, so the
  // loop is skipped and the mask stays 0.
  const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
  XModifierKeymap* map = XGetModifierMapping(mDisplay);
  unsigned mask = 0;
  for (int m = 0; m < 8 && code; ++m)
  {
    for (int k = 0; k < map->max_keypermod; ++k)
    {
      // The map has eight rows, one for each modifier, of max_keypermod keycodes. The row number
      // is the bit in the event state: a key found in row 2, Control, gives 1 << 2 = 4.
      if (map->modifiermap[m * map->max_keypermod + k] == code)
        mask = 1u << m;
    }
  }
  XFreeModifiermap(map);
  return mask;
}

unsigned long X11Client::CursorSerial()
{
  XFixesCursorImage* image = XFixesGetCursorImage(mDisplay);
  if (!image)
    return 0;
  // Read before the image is freed. Two calls with different serials mean that the cursor changed
  // between them, and 0 means that no image was to be had.
  const unsigned long serial = image->cursor_serial;
  XFree(image);
  return serial;
}
} // namespace x11test
