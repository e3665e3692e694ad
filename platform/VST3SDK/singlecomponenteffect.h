#pragma once
// One object that is at the same time the VST 3 component, its audio
// processor and its own edit controller (with unit information).
#include <atomic>

#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

namespace Steinberg
{
namespace Vst
{
// IComponent and IEditController declare getState and setState alike, so one
// override in a class derived from both would answer for both interfaces:
// the host's controller chunk would carry the component state again. Each
// interface gets a layer of its own that passes the call on under a name of
// its own; the layers are final, so no later override can join them again.
class ControllerStateLayer : public EditControllerEx1
{
public:
  tresult PLUGIN_API getState(IBStream* state) SMTG_OVERRIDE final { return getEditorState(state); }
  tresult PLUGIN_API setState(IBStream* state) SMTG_OVERRIDE final { return setEditorState(state); }

  // The controller's own state (the editor's, for a single-component effect).
  virtual tresult getEditorState(IBStream* state) = 0;
  virtual tresult setEditorState(IBStream* state) = 0;
};

class ComponentStateLayer : public IComponent
{
public:
  tresult PLUGIN_API getState(IBStream* state) SMTG_OVERRIDE final { return saveComponentState(state); }
  tresult PLUGIN_API setState(IBStream* state) SMTG_OVERRIDE final { return loadComponentState(state); }

  // The component state: what the host keeps of the processor.
  virtual tresult saveComponentState(IBStream* state) = 0;
  virtual tresult loadComponentState(IBStream* state) = 0;
};

class SingleComponentEffect : public ControllerStateLayer, public ComponentStateLayer, public IAudioProcessor
{
public:
  SingleComponentEffect();
  ~SingleComponentEffect() override;

  // Bus helpers for initialize.
  AudioBus* addAudioInput(const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
                          int32 flags = BusInfo::kDefaultActive);
  AudioBus* addAudioOutput(const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
                           int32 flags = BusInfo::kDefaultActive);
  EventBus* addEventInput(const TChar* name, int32 channels = 16, BusType busType = kMain,
                          int32 flags = BusInfo::kDefaultActive);
  EventBus* addEventOutput(const TChar* name, int32 channels = 16, BusType busType = kMain,
                           int32 flags = BusInfo::kDefaultActive);
  tresult removeAudioBusses();
  tresult removeEventBusses();

  // IPluginBase: a second initialize without terminate answers kResultFalse
  // and changes nothing; terminate removes buses and parameters and lets go
  // of the host context.
  tresult PLUGIN_API initialize(FUnknown* context) SMTG_OVERRIDE;
  tresult PLUGIN_API terminate() SMTG_OVERRIDE;

  // The component keeps no state unless a derived class says otherwise; the
  // editor state is the derived class's.
  tresult saveComponentState(IBStream* state) SMTG_OVERRIDE { (void)state; return kNotImplemented; }
  tresult loadComponentState(IBStream* state) SMTG_OVERRIDE { (void)state; return kNotImplemented; }

  // IComponent
  tresult PLUGIN_API getControllerClassId(TUID classID) SMTG_OVERRIDE;
  tresult PLUGIN_API setIoMode(IoMode mode) SMTG_OVERRIDE;
  int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) SMTG_OVERRIDE;
  tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) SMTG_OVERRIDE;
  tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) SMTG_OVERRIDE;
  tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) SMTG_OVERRIDE;
  tresult PLUGIN_API setActive(TBool state) SMTG_OVERRIDE;

  // IAudioProcessor
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts) SMTG_OVERRIDE;
  tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) SMTG_OVERRIDE;
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) SMTG_OVERRIDE;
  uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE { return 0; }
  tresult PLUGIN_API setupProcessing(ProcessSetup& setup) SMTG_OVERRIDE;
  tresult PLUGIN_API setProcessing(TBool state) SMTG_OVERRIDE { (void)state; return kNotImplemented; }
  tresult PLUGIN_API process(ProcessData& data) SMTG_OVERRIDE { (void)data; return kNotImplemented; }
  uint32 PLUGIN_API getTailSamples() SMTG_OVERRIDE { return kNoTail; }

  // FUnknown. The connection point of ComponentBase is not offered: the
  // object is its own controller and has no peer to talk to.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
  // Atomic; release answers the count its own decrement produced.
  uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
  uint32 PLUGIN_API release() SMTG_OVERRIDE;

  OBJ_METHODS(SingleComponentEffect, EditControllerEx1)

protected:
  BusList* getBusList(MediaType type, BusDirection dir);

  BusList audioInputs;
  BusList audioOutputs;
  BusList eventInputs;
  BusList eventOutputs;
  ProcessSetup processSetup;
  // A host context may be null, so the context alone cannot tell.
  bool initialized = false;
};
} // namespace Vst
} // namespace Steinberg
