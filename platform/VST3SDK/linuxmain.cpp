// Module entry and exit. Linux hosts call ModuleEntry with the dlopen handle
// after loading the module and ModuleExit before unloading it; bundleEntry and
// bundleExit are the same pair under the names macOS hosts use. A host (or two
// hosts in one process) may enter repeatedly: every entry and exit calls the
// plug-in's hook, one at a time.
#include <mutex>

#include "pluginterfaces/base/fplatform.h"

// The plug-in's hooks.
bool InitModule();
bool DeinitModule();

namespace
{
std::mutex sEntryLock;

bool Enter()
{
  std::lock_guard<std::mutex> lock(sEntryLock);
  return InitModule();
}

bool Exit()
{
  std::lock_guard<std::mutex> lock(sEntryLock);
  return DeinitModule();
}
} // namespace

extern "C"
{
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle)
{
  (void)sharedLibraryHandle;
  return Enter();
}
SMTG_EXPORT_SYMBOL bool ModuleExit() { return Exit(); }
SMTG_EXPORT_SYMBOL bool bundleEntry(void* bundle)
{
  (void)bundle;
  return Enter();
}
SMTG_EXPORT_SYMBOL bool bundleExit() { return Exit(); }
}
