// Instance creation and the module's face toward the host: the factory entry
// GetPluginFactory with its vendor and class records, and the module hooks.
#include <cstring>
#include <mutex>
#include <new>

#include "Sonderlow.h"
#include "VST3SDK/pluginfactory.h"
#include "WDL/mutex.h"
#include "config.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

Sonderlow* MakePlug()
{
  static WDL_Mutex sMutex;
  WDL_MutexLock lock(&sMutex);
  return new Sonderlow(InstanceInfo());
}

// The factory's create function. A failed allocation or construction must not
// unwind into the host, so it becomes a null object, which the factory turns
// into a failed request.
Steinberg::FUnknown* createInstance(void* context)
{
  (void)context;
  try
  {
    Sonderlow* plug = MakePlug();
    return plug ? static_cast<Steinberg::Vst::IAudioProcessor*>(plug) : nullptr;
  }
  catch (...)
  {
    return nullptr;
  }
}

bool InitModule() { return true; }
bool DeinitModule() { return true; }

namespace
{
template <size_t N>
void SetText(Steinberg::char8 (&field)[N], const char* text)
{
  static_assert(N > 0, "text field");
  if (text)
    std::strncpy(field, text, N - 1);
}

// Each word most significant byte first, whatever the machine's byte order.
void PutWord(Steinberg::TUID& cid, int offset, uint32_t word)
{
  for (int i = 0; i < 4; ++i)
    cid[offset + i] = static_cast<Steinberg::int8>((word >> (24 - 8 * i)) & 0xFF);
}

Steinberg::PFactoryInfo MakeFactoryInfo()
{
  Steinberg::PFactoryInfo info;
  std::memset(static_cast<void*>(&info), 0, sizeof(info));
  SetText(info.vendor, PLUG_MFR);
  SetText(info.url, PLUG_URL_STR);
  SetText(info.email, PLUG_EMAIL_STR);
  info.flags = Steinberg::PFactoryInfo::kUnicode;
  return info;
}

Steinberg::PClassInfo2 MakeComponentClass()
{
  Steinberg::PClassInfo2 info;
  std::memset(static_cast<void*>(&info), 0, sizeof(info));
  PutWord(info.cid, 0, PROC_GUID_DATA1);
  PutWord(info.cid, 4, PROC_GUID_DATA2);
  PutWord(info.cid, 8, GUID_DATA3);
  PutWord(info.cid, 12, GUID_DATA4);
  info.cardinality = Steinberg::PClassInfo::kManyInstances;
  SetText(info.category, kVstAudioEffectClass);
  SetText(info.name, PLUG_NAME);
  info.classFlags = Steinberg::Vst::kSimpleModeSupported;
  SetText(info.subCategories, "Fx");
  SetText(info.vendor, nullptr); // the factory's vendor applies
  SetText(info.version, PLUG_VERSION_STR);
  SetText(info.sdkVersion, "VST 3.6.13");
  return info;
}
} // namespace

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
  using Steinberg::CPluginFactory;
  using Steinberg::gPluginFactory;

  std::lock_guard<std::mutex> lock(CPluginFactory::moduleLock());
  if (gPluginFactory)
  {
    gPluginFactory->addRef();
    return gPluginFactory;
  }

  // Built once per module, on first use; a concurrent first call waits.
  static const Steinberg::PFactoryInfo factoryInfo = MakeFactoryInfo();
  auto* factory = new (std::nothrow) CPluginFactory(factoryInfo);
  if (!factory)
    return nullptr;
  gPluginFactory = factory;

  static const Steinberg::PClassInfo2 componentClass = MakeComponentClass();
  factory->registerClass(&componentClass, createInstance, nullptr);
  return gPluginFactory;
}
