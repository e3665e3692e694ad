#pragma once
// The test's own connection to the X server: host windows to embed the
// editor in, a person's pointer and keys through XTest, and what the server
// shows (pixels, window sizes, the pointer).
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace x11test
{
struct Rgb
{
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// An image, row by row.
struct Picture
{
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Where two pictures differ: their sizes, and the pixels that differ.
std::string Compare(const Picture& a, const Picture& b, int* differing = nullptr);

class X11Client
{
public:
  // Connects to the display of DISPLAY; check display().
  X11Client();
  ~X11Client();
  X11Client(const X11Client&) = delete;
  X11Client& operator=(const X11Client&) = delete;

  Display* display() const { return mDisplay; }
  // The error handler this client installs, and the errors of other
  // connections that reached it (none may: the plug-in traps its own).
  static XErrorHandler Handler();
  static int ForeignErrors();

  // A mapped top-level window at (0, 0) of the root, as a host's editor window.
  Window MakeParent(int width, int height);
  void Destroy(Window window);
  bool Viewable(Window window);
  // Width and height of a window, or false when it does not exist.
  bool Size(Window window, int& width, int& height);
  std::vector<Window> Children(Window window);
  std::string ClassName(Window window);
  Picture Grab(Window window);

  // The pointer, in root coordinates (those of a parent made above).
  void MoveTo(int x, int y);
  void MoveBy(int dx, int dy);
  void Button(unsigned button, bool down);
  void Click(unsigned button)
  {
    Button(button, true);
    Button(button, false);
  }
  // A key by its symbol (XK_Shift_L, ...).
  void Key(unsigned long keysym, bool down);
  void PointerAt(int& x, int& y);
  // The modifier bit a key sets (Mod4Mask for Super_L, ...), or 0.
  unsigned ModifierOf(unsigned long keysym);
  // Serial of the pointer's current shape (XFixes), to tell shapes apart.
  unsigned long CursorSerial();

private:
  Display* mDisplay = nullptr;
};
} // namespace x11test
