#include "IPlugVST3.h"

namespace iplug
{
IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& c)
  : IPlugAPIBase(c), IPlugVST3ProcessorBase(c)
{
  (void)info;
}

IPlugVST3::~IPlugVST3() = default;
} // namespace iplug
