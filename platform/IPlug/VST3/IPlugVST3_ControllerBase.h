#pragma once
// The edit-controller side of the VST 3 base: the host-visible parameter
// list ("Preset", "Bypass", then one per plug-in parameter), the one root
// unit, and the controller calls that answer for them. The VST 3 object
// forwards its IEditController and IUnitInfo calls here.
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace iplug
{
class IPlugAPIBase;

// The ids of the two parameters that are not plug-in parameters.
constexpr Steinberg::Vst::ParamID kPresetParam = 0x70727374; // 'prst'
constexpr Steinberg::Vst::ParamID kBypassParam = 0x62706173; // 'bpas'

// The SDK's two-entry list "off", "on", flagged as the bypass parameter.
class IPlugVST3BypassParameter : public Steinberg::Vst::StringListParameter
{
public:
  IPlugVST3BypassParameter();
};

class IPlugVST3ControllerBase
{
public:
  virtual ~IPlugVST3ControllerBase() = default;

  // Builds the host-visible parameters and the root unit. Parameters and
  // controller must outlive every later call on this object; after the
  // controller's terminate, call Terminate before anything else.
  void Initialize(IPlugAPIBase* pPlug, Steinberg::Vst::ParameterContainer& parameters,
                  Steinberg::Vst::EditControllerEx1& controller);
  // Forgets the SDK objects that the controller's terminate has released.
  void Terminate();

  Steinberg::tresult GetParamStringByValue(IPlugAPIBase* pPlug, Steinberg::Vst::ParamID id,
                                           Steinberg::Vst::ParamValue valueNormalized,
                                           Steinberg::Vst::String128 string);
  Steinberg::tresult GetParamValueByString(IPlugAPIBase* pPlug, Steinberg::Vst::ParamID id,
                                           Steinberg::Vst::TChar* string,
                                           Steinberg::Vst::ParamValue& valueNormalized);
  Steinberg::Vst::ParamValue NormalizedParamToPlain(IPlugAPIBase* pPlug, Steinberg::Vst::ParamID id,
                                                    Steinberg::Vst::ParamValue valueNormalized);
  Steinberg::Vst::ParamValue PlainParamToNormalized(IPlugAPIBase* pPlug, Steinberg::Vst::ParamID id,
                                                    Steinberg::Vst::ParamValue plainValue);
  Steinberg::Vst::ParamValue GetParamNormalized(IPlugAPIBase* pPlug, Steinberg::Vst::ParameterContainer& parameters,
                                                Steinberg::Vst::ParamID id);
  // Sets a value from the host on the user-interface thread; a NaN changes nothing.
  Steinberg::tresult SetParamNormalized(IPlugAPIBase* pPlug, Steinberg::Vst::ParameterContainer& parameters,
                                        Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);

  // The program list behind "Preset", which the SDK's EditControllerEx1 does
  // not know of.
  Steinberg::tresult GetProgramListInfo(IPlugAPIBase* pPlug, Steinberg::int32 listIndex,
                                        Steinberg::Vst::ProgramListInfo& info);
  Steinberg::tresult GetProgramName(IPlugAPIBase* pPlug, Steinberg::Vst::ProgramListID listId,
                                    Steinberg::int32 programIndex, Steinberg::Vst::String128 name);

  // Owned by the parameter container; null before Initialize and after Terminate.
  Steinberg::Vst::Parameter* mBypassParameter = nullptr;

private:
  Steinberg::Vst::Parameter* GetSDKParameter(Steinberg::Vst::ParamID id) const;

  Steinberg::Vst::ParameterContainer* mParameters = nullptr;
};
} // namespace iplug
