// The stand-in host's edit command with the built bundle, driven as a person
// drives it: a screenshot of the opened editor, a knob turned and the window
// scaled with the mouse, the window closed.
#include "EditorFixture.h"

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace x11test;
using Clock = std::chrono::steady_clock;

namespace
{
// The host program with its standard output read line by line.
class HostProcess
{
public:
  // Leaves mPid or mOut negative when the pipe or the fork fails, which Started() reports.
  explicit HostProcess(const std::vector<std::string>& args)
  {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return;
    mPid = fork();
    if (mPid == 0)
    {
      // The duplicate on descriptor 1 does not inherit close-on-exec, so standard output survives
      // execv while both original pipe ends close.
      dup2(fds[1], 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(SONDERLOW_HOST_PATH));
      for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(SONDERLOW_HOST_PATH, argv.data());
      _exit(127);
    }
    // The child must hold the only write end, or the end of its output would never be seen here.
    close(fds[1]);
    mOut = fds[0];
  }

  ~HostProcess()
  {
    // A test that stops at a failed assertion gets here with the host still running. After a
    // successful Wait() mPid is -1, so an already reaped id is not signalled.
    if (mPid > 0)
    {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
    if (mOut >= 0)
      close(mOut);
  }

  bool Started() const { return mPid > 0 && mOut >= 0; }

  // The next line that starts with prefix (earlier ones are kept in Lines()),
  // or "" when the program ends or 60 seconds pass first.
  std::string WaitLine(const std::string& prefix)
  {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    for (;;)
    {
      // mNext persists between calls, so each line is examined once and skipped lines cannot match
      // later. Successive waits therefore also check the order of the output.
      while (mNext < mLines.size())
      {
        const std::string& l = mLines[mNext++];
        if (l.compare(0, prefix.size(), prefix) == 0)
          return l;
      }
      // Checked only after the stored lines are used up, so output that arrived just before the
      // end is still found.
      if (mEnded || Clock::now() >= deadline)
        return std::string();
      ReadSome(100);
    }
  }

  // Reads what is left and waits for the end; the exit status, or -1.
  int Wait()
  {
    // Output is drained before waiting for the exit, since a host blocked on a full pipe could not
    // end. Both loops share one deadline.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (!mEnded && Clock::now() < deadline)
      ReadSome(100);
    int status = 0;
    while (Clock::now() < deadline)
    {
      const pid_t r = waitpid(mPid, &status, WNOHANG);
      if (r == mPid)
      {
        mPid = -1;
        // Death by a signal gives -1, so a test expecting 0 also demands an orderly exit.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  void Signal(int sig) { kill(mPid, sig); }
  const std::vector<std::string>& Lines() const { return mLines; }

private:
  // Returns after one read or the timeout, which lets callers recheck their deadlines.
  void ReadSome(int timeoutMs)
  {
    pollfd p{mOut, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
      return;
    char buf[4096];
    const ssize_t n = read(mOut, buf, sizeof(buf));
    if (n <= 0)
    {
      mEnded = true;
      return;
    }
    mPartial.append(buf, static_cast<size_t>(n));
    size_t nl;
    // A read may end in mid-line: "endEdit 0\nclo" stores "endEdit 0" and keeps "clo" for the next
    // read. Text without a final newline never reaches mLines.
    while ((nl = mPartial.find('\n')) != std::string::npos)
    {
      mLines.push_back(mPartial.substr(0, nl));
      mPartial.erase(0, nl + 1);
    }
  }

  pid_t mPid = -1;
  int mOut = -1;
  bool mEnded = false;
  std::string mPartial;
  std::vector<std::string> mLines;
  size_t mNext = 0;
};

// A file that cannot be read gives an empty picture of 0 by 0.
Picture ReadPNG(const std::string& path)
{
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
  {
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.height; ++y)
    {
      // Rows are stride bytes apart, which may exceed width * 4. Each pixel is a native-endian
      // 32-bit word with red in bits 16 to 23, so 0x102030 becomes 16, 32, 48.
      const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < p.width; ++x)
        p.pixels.push_back({static_cast<int>((row[x] >> 16) & 0xff), static_cast<int>((row[x] >> 8) & 0xff),
                            static_cast<int>(row[x] & 0xff)});
    }
  }
  // Cairo returns an error surface rather than null on failure, so it is released on both paths.
  cairo_surface_destroy(s);
  return p;
}

// Polls the server until the condition holds, for at most 60 seconds.
bool WaitFor(const std::function<bool()>& done)
{
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (!done())
  {
    if (Clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class EditCommand : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Must come before the client is made, because starting the server sets the DISPLAY that the
    // client connects to.
    XvfbServer& xvfb = XvfbServer::Get();
    if (!xvfb.Running())
      GTEST_SKIP() << "no X server for the editor: " << xvfb.Why();
    client = std::make_unique<X11Client>();
    ASSERT_NE(client->display(), nullptr);
  }
  std::unique_ptr<X11Client> client;
};
} // namespace

TEST_F(EditCommand, ScreenshotShowsTheEditorAsDrawnOffScreen)
{
  const std::string png = ::testing::TempDir() + "sonderlow_edit_screenshot.png";
  // A picture left by an earlier run could otherwise pass for this one.
  std::remove(png.c_str());
  HostProcess host({"edit", SONDERLOW_BUNDLE_PATH, "--screenshot", png});
  ASSERT_TRUE(host.Started());
  EXPECT_EQ(host.Wait(), 0);
  ASSERT_FALSE(host.Lines().empty());
  EXPECT_EQ(host.Lines().back(), "closed");
  EXPECT_EQ(Compare(ReadPNG(png), OffScreenEditor()), "same");
  std::remove(png.c_str());
}

TEST_F(EditCommand, APersonTurnsAKnobScalesTheWindowAndClosesIt)
{
  HostProcess host({"edit", SONDERLOW_BUNDLE_PATH, "--seconds", "300"});
  ASSERT_TRUE(host.Started());
  const std::string opened = host.WaitLine("window ");
  unsigned long top = 0, editor = 0;
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(opened.c_str(), "window 0x%lx editor 0x%lx %dx%d", &top, &editor, &w, &h), 4) << opened;
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 600);
  ASSERT_TRUE(WaitFor([&] { return client->Viewable(editor) && client->Viewable(top); }));

  // Where the F1 dial lies, from the same layout off-screen.
  int x = 0, y = 0;
  {
    // This second instance opens without a parent window and is closed again before the mouse is
    // used; only the centre of control 1 is kept.
    vst3test::Instance layout;
    ASSERT_TRUE(layout.plug->OpenWindow(nullptr));
    const iplug::igraphics::IRECT r = layout.plug->GetUI()->GetControl(1)->GetTargetRECT();
    x = static_cast<int>(r.MW());
    y = static_cast<int>(r.MH());
    layout.plug->CloseWindow();
  }
  Window child = 0;
  int rootX = 0, rootY = 0;
  // The pointer moves in root coordinates, while the dial's position is relative to the editor
  // window.
  XTranslateCoordinates(client->display(), editor, DefaultRootWindow(client->display()), x, y, &rootX, &rootY, &child);

  client->MoveTo(rootX, rootY);
  client->Button(1, true);
  EXPECT_EQ(host.WaitLine("beginEdit"), "beginEdit 0");
  // Four pixels up add 0.01 to the starting 0.25: the first step gives 0.260000, the tenth
  // 0.350000. Waiting for each line before the next move keeps the steps apart.
  for (int i = 1; i <= 10; ++i)
  {
    client->MoveBy(0, -4);
    char want[64];
    std::snprintf(want, sizeof(want), "performEdit 0 %.6f", 0.25 + 0.01 * i);
    EXPECT_EQ(host.WaitLine("performEdit"), want);
  }
  client->Button(1, false);
  // The release repeats the last value before the edit ends.
  EXPECT_EQ(host.WaitLine("performEdit"), "performEdit 0 0.350000");
  EXPECT_EQ(host.WaitLine("endEdit"), "endEdit 0");

  XTranslateCoordinates(client->display(), editor, DefaultRootWindow(client->display()), 590, 590, &rootX, &rootY,
                        &child);
  client->MoveTo(rootX, rootY);
  client->Button(1, true);
  // The handle goes from 590 to 885, a factor of 1.5, which takes the 600 pixel side to 900.
  client->MoveBy(295, 295);
  client->Button(1, false);
  // The prefix includes the width, so lines for intermediate sizes are passed over.
  EXPECT_EQ(host.WaitLine("resizeView 900"), "resizeView 900 900");
  // The host's line alone does not show that the server has resized both windows, so their sizes
  // are polled.
  ASSERT_TRUE(WaitFor([&] { return client->Size(top, w, h) && w == 900 && client->Size(editor, w, h) && w == 900; }));

  // Closed as a window manager closes it.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = top;
  e.xclient.message_type = XInternAtom(client->display(), "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(client->display(), "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window, here the host.
  XSendEvent(client->display(), top, False, NoEventMask, &e);
  // Pushes the request out of Xlib's buffer; Wait() makes no X calls that would do so.
  XSync(client->display(), False);
  EXPECT_EQ(host.Wait(), 0);
  ASSERT_FALSE(host.Lines().empty());
  EXPECT_EQ(host.Lines().back(), "closed");
  EXPECT_FALSE(client->Viewable(top));
}

TEST_F(EditCommand, EndsOnATerminationSignal)
{
  HostProcess host({"edit", SONDERLOW_BUNDLE_PATH});
  ASSERT_TRUE(host.Started());
  // The signal is held back until the host has reported its window, so it reaches an opened editor
  // rather than a starting program.
  ASSERT_NE(host.WaitLine("window "), "");
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(), 0);
  ASSERT_FALSE(host.Lines().empty());
  EXPECT_EQ(host.Lines().back(), "closed");
}
