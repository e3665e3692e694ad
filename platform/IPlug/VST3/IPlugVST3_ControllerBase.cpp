/*
 * Answers the host's edit-controller calls by routing each id to one of two places. Ids below the
 * plug-in's parameter count go to its own IParam, which does the conversions and text; "Preset"
 * and "Bypass" go to the SDK objects that Initialize puts into the container. A value set by the
 * host reaches the plug-in parameter or preset first and is then mirrored into the SDK object of
 * the same id. Lookups through mParameters find something only between Initialize and Terminate.
 */
#include "IPlugVST3_ControllerBase.h"

#include <cmath>

#include "../IPlugAPIBase.h"
#include "../IPlugProcessor.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug
{
namespace
{
constexpr int kStr128 = 128;

// Each 8-bit character becomes one UTF-16 code unit; always terminated.
void Widen(const char* src, TChar* dst, int capacity = kStr128)
{
  int i = 0;
  // The step through unsigned char matters for bytes above 0x7F: where char is signed, 0xE9 would
  // otherwise widen to 0xFFE9 instead of 0x00E9. A null source gives an empty string.
  for (; src && src[i] && i < capacity - 1; ++i)
    dst[i] = static_cast<TChar>(static_cast<unsigned char>(src[i]));
  dst[i] = 0;
}

// Each UTF-16 code unit becomes one 8-bit character; units beyond 8 bits
// become '?'. Reads at most one String128 of the host's text.
void Narrow(const TChar* src, char* dst, int capacity = kStr128)
{
  int i = 0;
  for (; src[i] && i < capacity - 1; ++i)
    dst[i] = src[i] < 0x100 ? static_cast<char>(src[i]) : '?';
  dst[i] = 0;
}

// The plug-in parameter behind a host id, or null.
IParam* PlugParam(IPlugAPIBase* pPlug, ParamID id)
{
  // The ids of "Preset" and "Bypass" lie far above a real parameter count, so they give null here
  // and callers can go on to the SDK object.
  if (!pPlug || id >= static_cast<ParamID>(pPlug->NParams()))
    return nullptr;
  return pPlug->GetParam(static_cast<int>(id));
}

// The SDK list parameters index their entries with an unchecked conversion
// of the value: keep what they are given inside [0, 1].
ParamValue Clamp01(ParamValue v)
{
  // A NaN passes through, as both comparisons are false for it; callers test for NaN beforehand.
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}
} // namespace

IPlugVST3BypassParameter::IPlugVST3BypassParameter()
  : StringListParameter(STR16("Bypass"), kBypassParam, nullptr,
                        ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass | ParameterInfo::kIsList)
{
  // The position in the list is the plain value, so "off" must be appended first to be 0 and "on"
  // second to be 1.
  appendString(STR16("off"));
  appendString(STR16("on"));
}

void IPlugVST3ControllerBase::Initialize(IPlugAPIBase* pPlug, ParameterContainer& parameters,
                                         EditControllerEx1& controller)
{
  mParameters = &parameters;
  mBypassParameter = nullptr;

  controller.addUnit(new Unit(STR16("Root Unit"), kRootUnitId, kNoParentUnitId, kNoProgramListId));

  if (pPlug->NPresets() > 0)
  {
    // With 4 presets the step count is 4, so preset 3 sits at 0.75, and SetParamNormalized gets 3
    // back from 0.75 * 4.
    parameters.addParameter(STR16("Preset"), nullptr, pPlug->NPresets(), 0.0, ParameterInfo::kIsProgramChange,
                            static_cast<int32>(kPresetParam), kRootUnitId);
  }

  // Instruments have no bypass; the VST 3 base is always also the processor.
  const auto* processor = dynamic_cast<const IPlugProcessor*>(pPlug);
  if (!processor || processor->GetPluginType() != kInstrument)
  {
    // The container takes ownership, so the member is a borrowed pointer that Terminate has to
    // drop.
    mBypassParameter = new IPlugVST3BypassParameter();
    parameters.addParameter(mBypassParameter);
  }

  for (int i = 0; i < pPlug->NParams(); ++i)
  {
    const IParam* p = pPlug->GetParam(i);
    String128 title;
    String128 units;
    Widen(p->GetNameForHost(), title);
    Widen(p->GetLabelForHost(), units);
    const int32 flags = p->GetCanAutomate() ? ParameterInfo::kCanAutomate : 0;
    // The id is the plug-in's own index, not the position in the host's list: with "Preset" and
    // "Bypass" both present, id 0 is at position 2. A step count of 0 presents the parameter as
    // continuous.
    auto* param = new Parameter(title, static_cast<ParamID>(i), units, p->GetDefault(true), 0, flags, kRootUnitId);
    param->setPrecision(p->GetDisplayPrecision());
    parameters.addParameter(param);
  }
}

void IPlugVST3ControllerBase::Terminate()
{
  mBypassParameter = nullptr;
  mParameters = nullptr;
}

Parameter* IPlugVST3ControllerBase::GetSDKParameter(ParamID id) const
{
  return mParameters ? mParameters->getParameter(id) : nullptr;
}

tresult IPlugVST3ControllerBase::GetParamStringByValue(IPlugAPIBase* pPlug, ParamID id, ParamValue valueNormalized,
                                                       String128 string)
{
  if (!string)
    return kResultFalse;
  // Emptied before the checks below, so a NaN or an unknown id leaves an empty string and not
  // stale text.
  string[0] = 0;
  if (std::isnan(valueNormalized))
    return kResultFalse;

  // A plug-in parameter has an SDK object under the same id as well, so the order matters: IParam
  // is asked first and supplies the plug-in's own display text.
  if (IParam* param = PlugParam(pPlug, id))
  {
    WDL_String display;
    param->GetDisplayForHost(valueNormalized, true, display);
    Widen(display.Get(), string);
    return kResultTrue;
  }
  if (Parameter* sdkParam = GetSDKParameter(id))
  {
    sdkParam->toString(Clamp01(valueNormalized), string);
    return kResultTrue;
  }
  return kResultFalse;
}

tresult IPlugVST3ControllerBase::GetParamValueByString(IPlugAPIBase* pPlug, ParamID id, TChar* string,
                                                       ParamValue& valueNormalized)
{
  if (!string)
    return kResultFalse;

  if (IParam* param = PlugParam(pPlug, id))
  {
    char text[kStr128];
    Narrow(string, text);
    const double v = param->StringToValue(text);
    if (std::isnan(v))
      return kResultFalse;
    valueNormalized = param->ToNormalized(v);
    return kResultTrue;
  }
  if (Parameter* sdkParam = GetSDKParameter(id))
  {
    // fromString takes no length, and the host's text may lack a terminator within 128 units, so
    // the SDK object gets a copy cut at 127.
    TChar bounded[kStr128];
    int i = 0;
    for (; string[i] && i < kStr128 - 1; ++i)
      bounded[i] = string[i];
    bounded[i] = 0;
    ParamValue v = 0.0;
    if (!sdkParam->fromString(bounded, v) || std::isnan(v))
      return kResultFalse;
    valueNormalized = Clamp01(v);
    return kResultTrue;
  }
  return kResultFalse;
}

ParamValue IPlugVST3ControllerBase::NormalizedParamToPlain(IPlugAPIBase* pPlug, ParamID id, ParamValue valueNormalized)
{
  if (IParam* param = PlugParam(pPlug, id))
    return param->FromNormalized(valueNormalized);
  if (std::isnan(valueNormalized))
    return valueNormalized;
  if (Parameter* sdkParam = GetSDKParameter(id))
    return sdkParam->toPlain(Clamp01(valueNormalized));
  return valueNormalized;
}

ParamValue IPlugVST3ControllerBase::PlainParamToNormalized(IPlugAPIBase* pPlug, ParamID id, ParamValue plainValue)
{
  if (IParam* param = PlugParam(pPlug, id))
    return param->ToNormalized(plainValue);
  if (std::isnan(plainValue))
    return plainValue;
  // The result is clamped here, not the input, because a plain value has its own range.
  if (Parameter* sdkParam = GetSDKParameter(id))
    return Clamp01(sdkParam->toNormalized(plainValue));
  return plainValue;
}

ParamValue IPlugVST3ControllerBase::GetParamNormalized(IPlugAPIBase* pPlug, ParameterContainer& parameters, ParamID id)
{
  // kBypassParam is the smaller of the two special ids, so this one comparison separates both from
  // the plug-in's. For the latter the live IParam is read and not the SDK copy, since
  // ProcessParameterChanges writes to IParam and not to that copy.
  if (id < kBypassParam)
  {
    const IParam* param = PlugParam(pPlug, id);
    return param ? param->GetNormalized() : 0.0;
  }
  if (const Parameter* sdkParam = parameters.getParameter(id))
    return sdkParam->getNormalized();
  return 0.0;
}

tresult IPlugVST3ControllerBase::SetParamNormalized(IPlugAPIBase* pPlug, ParameterContainer& parameters, ParamID id,
                                                    ParamValue value)
{
  // Not a value: nothing may change, neither a parameter nor what the
  // host reads back.
  if (std::isnan(value))
    return kResultFalse;

  if (id < kBypassParam)
  {
    if (IParam* param = PlugParam(pPlug, id))
    {
      const int idx = static_cast<int>(id);
      // Stored before the notifications: OnParamChangeUI gets just the index and the source, so
      // the new value must already be in the parameter.
      param->SetNormalized(value);
      pPlug->OnParamChangeUI(idx, kHost);
      pPlug->SendParameterValueFromAPI(idx, value, true);
    }
  }
  else if (id == kPresetParam && pPlug)
  {
    // The slot is the product truncated toward zero; products outside the
    // slots select nothing (and must not reach the integer conversion).
    const double slot = pPlug->NPresets() * value;
    // With 4 presets, 0.5 gives 2.0 and restores slot 2, while 1.0 gives 4.0, which is no slot. A
    // product of -0.4 still truncates to slot 0.
    if (slot > -1.0 && slot < pPlug->NPresets())
      pPlug->RestorePreset(static_cast<int>(slot));
  }

  // Plug-in ids come here too, to update their SDK object. The result tells whether the container
  // knows the id, not whether a preset was restored. For "Bypass" this is the whole effect; the
  // processor's flag is set in ProcessParameterChanges.
  if (Parameter* sdkParam = parameters.getParameter(id))
  {
    sdkParam->setNormalized(value);
    return kResultTrue;
  }
  return kResultFalse;
}

tresult IPlugVST3ControllerBase::GetProgramListInfo(IPlugAPIBase* pPlug, int32 listIndex, ProgramListInfo& info)
{
  // No unit points to this list, so its count is 0; a host that asks for it
  // anyway learns of the one preset slot.
  if (!pPlug || listIndex != 0 || pPlug->NPresets() < 1)
    return kResultFalse;
  // The id of the preset parameter doubles as the list id, and GetProgramName accepts no other.
  info.id = static_cast<ProgramListID>(kPresetParam);
  Widen("Factory Presets", info.name);
  info.programCount = pPlug->NPresets();
  return kResultTrue;
}

tresult IPlugVST3ControllerBase::GetProgramName(IPlugAPIBase* pPlug, ProgramListID listId, int32 programIndex,
                                                String128 name)
{
  if (!pPlug || !name || listId != static_cast<ProgramListID>(kPresetParam))
    return kResultFalse;
  const IPreset* preset = pPlug->GetPreset(programIndex);
  if (!preset)
    return kResultFalse;
  Widen(preset->mName, name);
  return kResultTrue;
}
} // namespace iplug
