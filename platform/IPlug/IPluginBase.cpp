#include "IPluginBase.h"

namespace iplug
{
IPluginBase::IPluginBase(int nParams, int nPresets) : IGEditorDelegate(nParams)
{
  for (int i = 0; i < nPresets; ++i)
    mPresets.emplace_back(new IPreset);
}

IPluginBase::~IPluginBase() = default;
} // namespace iplug
