#pragma once
// The component state of the VST 3 base: the plug-in's state (the parameter
// values, 8 little-endian bytes each, in index order) followed by the
// processor's bypass flag as a little-endian 32-bit word.
#include "pluginterfaces/base/ibstream.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace iplug
{
class IPlugAPIBase;

struct IPlugVST3State
{
  // Writes the state; false when the plug-in's state could not be made or
  // the stream did not take every byte.
  static bool GetState(IPlugAPIBase* pPlug, bool bypassed, Steinberg::IBStream* stream);
  // Reads a state and sets the parameters that it holds whole, then the
  // host-visible bypass parameter (when given) from the bypass word; false
  // when the parameter block is short or the word cannot be read.
  static bool SetState(IPlugAPIBase* pPlug, Steinberg::Vst::Parameter* bypassParameter, Steinberg::IBStream* stream);
};
} // namespace iplug
