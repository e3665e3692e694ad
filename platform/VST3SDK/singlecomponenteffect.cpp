/*
 * Base for a plug-in whose component, audio processor and edit controller are one object. Audio
 * and event buses live in four lists, which a subclass fills through the add methods; getBusList
 * picks the list for the general bus queries and for activation. Terminating empties the lists, so
 * buses have to be added again after the next initialize. The interfaces handed out by
 * queryInterface are different base pointers to the same object and share one reference count.
 */
#include "singlecomponenteffect.h"

namespace Steinberg
{
namespace Vst
{
SingleComponentEffect::SingleComponentEffect()
  : audioInputs(kAudio, kInput), audioOutputs(kAudio, kOutput), eventInputs(kEvent, kInput),
    eventOutputs(kEvent, kOutput)
{
  // Defaults that hold until the host calls setupProcessing; a block size of 0 means none has been
  // announced.
  processSetup.processMode = kRealtime;
  processSetup.symbolicSampleSize = kSample32;
  processSetup.maxSamplesPerBlock = 0;
  processSetup.sampleRate = 44100.0;
}

SingleComponentEffect::~SingleComponentEffect() = default;

namespace
{
// The list takes the only reference.
template <class B, class... Args>
B* AddBus(BusList& list, Args... args)
{
  auto* bus = new B(args...);
  // Passing false makes the IPtr adopt the reference that new created; adding another would keep
  // the bus alive after the list is cleared.
  list.push_back(IPtr<Bus>(bus, false));
  return bus;
}
} // namespace

// The returned pointer is borrowed: the list owns the bus, and removeAudioBusses or terminate may
// destroy it.
AudioBus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
  return AddBus<AudioBus>(audioInputs, name, busType, flags, arr);
}

AudioBus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
  return AddBus<AudioBus>(audioOutputs, name, busType, flags, arr);
}

EventBus* SingleComponentEffect::addEventInput(const TChar* name, int32 channels, BusType busType, int32 flags)
{
  // The bus constructor takes flags before channels, the reverse of this method's parameters. Both
  // are int32, so swapping them would compile without complaint.
  return AddBus<EventBus>(eventInputs, name, busType, flags, channels);
}

EventBus* SingleComponentEffect::addEventOutput(const TChar* name, int32 channels, BusType busType, int32 flags)
{
  return AddBus<EventBus>(eventOutputs, name, busType, flags, channels);
}

tresult SingleComponentEffect::removeAudioBusses()
{
  audioInputs.clear();
  audioOutputs.clear();
  return kResultOk;
}

tresult SingleComponentEffect::removeEventBusses()
{
  eventInputs.clear();
  eventOutputs.clear();
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  // The flag is tested first, so a second call without terminate between fails before it reaches
  // the base class. If the base fails, the flag stays false and the host may try again.
  if (initialized || EditControllerEx1::initialize(context) != kResultOk)
    return kResultFalse;
  initialized = true;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  // The buses go before the base class shuts down, and the cleared flag lets initialize succeed
  // again.
  removeAudioBusses();
  removeEventBusses();
  initialized = false;
  return EditControllerEx1::terminate();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID classID)
{
  (void)classID;
  // The controller is this same object, so there is no separate class id to name.
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode mode)
{
  (void)mode;
  return kNotImplemented;
}

// An unknown media type or direction gives null, which the callers turn into a count of 0 or an
// error result.
BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir)
{
  if (type == kAudio)
    return dir == kInput ? &audioInputs : dir == kOutput ? &audioOutputs : nullptr;
  if (type == kEvent)
    return dir == kInput ? &eventInputs : dir == kOutput ? &eventOutputs : nullptr;
  return nullptr;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
  BusList* list = getBusList(type, dir);
  return list ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
  BusList* list = getBusList(type, dir);
  // The index must be from 0 to size - 1; an empty list therefore refuses every index.
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  // Type and direction come from the request; the remaining fields are left to the bus itself.
  info.mediaType = type;
  info.direction = dir;
  return list->at(static_cast<size_t>(index))->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo)
{
  (void)inInfo;
  (void)outInfo;
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  BusList* list = getBusList(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  list->at(static_cast<size_t>(index))->setActive(state);
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool state)
{
  (void)state;
  // Nothing is started or stopped here; a subclass that has state to reset on activation overrides
  // this.
  return kResultOk;
}

// The buses keep the arrangement they were announced with: a request is
// accepted only when it names exactly that arrangement for every bus.
tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                             SpeakerArrangement* outputs, int32 numOuts)
{
  // Equal counts are settled first, so the loops below index neither the host's arrays nor the
  // lists out of range. A negative count fails here as well.
  if (numIns != static_cast<int32>(audioInputs.size()) || numOuts != static_cast<int32>(audioOutputs.size()))
    return kResultFalse;
  // A null array is accepted only together with a count of 0.
  if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
    return kResultFalse;
  for (int32 i = 0; i < numIns; ++i)
  {
    auto* bus = FCast<AudioBus>(audioInputs.at(static_cast<size_t>(i)).get());
    // Example: a bus added as stereo and asked for as mono answers kResultFalse. Nothing is stored
    // in this method, so a refusal part way leaves no bus changed.
    if (!bus || bus->getArrangement() != inputs[i])
      return kResultFalse;
  }
  for (int32 i = 0; i < numOuts; ++i)
  {
    auto* bus = FCast<AudioBus>(audioOutputs.at(static_cast<size_t>(i)).get());
    if (!bus || bus->getArrangement() != outputs[i])
      return kResultFalse;
  }
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
  // Only the audio lists are searched, as event buses have no speaker arrangement. On failure arr
  // keeps the caller's value.
  BusList* list = getBusList(kAudio, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kResultFalse;
  auto* bus = FCast<AudioBus>(list->at(static_cast<size_t>(index)).get());
  if (!bus)
    return kResultFalse;
  arr = bus->getArrangement();
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
  // Only 32-bit samples are accepted at this level; a subclass that processes 64-bit blocks must
  // override this to say so.
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
  // The setup is copied whole and unchecked, replacing the constructor's defaults.
  processSetup = setup;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  if (!iid)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  // Each macro that matches adds a reference, stores this object cast to the named base and
  // returns from the method. The cast matters: with several interface bases the pointers differ,
  // and the wrong one would call through the wrong table.
  QUERY_INTERFACE(iid, obj, IComponent::iid, IComponent)
  QUERY_INTERFACE(iid, obj, IAudioProcessor::iid, IAudioProcessor)
  QUERY_INTERFACE(iid, obj, IEditController::iid, IEditController)
  QUERY_INTERFACE(iid, obj, IEditController2::iid, IEditController2)
  QUERY_INTERFACE(iid, obj, IUnitInfo::iid, IUnitInfo)
  // IPluginBase is a base of several interfaces; the component's one answers.
  if (FUnknownPrivate::iidEqual(iid, IPluginBase::iid))
  {
    addRef();
    *obj = static_cast<IPluginBase*>(static_cast<IComponent*>(this));
    return kResultOk;
  }
  // FUnknown, IDependent and FObject; not the connection point of ComponentBase.
  return FObject::queryInterface(iid, obj);
}

uint32 PLUGIN_API SingleComponentEffect::addRef()
{
  // The result is the count after the addition, as release also relies on when it compares with 0.
  return static_cast<uint32>(FUnknownPrivate::atomicAdd(refCount, 1));
}

uint32 PLUGIN_API SingleComponentEffect::release()
{
  const int32 count = FUnknownPrivate::atomicAdd(refCount, -1);
  if (count == 0)
  {
    // Moves the count far from zero before the destructor runs. An addRef and release pair made
    // during destruction goes from -1000 to -999 and back, so it cannot reach 0 and delete the
    // object twice.
    refCount = -1000;
    delete this;
    return 0;
  }
  // Returns the local copy, since another thread may already have released the last reference and
  // destroyed the object.
  return static_cast<uint32>(count);
}
} // namespace Vst
} // namespace Steinberg
