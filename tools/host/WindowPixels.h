#pragma once
// What an X window shows, read back from the server.
#include <cstdint>
#include <vector>

typedef struct _XDisplay Display;

namespace sonderlow::host
{
struct WindowPixels
{
  int width = 0, height = 0;
  // 0xRRGGBB words, row by row.
  std::vector<uint32_t> rgb;
};

// The window's pixels, whatever the visual's channel layout; false when the
// window is gone or cannot be read.
bool ReadWindowPixels(Display* display, unsigned long window, WindowPixels& out);
} // namespace sonderlow::host
