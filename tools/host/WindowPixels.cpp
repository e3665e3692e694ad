/*
 * Takes one snapshot of a window from the X server and repacks each pixel into a fixed 0xRRGGBB
 * word. The window's size and visual come first, because the visual's colour masks tell how to
 * split the raw pixel values.
 */
#include "WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sonderlow::host
{
namespace
{
// 8-bit channel value of a pixel under a visual's colour mask.
uint32_t Channel(unsigned long pixel, unsigned long mask)
{
  // A zero mask has no lowest set bit, so the loop below would not end.
  if (!mask)
    return 0;
  int shift = 0;
  while (!((mask >> shift) & 1))
    ++shift;
  // Scales with rounding: a 5-bit channel has max 31, so 16 becomes (16 * 255 + 15) / 31 = 132.
  const unsigned long max = mask >> shift;
  return static_cast<uint32_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}
} // namespace

bool ReadWindowPixels(Display* display, unsigned long window, WindowPixels& out)
{
  XWindowAttributes wa;
  if (!XGetWindowAttributes(display, window, &wa))
    return false;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height),
                            AllPlanes, ZPixmap);
  if (!image)
    return false;
  out.width = wa.width;
  out.height = wa.height;
  out.rgb.resize(static_cast<size_t>(wa.width) * static_cast<size_t>(wa.height));
  for (int y = 0; y < wa.height; ++y)
  {
    for (int x = 0; x < wa.width; ++x)
    {
      const unsigned long p = XGetPixel(image, x, y);
      out.rgb[static_cast<size_t>(y) * static_cast<size_t>(wa.width) + static_cast<size_t>(x)] =
        (Channel(p, wa.visual->red_mask) << 16) | (Channel(p, wa.visual->green_mask) << 8) |
        Channel(p, wa.visual->blue_mask);
    }
  }
  XDestroyImage(image);
  return true;
}
} // namespace sonderlow::host
