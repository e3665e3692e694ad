#pragma once
// The module's class factory: the vendor record, the registered classes and
// their create functions, served to the host through IPluginFactory 1 to 3.
#include <atomic>
#include <mutex>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace Steinberg
{
// The module's factory while one exists; only GetPluginFactory sets it and
// only the factory's destructor clears it.
extern IPluginFactory* gPluginFactory;

class CPluginFactory : public IPluginFactory3
{
public:
  using CreateFunc = FUnknown* (*)(void* context);

  explicit CPluginFactory(const PFactoryInfo& info);
  virtual ~CPluginFactory();

  CPluginFactory(const CPluginFactory&) = delete;
  CPluginFactory& operator=(const CPluginFactory&) = delete;

  // Appends a copy of the record with its create function; false for a null
  // record or function, or when the class list cannot grow.
  bool registerClass(const PClassInfo* info, CreateFunc createFunc, void* context = nullptr);
  bool registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context = nullptr);

  bool isClassRegistered(const FUID& cid) const;
  void removeAllClasses();

  // Held by GetPluginFactory while it looks up or builds the factory, and by
  // the release that destroys it, so that neither sees a dying factory.
  static std::mutex& moduleLock();

  // FUnknown
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // IPluginFactory
  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
  int32 PLUGIN_API countClasses() override;
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override;

  // IPluginFactory2
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;

  // IPluginFactory3
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  tresult PLUGIN_API setHostContext(FUnknown* context) override;

private:
  struct ClassEntry
  {
    PClassInfo2 info8;
    PClassInfoW info16;
    CreateFunc createFunc;
    void* context;
  };

  const ClassEntry* entryAt(int32 index) const;

  PFactoryInfo mFactoryInfo;
  std::vector<ClassEntry> mClasses;
  std::atomic<uint32> mRefCount{1};
};

// UTF-8 text of at most srcSize bytes (or up to its zero) to zero-terminated
// UTF-16 of at most dstSize units, terminator included. Malformed bytes become
// U+FFFD; a character that does not fit whole is left out with all after it.
void utf8ToUtf16(char16* dst, uint32 dstSize, const char8* src, uint32 srcSize);
} // namespace Steinberg
