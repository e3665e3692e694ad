#pragma once
// A virtual X server of the test program's own: Xvfb on a display number it
// finds free itself (-displayfd), started on first use, with DISPLAY set to
// it, and stopped by its process id when the program ends. Should the
// program die first, the server is told to end with it.
#include <string>
#include <sys/types.h>

namespace x11test
{
class XvfbServer
{
public:
  // The one server of this program, started on the first call.
  static XvfbServer& Get();
  // Stops the server (also called at the program's end).
  static void Shutdown();

  bool Running() const { return mPid > 0; }
  // Why the server is not running.
  const std::string& Why() const { return mWhy; }
  // ":N"
  const std::string& Name() const { return mName; }

private:
  XvfbServer();
  ~XvfbServer();
  void Stop();

  pid_t mPid = -1;
  std::string mName;
  std::string mWhy;
};
} // namespace x11test
