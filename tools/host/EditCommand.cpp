/*
 * Parses the options of an editor session and runs it: load a bundle, create the plug-in, embed
 * its editor in an X11 window and serve events until something ends the session. RunEdit creates
 * its objects so that later ones depend on earlier ones, and their reverse destruction lets the
 * view, display, instance and module go in that order. Its loop stops for a closed or lost window,
 * a signal, a finished screenshot attempt or the time limit. The first three set one shared flag;
 * the limit breaks out directly.
 */
#include "EditCommand.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "HostKit.h"
#include "RunLoop.h"
#include "WindowPixels.h"
#include "pluginterfaces/gui/iplugview.h"

namespace sonderlow::host
{
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
int Fail(const std::string& message)
{
  std::fprintf(stderr, "sonderlow-host: %s\n", message.c_str());
  return 1;
}

// Prints every edit as the plug-in reports it, one line each.
class PrintingHandler : public ComponentHandler
{
public:
  tresult PLUGIN_API beginEdit(ParamID id) override
  {
    std::printf("beginEdit %u\n", id);
    return ComponentHandler::beginEdit(id);
  }
  tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
  {
    std::printf("performEdit %u %.6f\n", id, value);
    return ComponentHandler::performEdit(id, value);
  }
  tresult PLUGIN_API endEdit(ParamID id) override
  {
    std::printf("endEdit %u\n", id);
    return ComponentHandler::endEdit(id);
  }
  tresult PLUGIN_API restartComponent(int32 flags) override
  {
    std::printf("restartComponent %d\n", flags);
    return ComponentHandler::restartComponent(flags);
  }
};

// SIGINT and SIGTERM end the session through a pipe the run loop watches.
int gSignalPipe[2] = {-1, -1};

// Runs in signal context, so it uses only write, which POSIX allows there, and restores errno for
// the code it interrupted. The pipe does not block: if it is full the byte is dropped, which does
// not matter because one unread byte is enough to wake the loop.
void OnSignal(int)
{
  const char c = 1;
  const int saved = errno;
  (void)!write(gSignalPipe[1], &c, 1);
  errno = saved;
}

// Installs the handlers only once the pipe exists. If pipe2 fails, fd() is -1, the signals keep
// their previous action and RunEdit watches no pipe. Only one may exist at a time, since the
// handler reaches the pipe through a global.
class SignalWatch
{
public:
  SignalWatch()
  {
    if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
      return;
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &mOldInt);
    sigaction(SIGTERM, &sa, &mOldTerm);
    mInstalled = true;
  }
  ~SignalWatch()
  {
    if (!mInstalled)
      return;
    // The old actions go back before the pipe closes, otherwise a late signal would write to a
    // closed or reused descriptor.
    sigaction(SIGINT, &mOldInt, nullptr);
    sigaction(SIGTERM, &mOldTerm, nullptr);
    close(gSignalPipe[0]);
    close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
  }
  int fd() const { return mInstalled ? gSignalPipe[0] : -1; }

private:
  struct sigaction mOldInt{}, mOldTerm{};
  bool mInstalled = false;
};

bool WriteScreenshot(Display* display, Window window, const std::string& path)
{
  WindowPixels pixels;
  if (!ReadWindowPixels(display, window, pixels))
    return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels.width, pixels.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(s);
    return false;
  }
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < pixels.height; ++y)
  {
    // The stride is in bytes and cairo may pad rows, so a row starts at data + y * stride and not
    // at a multiple of the width.
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < pixels.width; ++x)
      row[x] = 0xff000000u | pixels.rgb[static_cast<size_t>(y * pixels.width + x)];
  }
  // The pixels were written directly into memory, so cairo must be told before it reads the
  // surface again.
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// Equal minimum and maximum sizes ask the window manager not to let the user resize the window.
void SetFixedSize(Display* display, Window window, int width, int height)
{
  XSizeHints* hints = XAllocSizeHints();
  if (!hints)
    return;
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

struct DisplayCloser
{
  void operator()(Display* d) const { XCloseDisplay(d); }
};
} // namespace

// An option that lacks its value, or an empty screenshot path, falls through to the bad option
// message. When this returns false, options may already hold earlier values or the refused number
// of seconds.
bool ParseEditOptions(const std::vector<std::string>& args, size_t first, EditOptions& options, std::string& why)
{
  for (size_t i = first; i < args.size(); ++i)
  {
    const std::string& a = args[i];
    if (a == "--seconds" && i + 1 < args.size())
    {
      char* end = nullptr;
      const std::string& v = args[++i];
      errno = 0;
      options.seconds = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || errno != 0 || !std::isfinite(options.seconds) || options.seconds <= 0.0)
      {
        why = "--seconds takes a positive number";
        return false;
      }
    }
    else if (a == "--screenshot" && i + 1 < args.size() && !args[i + 1].empty())
    {
      options.screenshot = args[++i];
    }
    else
    {
      why = "bad option " + a;
      return false;
    }
  }
  return true;
}

int RunEdit(const std::string& bundle, const EditOptions& options)
{
  // Line buffering lets a program that reads through a pipe see each line as it happens, not when
  // a block fills.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::string error;
  // The module stays mapped after dlclose, as in the other commands.
  std::unique_ptr<Module> module = Module::load(bundle, error, Module::Residency::kStayResident);
  if (!module)
    return Fail(error);
  IPtr<IPluginFactory> factory = module->factory();
  if (!factory)
    return Fail(module->modulePath() + ": GetPluginFactory returns no factory");
  PClassInfo classInfo{};
  if (findAudioEffectClass(factory.get(), classInfo) < 0)
    return Fail("the bundle has no audio effect class");
  HostApplication hostApp;
  PrintingHandler handler;
  std::unique_ptr<Instance> instance = Instance::create(factory.get(), classInfo.cid, &hostApp, &handler, error);
  if (!instance)
    return Fail(error);

  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display)
    return Fail("cannot open the X display (is DISPLAY set?)");
  Display* d = display.get();

  IPtr<IPlugView> view = owned(instance->controller()->createView(ViewType::kEditor));
  if (!view)
    return Fail("the plug-in has no editor");
  if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
    return Fail("the editor does not embed in X11 windows");
  ViewRect size(0, 0, 600, 600);
  if (view->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0)
    return Fail("the editor reports no size");

  const int screen = DefaultScreen(d);
  const Window top = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(size.getWidth()),
                                         static_cast<unsigned>(size.getHeight()), 0, BlackPixel(d, screen),
                                         BlackPixel(d, screen));
  XStoreName(d, top, "Sonderlow");
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, top, &deleteWindow, 1);
  // Selected before the editor attaches, so the MapNotify of a child mapped during attached is not
  // missed.
  XSelectInput(d, top, StructureNotifyMask | SubstructureNotifyMask);
  SetFixedSize(d, top, size.getWidth(), size.getHeight());

  RunLoop loop;
  // The size limits change first, because the old ones would forbid the new size; then the window
  // is resized and the editor is told through onSize.
  PlugFrame frame(&loop, [d, top](IPlugView* v, ViewRect* r) {
    std::printf("resizeView %d %d\n", r->getWidth(), r->getHeight());
    SetFixedSize(d, top, r->getWidth(), r->getHeight());
    XResizeWindow(d, top, static_cast<unsigned>(r->getWidth()), static_cast<unsigned>(r->getHeight()));
    XFlush(d);
    if (v)
      v->onSize(r);
    return kResultOk;
  });
  view->setFrame(&frame);

  if (view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(top)), kPlatformTypeX11EmbedWindowID) !=
      kResultOk)
  {
    view->setFrame(nullptr);
    XDestroyWindow(d, top);
    return Fail("the editor does not open");
  }
  XMapWindow(d, top);
  XFlush(d);

  Window editor = 0;
  {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // The editor's window is taken to be the first child of top; with no child it stays 0.
    if (XQueryTree(d, top, &root, &parent, &children, &n) && n > 0)
      editor = children[0];
    if (children)
      XFree(children);
  }
  // Installed before the window is announced, so a signal sent on seeing
  // that line always ends the session cleanly.
  SignalWatch signals;
  std::printf("window 0x%lx editor 0x%lx %dx%d\n", static_cast<unsigned long>(top), static_cast<unsigned long>(editor),
              size.getWidth(), size.getHeight());

  bool done = false;
  bool topMapped = false, editorMapped = false;
  bool topGone = false;
  int status = 0;
  auto serveDisplay = [&]() {
    while (XPending(d) > 0)
    {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow)
        done = true;
      else if (e.type == MapNotify && e.xmap.window == top)
        topMapped = true;
      else if (e.type == MapNotify && e.xmap.window == editor)
        editorMapped = true;
      else if (e.type == DestroyNotify && e.xdestroywindow.window == top)
        topGone = done = true;
    }
    // Taken once, after both windows are mapped. A failed write still ends the session, with exit
    // status 1.
    if (!done && !options.screenshot.empty() && topMapped && editorMapped)
    {
      XSync(d, False);
      if (WriteScreenshot(d, top, options.screenshot))
        std::printf("screenshot %s\n", options.screenshot.c_str());
      else
        status = Fail("could not write " + options.screenshot);
      done = true;
    }
  };
  loop.watch(ConnectionNumber(d), serveDisplay);
  if (signals.fd() >= 0)
    loop.watch(signals.fd(), [&done]() { done = true; });

  const auto start = std::chrono::steady_clock::now();
  // XQueryTree may have pulled events into Xlib's queue, where the socket no longer shows them as
  // readable, so the queue is drained before the first wait.
  serveDisplay();
  while (!done)
  {
    if (options.seconds > 0.0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= options.seconds)
      break;
    loop.runOnce(std::chrono::milliseconds(50));
    // Events read while the loop served the editor wait in the queue.
    serveDisplay();
  }

  // The view is removed while its parent window still exists, unless that is already destroyed,
  // and the frame is detached before it goes out of scope.
  view->removed();
  view->setFrame(nullptr);
  view = nullptr;
  // After a DestroyNotify the id is no longer valid, and destroying it again would raise an X
  // error.
  if (!topGone)
    XDestroyWindow(d, top);
  XSync(d, False);
  std::printf("closed\n");
  return status;
}
} // namespace sonderlow::host
