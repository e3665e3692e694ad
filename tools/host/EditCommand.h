#pragma once
// The stand-in host's edit command: the plug-in's editor in a window of its
// own on the X display, served by the host's run loop, with every edit the
// editor reports printed to standard output.
#include <string>
#include <vector>

namespace sonderlow::host
{
struct EditOptions
{
  // Ends the session after this many seconds (0: when the window is closed).
  double seconds = 0.0;
  // Writes the window to this PNG file once the editor has drawn, then ends.
  std::string screenshot;
};

// The options after the bundle, from args[first] on; false with the reason.
bool ParseEditOptions(const std::vector<std::string>& args, size_t first, EditOptions& options, std::string& why);

// Runs the session; returns the program's exit status.
int RunEdit(const std::string& bundle, const EditOptions& options);
} // namespace sonderlow::host
