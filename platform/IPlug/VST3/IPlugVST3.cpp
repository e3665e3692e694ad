#include "IPlugVST3.h"

#include <cstring>

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include "../IPlugBoundary.h"
#include "IPlugVST3_State.h"
#include "IPlugVST3_View.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug
{
namespace
{
SpeakerArrangement ArrangementFor(int nChannels)
{
  if (nChannels == 1)
    return SpeakerArr::kMono;
  if (nChannels == 2)
    return SpeakerArr::kStereo;
  return nChannels >= 64 ? ~SpeakerArrangement(0) : (SpeakerArrangement(1) << nChannels) - 1;
}
} // namespace

IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& c)
  : IPlugAPIBase(c), IPlugVST3ProcessorBase(c, *this)
{
  (void)info;
  // Last: from here on the object is whole, so ticks may reach it.
  mTimer.reset(Timer::Create([this](Timer& t) { OnTimer(t); }, kTimerIntervalMs));
}

IPlugVST3::~IPlugVST3() = default;

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  // Half-built buses and parameters go again when a step fails.
  return CallGuarded(kResultFalse, [&] { return InitializeParts(context); }, [&] { TerminateParts(); });
}

tresult IPlugVST3::InitializeParts(FUnknown* context)
{
  if (SingleComponentEffect::initialize(context) != kResultOk)
    return kResultFalse;

  // Announced without the default-active flag.
  if (const int n = MaxNChannels(ERoute::kInput))
    addAudioInput(STR16("Input"), ArrangementFor(n), kMain, 0);
  if (const int n = MaxNChannels(ERoute::kOutput))
    addAudioOutput(STR16("Output"), ArrangementFor(n), kMain, 0);
  if (DoesMIDIIn())
    addEventInput(STR16("MIDI Input"), 1);
  if (DoesMIDIOut())
    addEventOutput(STR16("MIDI Output"), 1);

  IPlugVST3ControllerBase::Initialize(this, parameters, *this);

  if (GetHost() == kHostUninit)
  {
    FUnknownPtr<IHostApplication> app(context);
    if (app)
    {
      // A host that fails the request leaves an empty name: an unknown host.
      String128 name16 = {};
      app->getName(name16);
      char name[128];
      int i = 0;
      for (; i < 127 && name16[i]; ++i)
        name[i] = static_cast<char>(name16[i]);
      name[i] = 0;
      SetHost(name, 0);
    }
  }
  OnHostIdentified();
  OnParamReset(kReset);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  return TerminateParts();
}

tresult IPlugVST3::TerminateParts() noexcept
{
  const tresult result = SingleComponentEffect::terminate();
  IPlugVST3ControllerBase::Terminate();
  return result;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state)
{
  return CallGuarded(kResultFalse, [&]() -> tresult {
    OnActivate(state != 0);
    return SingleComponentEffect::setActive(state);
  });
}

// The whole stream is collected before a value changes, so a load that
// fails for want of memory leaves every value as it was.
tresult IPlugVST3::loadComponentState(IBStream* state)
{
  return CallGuarded(kResultFalse, [&]() -> tresult {
    return IPlugVST3State::SetState(this, mBypassParameter, state) ? kResultOk : kResultFalse;
  });
}

tresult IPlugVST3::saveComponentState(IBStream* state)
{
  return CallGuarded(kResultFalse, [&]() -> tresult {
    return IPlugVST3State::GetState(this, GetBypassed(), state) ? kResultOk : kResultFalse;
  });
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples()
{
  return GetLatency() > 0 ? static_cast<uint32>(GetLatency()) : 0;
}

// Sizing the scratch buffers is the only allocation; when it fails the
// previous setup stays in force.
tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup)
{
  return CallGuarded(kOutOfMemory, [&]() -> tresult {
    if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64)
      return kResultFalse;
    SetupProcessing(setup);
    return SingleComponentEffect::setupProcessing(setup);
  });
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state)
{
  (void)state;
  return kNotImplemented;
}

// Audio thread. The call order of the VST 3 standard is not checked: a block
// before any setupProcessing, or longer than announced, is processed in
// pieces of the scratch buffers (see IPlugVST3ProcessorBase).
tresult PLUGIN_API IPlugVST3::process(ProcessData& data)
{
  return CallGuarded(kResultFalse, [&]() -> tresult {
    ProcessTransport(data);
    ProcessParameterChanges(data);
    ProcessAudio(data);
    return kResultOk;
  });
}

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream* state)
{
  (void)state;
  return kResultOk;
}

tresult IPlugVST3::getEditorState(IBStream* state)
{
  (void)state;
  return kResultOk;
}

tresult IPlugVST3::setEditorState(IBStream* state)
{
  (void)state;
  return kResultOk;
}

int32 PLUGIN_API IPlugVST3::getParameterCount()
{
  return parameters.getParameterCount();
}

// The SDK's version throws for an index out of range.
tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  if (paramIndex < 0 || paramIndex >= parameters.getParameterCount())
    return kResultFalse;
  return CallGuarded(kResultFalse, [&] { return EditControllerEx1::getParameterInfo(paramIndex, info); });
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID tag, ParamValue valueNormalized, String128 string)
{
  return CallGuarded(kResultFalse, [&] { return GetParamStringByValue(this, tag, valueNormalized, string); });
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID tag, TChar* string, ParamValue& valueNormalized)
{
  return CallGuarded(kResultFalse, [&] { return GetParamValueByString(this, tag, string, valueNormalized); });
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID tag, ParamValue valueNormalized)
{
  return NormalizedParamToPlain(this, tag, valueNormalized);
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID tag, ParamValue plainValue)
{
  return PlainParamToNormalized(this, tag, plainValue);
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID tag)
{
  return GetParamNormalized(this, parameters, tag);
}

// Selecting the empty preset slot takes its snapshot, which allocates.
tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID tag, ParamValue value)
{
  return CallGuarded(kResultFalse, [&] { return SetParamNormalized(this, parameters, tag, value); });
}

// The SDK's version throws for an index out of range.
tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  if (unitIndex < 0 || unitIndex >= getUnitCount())
    return kResultFalse;
  return CallGuarded(kResultFalse, [&] { return EditControllerEx1::getUnitInfo(unitIndex, info); });
}

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
  return CallGuarded(kResultFalse, [&] { return GetProgramListInfo(this, listIndex, info); });
}

tresult PLUGIN_API IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
  return CallGuarded(kResultFalse, [&] { return GetProgramName(this, listId, programIndex, name); });
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name)
{
  if (!name || std::strcmp(name, ViewType::kEditor) != 0)
    return nullptr;
  return CallGuarded(nullptr, [&]() -> IPlugView* {
    mView = new IPlugVST3View(*this);
    return mView;
  });
}

void IPlugVST3::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  if (GetParam(paramIdx))
    beginEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  if (GetParam(paramIdx))
    performEdit(static_cast<ParamID>(paramIdx), normalizedValue);
}

void IPlugVST3::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  if (GetParam(paramIdx))
    endEdit(static_cast<ParamID>(paramIdx));
}

// The size is stored before the host is asked, so that a host that reads
// getSize while it resizes its window already sees the new one.
bool IPlugVST3::EditorResizeFromDelegate(int viewWidth, int viewHeight)
{
  const bool changed = viewWidth != GetEditorWidth() || viewHeight != GetEditorHeight();
  IPlugAPIBase::EditorResizeFromDelegate(viewWidth, viewHeight);
  if (HasUI() && changed)
  {
    if (IPlugVST3View* view = mAttachedView ? mAttachedView : mView)
      view->ResizeHostView(viewWidth, viewHeight);
  }
  return true;
}

bool IPlugVST3::PopupHostContextMenuForParam(int paramIdx, int x, int y)
{
  IPlugVST3View* view = mAttachedView ? mAttachedView : mView;
  if (!componentHandler || !view || !GetParam(paramIdx))
    return false;
  FUnknownPtr<IComponentHandler3> handler3(componentHandler);
  if (!handler3)
    return false;
  ParamID id = static_cast<ParamID>(paramIdx);
  IPtr<IContextMenu> menu = owned(handler3->createContextMenu(view, &id));
  if (!menu)
    return false;
  menu->popup(static_cast<UCoord>(x), static_cast<UCoord>(y));
  return true;
}

Linux::IRunLoop* IPlugVST3::GetRunLoop()
{
  return mAttachedView ? mAttachedView->GetRunLoop() : nullptr;
}

void IPlugVST3::OnViewAttached(IPlugVST3View* view)
{
  mAttachedView = view;
  if (mTimer)
    mTimer->SetRunLoop(view ? view->GetRunLoop() : nullptr);
}

void IPlugVST3::OnViewRemoved(IPlugVST3View* view)
{
  if (view != mAttachedView)
    return;
  mAttachedView = nullptr;
  if (mTimer)
    mTimer->SetRunLoop(nullptr);
}

void IPlugVST3::OnViewDestroyed(IPlugVST3View* view)
{
  OnViewRemoved(view);
  if (mView == view)
    mView = nullptr;
}
} // namespace iplug
