#pragma once
// A Sonderlow linked in, as a host holds it.
#include "Sonderlow.h"
#include "test_vst3_doubles.h"

namespace vst3test
{
// A Sonderlow as a host holds it: through one reference, given back at the end.
struct Instance
{
  Sonderlow* plug = new Sonderlow(InstanceInfo());
  Vst::IComponent* component = static_cast<Vst::IComponent*>(plug);
  Vst::IAudioProcessor* processor = static_cast<Vst::IAudioProcessor*>(plug);
  Vst::IEditController* controller = static_cast<Vst::IEditController*>(plug);

  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance()
  {
    if (processor)
      processor->release();
  }
};
} // namespace vst3test
