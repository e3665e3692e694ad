#pragma once
// What a host hands to the VST 3 object, as small recording stand-ins: the
// host context, parameter changes, audio blocks, the run loop, the plug-in
// frame and the component handler. All live on the test's stack; their
// reference counts only keep track, they never delete. Nothing here knows
// the plug-in, so that tests through the built bundle can use it too.
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace vst3test
{
using namespace Steinberg;

// The interface ids. Those of the editor interfaces are taken inline: the
// SDK defines them in no library, so a test through the built bundle has
// no copy of its own.
template <class I>
const TUID& IidOf()
{
  return I::iid;
}
template <>
inline const TUID& IidOf<Linux::IRunLoop>()
{
  return INLINE_UID_OF(Linux::IRunLoop);
}
template <>
inline const TUID& IidOf<IPlugFrame>()
{
  return INLINE_UID_OF(IPlugFrame);
}

// Answers the interfaces it is given, and counts references.
template <class... Interfaces>
class Double : public Interfaces...
{
public:
  virtual ~Double() = default;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
      *obj = static_cast<FUnknown*>(static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this));
      ++refs;
      return kResultOk;
    }
    if ((Match<Interfaces>(iid, obj) || ...))
    {
      ++refs;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
  uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }

  // References taken beyond the test's own.
  int refs = 0;

private:
  template <class I>
  bool Match(const TUID iid, void** obj)
  {
    if (!FUnknownPrivate::iidEqual(iid, IidOf<I>()))
      return false;
    *obj = static_cast<I*>(this);
    return true;
  }
};

// The host context with its name (the SDK's HostApplication answers
// queryInterface wrongly in 3.7.2).
class HostApp : public Double<Vst::IHostApplication>
{
public:
  explicit HostApp(const char* n, tresult answer = kResultOk) : hostName(n), result(answer) {}
  tresult PLUGIN_API getName(Vst::String128 name) override
  {
    size_t i = 0;
    for (; i < hostName.size() && i < 127; ++i)
      name[i] = static_cast<Vst::TChar>(static_cast<unsigned char>(hostName[i]));
    name[i] = 0;
    return result;
  }
  tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
  {
    *obj = nullptr;
    return kNotImplemented;
  }
  std::string hostName;
  tresult result;
};

// A context that offers nothing but FUnknown.
class BareContext : public Double<Steinberg::IPluginBase>
{
public:
  tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
  tresult PLUGIN_API terminate() override { return kResultOk; }
};

// One parameter's points within a block.
class ParamQueue : public Double<Vst::IParamValueQueue>
{
public:
  ParamQueue(Vst::ParamID i, std::vector<double> v) : id(i), values(std::move(v)) {}
  Vst::ParamID PLUGIN_API getParameterId() override { return id; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(values.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override
  {
    if (failPoints || index < 0 || index >= getPointCount())
      return kResultFalse;
    sampleOffset = index;
    value = values[static_cast<size_t>(index)];
    return kResultOk;
  }
  tresult PLUGIN_API addPoint(int32, Vst::ParamValue, int32&) override { return kResultFalse; }

  Vst::ParamID id;
  std::vector<double> values;
  bool failPoints = false;
};

class ParamChanges : public Double<Vst::IParameterChanges>
{
public:
  ParamChanges& Add(Vst::ParamID id, std::vector<double> values)
  {
    queues.emplace_back(id, std::move(values));
    return *this;
  }
  int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
  Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
  {
    return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)] : nullptr;
  }
  Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32&) override { return nullptr; }

  std::vector<ParamQueue> queues;
};

// One process call on mono buffers of the sample type T (float or double).
// Null pointers stand for buffers the host does not give.
template <class T>
tresult ProcessMono(Vst::IAudioProcessor* p, const T* in, T* out, int32 frames,
                    Vst::IParameterChanges* changes = nullptr, Vst::ProcessContext* context = nullptr,
                    int32 mode = Vst::kRealtime)
{
  T* inCh[1] = {const_cast<T*>(in)};
  T* outCh[1] = {out};
  Vst::AudioBusBuffers inBus;
  Vst::AudioBusBuffers outBus;
  inBus.numChannels = 1;
  outBus.numChannels = 1;
  if constexpr (sizeof(T) == 8)
  {
    inBus.channelBuffers64 = reinterpret_cast<Vst::Sample64**>(inCh);
    outBus.channelBuffers64 = reinterpret_cast<Vst::Sample64**>(outCh);
  }
  else
  {
    inBus.channelBuffers32 = reinterpret_cast<Vst::Sample32**>(inCh);
    outBus.channelBuffers32 = reinterpret_cast<Vst::Sample32**>(outCh);
  }
  Vst::ProcessData d;
  d.processMode = mode;
  d.symbolicSampleSize = sizeof(T) == 8 ? Vst::kSample64 : Vst::kSample32;
  d.numSamples = frames;
  d.numInputs = 1;
  d.numOutputs = 1;
  d.inputs = &inBus;
  d.outputs = &outBus;
  d.inputParameterChanges = changes;
  d.processContext = context;
  return p->process(d);
}

// A whole signal through process, in blocks of the given size.
template <class T>
std::vector<T> RenderMono(Vst::IAudioProcessor* p, const std::vector<T>& in, int block, int32 mode = Vst::kRealtime)
{
  std::vector<T> out(in.size(), T(-7));
  for (size_t pos = 0; pos < in.size(); pos += static_cast<size_t>(block))
  {
    const int32 n = static_cast<int32>(std::min(in.size() - pos, static_cast<size_t>(block)));
    ProcessMono<T>(p, in.data() + pos, out.data() + pos, n, nullptr, nullptr, mode);
  }
  return out;
}

inline Vst::ProcessSetup Setup(int32 sampleSize, double rate, int32 maxBlock, int32 mode = Vst::kRealtime)
{
  Vst::ProcessSetup s;
  s.processMode = mode;
  s.symbolicSampleSize = sampleSize;
  s.maxSamplesPerBlock = maxBlock;
  s.sampleRate = rate;
  return s;
}

// The host's run loop. Like a real host it holds a reference on every
// registered handler; a "keeping" host also holds on after unregistering.
class FakeRunLoop : public Double<Linux::IRunLoop>
{
public:
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
  {
    if (!handler)
      return kInvalidArgument;
    handler->addRef();
    timers.push_back(handler);
    intervals.push_back(ms);
    if (keepHandlers)
    {
      handler->addRef();
      kept.push_back(handler);
    }
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    auto it = std::find(timers.begin(), timers.end(), handler);
    if (it == timers.end())
      return kResultFalse;
    timers.erase(it);
    ++unregistered;
    handler->release();
    return kResultOk;
  }
  // One tick of every registered timer.
  void Tick()
  {
    const std::vector<Linux::ITimerHandler*> now = timers;
    for (Linux::ITimerHandler* h : now)
      h->onTimer();
  }
  void ReleaseKept()
  {
    for (Linux::ITimerHandler* h : kept)
      h->release();
    kept.clear();
  }
  ~FakeRunLoop() override { ReleaseKept(); }

  std::vector<Linux::ITimerHandler*> timers;
  std::vector<Linux::TimerInterval> intervals;
  std::vector<Linux::ITimerHandler*> kept;
  bool keepHandlers = false;
  int unregistered = 0;
};

// The frame a host gives the view; it lends the run loop when it has one.
class RecordingFrame : public Double<IPlugFrame>
{
public:
  explicit RecordingFrame(FakeRunLoop* loop = nullptr) : runLoop(loop) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (runLoop && FUnknownPrivate::iidEqual(iid, IidOf<Linux::IRunLoop>()))
      return runLoop->queryInterface(iid, obj);
    return Double<IPlugFrame>::queryInterface(iid, obj);
  }
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    resizes.push_back(*newSize);
    // Hosts answer with onSize, and some ask getSize on the way.
    if (view)
    {
      view->getSize(&sizeSeen);
      view->onSize(newSize);
    }
    return kResultOk;
  }
  FakeRunLoop* runLoop;
  std::vector<ViewRect> resizes;
  ViewRect sizeSeen;
};

class RecordingMenu : public Double<Vst::IContextMenu>
{
public:
  int32 PLUGIN_API getItemCount() override { return 0; }
  tresult PLUGIN_API getItem(int32, Item&, Vst::IContextMenuTarget**) override { return kResultFalse; }
  tresult PLUGIN_API addItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
  tresult PLUGIN_API removeItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
  tresult PLUGIN_API popup(UCoord x, UCoord y) override
  {
    popups.push_back({x, y});
    return kResultOk;
  }
  std::vector<std::pair<UCoord, UCoord>> popups;
};

// The component handler, optionally with the context-menu interface.
class RecordingHandler : public Double<Vst::IComponentHandler, Vst::IComponentHandler3>
{
public:
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return Log("begin", id, 0.0); }
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue v) override { return Log("perform", id, v); }
  tresult PLUGIN_API endEdit(Vst::ParamID id) override { return Log("end", id, 0.0); }
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
  Vst::IContextMenu* PLUGIN_API createContextMenu(IPlugView* view, const Vst::ParamID* id) override
  {
    menuView = view;
    menuParam = id ? static_cast<int64_t>(*id) : -1;
    if (!giveMenu)
      return nullptr;
    menu.addRef();
    return &menu;
  }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!offerMenus && FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler3::iid))
    {
      *obj = nullptr;
      return kNoInterface;
    }
    return Double::queryInterface(iid, obj);
  }

  struct Edit
  {
    std::string what;
    Vst::ParamID id;
    double value;
    bool operator==(const Edit& o) const { return what == o.what && id == o.id && value == o.value; }
  };
  std::vector<Edit> edits;
  bool offerMenus = true;
  bool giveMenu = true;
  RecordingMenu menu;
  IPlugView* menuView = nullptr;
  int64_t menuParam = -2;

private:
  tresult Log(const char* what, Vst::ParamID id, double v)
  {
    edits.push_back({what, id, v});
    return kResultOk;
  }
};
} // namespace vst3test
