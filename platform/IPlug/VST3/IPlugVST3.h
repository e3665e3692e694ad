#pragma once
// The VST 3 platform base a plug-in class derives from.
#include "../IPlugAPIBase.h"
#include "../IPlugProcessor.h"
#include "IPlugVST3_ControllerBase.h"

namespace iplug
{
class IPlugVST3ProcessorBase : public IPlugProcessor
{
public:
  explicit IPlugVST3ProcessorBase(const Config& c) : IPlugProcessor(c) {}
};

class IPlugVST3 : public IPlugAPIBase, public IPlugVST3ProcessorBase, public IPlugVST3ControllerBase
{
public:
  IPlugVST3(const InstanceInfo& info, const Config& c);
  ~IPlugVST3() override;
};
} // namespace iplug
