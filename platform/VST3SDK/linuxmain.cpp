// Module entry and exit. Linux hosts call ModuleEntry with the dlopen handle
// after loading the module and ModuleExit before unloading it; bundleEntry and
// bundleExit are the same pair under the names macOS hosts use. Entries are
// counted so that a host (or two hosts in one process) may enter repeatedly.
#include <mutex>

#include "pluginterfaces/base/fplatform.h"

// The plug-in's hooks.
bool InitModule();
bool DeinitModule();

// The handle of the first entry that is still open; null outside entries.
void* moduleHandle = nullptr;

namespace
{
std::mutex sEntryLock;
int sEntries = 0;

bool Enter(void* handle)
{
  std::lock_guard<std::mutex> lock(sEntryLock);
  if (sEntries++ == 0)
    moduleHandle = handle;
  return InitModule();
}

bool Exit()
{
  std::lock_guard<std::mutex> lock(sEntryLock);
  if (!DeinitModule())
    return false;
  if (sEntries > 0 && --sEntries == 0)
    moduleHandle = nullptr;
  return true;
}
} // namespace

extern "C"
{
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle) { return Enter(sharedLibraryHandle); }
SMTG_EXPORT_SYMBOL bool ModuleExit() { return Exit(); }
SMTG_EXPORT_SYMBOL bool bundleEntry(void* bundle) { return Enter(bundle); }
SMTG_EXPORT_SYMBOL bool bundleExit() { return Exit(); }
}
