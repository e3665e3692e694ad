/*
 * Runs one Xvfb child process for the whole test program, started on first use and stopped when
 * the tests end. The constructor forks, reads the display number from a pipe, exports it as
 * DISPLAY and returns once a connection succeeds. A failed start leaves its reason in mWhy and no
 * process id, so callers check Running() first. The single instance lives in gServer, which
 * Shutdown() deletes and resets, so a later Get() would start a new server.
 */
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace x11test
{
namespace
{
using Clock = std::chrono::steady_clock;

XvfbServer* gServer = nullptr;

// Waits for the process to end until the deadline; true when it did.
bool WaitForExit(pid_t pid, Clock::time_point deadline)
{
  for (;;)
  {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, which counts as ended.
    if (r == pid || (r < 0 && errno == ECHILD))
      return true;
    if (Clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class StopAtEnd : public ::testing::Environment
{
public:
  void TearDown() override { XvfbServer::Shutdown(); }
};

// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object.
[[maybe_unused]] ::testing::Environment* const kStopAtEnd = ::testing::AddGlobalTestEnvironment(new StopAtEnd);
} // namespace

XvfbServer& XvfbServer::Get()
{
  if (!gServer)
    gServer = new XvfbServer;
  return *gServer;
}

void XvfbServer::Shutdown()
{
  delete gServer;
  gServer = nullptr;
}

XvfbServer::XvfbServer()
{
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
  {
    mWhy = "no pipe for Xvfb";
    return;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0)
  {
    close(fds[0]);
    close(fds[1]);
    mWhy = "cannot fork for Xvfb";
    return;
  }
  if (pid == 0)
  {
    // The server ends with this program, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal would ever come, so its id is
    // compared afterwards.
    if (getppid() != parent)
      _exit(1);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0)
    {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    // Both pipe ends are close-on-exec; only the write end must survive into Xvfb.
    fcntl(fds[1], F_SETFD, 0);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1600x1400x24", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy left open, read would never report end of file if Xvfb exits early.
  close(fds[1]);
  mPid = pid;

  // The server writes its display number once it listens.
  std::string number;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline)
  {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0)
      continue;
    char c;
    const ssize_t n = read(fds[0], &c, 1);
    if (n <= 0)
      break;
    if (c == '\n')
      break;
    number += c;
  }
  close(fds[0]);
  if (number.empty())
  {
    mWhy = "Xvfb could not be started";
    Stop();
    return;
  }
  mName = ":" + number;
  setenv("DISPLAY", mName.c_str(), 1);
  while (Clock::now() < deadline)
  {
    if (Display* d = XOpenDisplay(mName.c_str()))
    {
      XCloseDisplay(d);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  mWhy = "Xvfb on " + mName + " takes no connections";
  Stop();
}

XvfbServer::~XvfbServer()
{
  Stop();
}

void XvfbServer::Stop()
{
  if (mPid <= 0)
    return;
  kill(mPid, SIGTERM);
  if (!WaitForExit(mPid, Clock::now() + std::chrono::seconds(10)))
  {
    kill(mPid, SIGKILL);
    WaitForExit(mPid, Clock::now() + std::chrono::seconds(10));
  }
  mPid = -1;
}
} // namespace x11test
