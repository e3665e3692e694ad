#pragma once
// The VST 3 platform base a plug-in class derives from: one object that is
// the plug-in API object, its processor, its controller and the VST 3 SDK's
// single-component effect. The bases are built in this order and destroyed
// in the reverse one: the SDK part first, the plug-in API part (which stops
// the timer before anything else) last.
#include "../IPlugAPIBase.h"
#include "../IPlugProcessor.h"
#include "IPlugVST3_ControllerBase.h"
#include "IPlugVST3_ProcessorBase.h"
#include "VST3SDK/singlecomponenteffect.h"

namespace iplug
{
class IPlugVST3View;

class IPlugVST3 : public IPlugAPIBase,
                  public IPlugVST3ProcessorBase,
                  public IPlugVST3ControllerBase,
                  public Steinberg::Vst::SingleComponentEffect
{
public:
  IPlugVST3(const InstanceInfo& info, const Config& c);
  ~IPlugVST3() override;

  IPlugVST3(const IPlugVST3&) = delete;
  IPlugVST3& operator=(const IPlugVST3&) = delete;

  // IPluginBase
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // IComponent. Its getState and setState come here; the controller's go to
  // the editor state below.
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  Steinberg::tresult loadComponentState(Steinberg::IBStream* state) override;
  Steinberg::tresult saveComponentState(Steinberg::IBStream* state) override;

  // IAudioProcessor
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override { return 0; }

  // IEditController
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID tag,
                                                      Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID tag, Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID tag,
                                                               Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID tag,
                                                               Steinberg::Vst::ParamValue plainValue) override;
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID tag) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag,
                                                   Steinberg::Vst::ParamValue value) override;
  // "editor" (exact) gives a new view, remembered as the current one; any
  // other name, or none, gives null.
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // The controller's state is the editor state, which is empty: nothing is
  // written or read.
  Steinberg::tresult getEditorState(Steinberg::IBStream* state) override;
  Steinberg::tresult setEditorState(Steinberg::IBStream* state) override;

  // IUnitInfo
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                   Steinberg::Vst::ProgramListInfo& info) override;
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::String128 name) override;

  // Editor delegate towards the host.
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  bool EditorResizeFromDelegate(int viewWidth, int viewHeight) override;
  bool PopupHostContextMenuForParam(int paramIdx, int x, int y) override;
  Steinberg::Linux::IRunLoop* GetRunLoop() override;

  // The view calls these: the view that opens the editor lends its run loop
  // to the timer until it is removed.
  void OnViewAttached(IPlugVST3View* view);
  void OnViewRemoved(IPlugVST3View* view);
  void OnViewDestroyed(IPlugVST3View* view);
  IPlugVST3View* GetAttachedView() const { return mAttachedView; }
  IPlugVST3View* GetView() const { return mView; }

  // The interval of the user-interface timer.
  static constexpr uint32_t kTimerIntervalMs = 20;

private:
  // initialize (which the host reaches through the guard) and terminate;
  // TerminateParts, which cannot throw, also undoes a partial InitializeParts.
  Steinberg::tresult InitializeParts(Steinberg::FUnknown* context);
  Steinberg::tresult TerminateParts() noexcept;

  // The most recent view from createView, and the one whose editor is open.
  IPlugVST3View* mView = nullptr;
  IPlugVST3View* mAttachedView = nullptr;
};
} // namespace iplug
