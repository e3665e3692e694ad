/*
 * Opens and closes the Linux graphics context and finds its resource files. OpenWindow picks one
 * of two states, an X11 window held in mX11 or the off-screen flag, and CloseWindow uses the same
 * two members to decide what to take down. Pointer requests are recorded first and then passed to
 * the X11 window if there is one.
 */
#include "IGraphicsLinux.h"

#include "IGraphicsLinux_X11.h"

#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace iplug
{
namespace igraphics
{
namespace
{
bool IsReadableFile(const std::string& path)
{
  struct stat st;
  // stat follows symbolic links, so a link to a regular file passes while a folder does not.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string DirName(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The user's home folder from the password database, never from the environment.
std::string HomeDir()
{
  // sysconf gives -1 when it knows no limit; the buffer then gets 16384 bytes. The entry's strings
  // lie in that buffer, so the folder is copied into the returned string before it goes.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) != 0 || !result || !result->pw_dir)
    return std::string();
  return result->pw_dir;
}

// The name of the shared folder: the last part of the bundle identifier.
std::string SharedFolderName(const char* bundleID)
{
  const std::string id(bundleID ? bundleID : "");
  const size_t dot = id.find_last_of('.');
  // "com.example.Synth" gives "Synth", and an identifier without a dot is used whole. A name with
  // a slash becomes empty, which makes LocateResource skip the shared folder.
  const std::string name = dot == std::string::npos ? id : id.substr(dot + 1);
  return name.find('/') == std::string::npos && name != ".." ? name : std::string();
}
} // namespace

IGraphicsLinux::IGraphicsLinux(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
  : IGraphicsCairo(dlg, w, h, fps, scale)
{
}

// The buffer goes with IGraphicsCairo, after the window that shows it.
IGraphicsLinux::~IGraphicsLinux() = default;

void* IGraphicsLinux::OpenWindow(void* pParent)
{
  // Opening again first closes what is open, so the two states never overlap.
  if (mOffScreen || mX11)
    CloseWindow();
  if (pParent)
    return OpenX11Window(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pParent)));
  mOffScreen = true;
  ContextReady(1);
  return this;
}

void IGraphicsLinux::CloseWindow()
{
  if (mX11)
  {
    CloseX11Window();
    return;
  }
  if (!mOffScreen)
    return;
  // Cleared before the controls go, so a nested CloseWindow finds nothing open and returns.
  mOffScreen = false;
  TearDownDrawing();
}

void IGraphicsLinux::TearDownDrawing()
{
  RemoveAllControls();
  DestroyBuffer();
}

void IGraphicsLinux::PlatformHideCursor(bool hide, bool lock)
{
  mPlatformCursorHidden = hide;
  if (mX11)
    mX11->HideCursor(hide, lock);
}

void IGraphicsLinux::MoveMouseCursor(float x, float y)
{
  ++mCursorMoves;
  mLastCursorX = x;
  mLastCursorY = y;
  if (mX11)
  {
    const float scale = GetTotalScale();
    // Editor units become whole window pixels: x = 10.4 at a total scale of 1.5 is 15.6, sent as
    // 16.
    mX11->MoveCursor(static_cast<int>(std::lround(x * scale)), static_cast<int>(std::lround(y * scale)));
  }
}

std::string IGraphicsLinux::GetModuleDir()
{
  Dl_info info;
  // Looking up a function of this code names the module that contains it, which for a plug-in is
  // its library and not the host. A name without a slash gives no folder, so the running program's
  // path is used instead.
  if (dladdr(reinterpret_cast<void*>(&IGraphicsLinux::GetModuleDir), &info) && info.dli_fname &&
      std::string(info.dli_fname).find('/') != std::string::npos)
  {
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved))
      return DirName(resolved);
  }
  // The code is linked into the program itself.
  char exe[PATH_MAX];
  // readlink adds no terminating zero, so one byte is kept free for it.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0)
    return std::string();
  exe[n] = '\0';
  return DirName(exe);
}

bool IGraphicsLinux::LocateResource(const char* fileName, const char* type, std::string& path)
{
  (void)type;
  if (!fileName || !fileName[0])
    return false;

  const std::string moduleDir = GetModuleDir();
  if (!moduleDir.empty())
  {
    // The module's folder and Resources are siblings: a module in Contents/x86_64-linux leads to
    // Contents/Resources.
    const std::string p = moduleDir + "/../Resources/" + fileName;
    if (IsReadableFile(p))
    {
      path = p;
      return true;
    }
  }

  const std::string home = HomeDir();
  const std::string shared = SharedFolderName(GetBundleID());
  if (!home.empty() && !shared.empty())
  {
    const std::string p = home + "/Music/" + shared + "/Resources/" + fileName;
    if (IsReadableFile(p))
    {
      path = p;
      return true;
    }
  }

  // A relative name is looked up from the process's current folder. When this fails too, path is
  // left untouched.
  if (IsReadableFile(fileName))
  {
    path = fileName;
    return true;
  }
  return false;
}
} // namespace igraphics
} // namespace iplug
