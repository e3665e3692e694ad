// The VST 3 object's lifecycle and call table, used through its interfaces.
#include <gtest/gtest.h>

#include "Sonderlow.h"
#include "SonderlowProbe.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

using namespace Steinberg;

namespace
{
// The instance as a host holds it: one reference, given back at the end.
struct Instance
{
  Sonderlow* plug = new Sonderlow(InstanceInfo());
  Vst::IComponent* component = static_cast<Vst::IComponent*>(plug);
  Vst::IAudioProcessor* processor = static_cast<Vst::IAudioProcessor*>(plug);
  Vst::IEditController* controller = static_cast<Vst::IEditController*>(plug);
  ~Instance() { processor->release(); }
};
} // namespace

TEST(Vst3Lifecycle, InitializeTerminateAndRelease)
{
  Instance i;
  EXPECT_EQ(i.component->initialize(nullptr), kResultOk);
  EXPECT_EQ(i.component->getBusCount(Vst::kAudio, Vst::kInput), 1);
  EXPECT_EQ(i.component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
  EXPECT_EQ(i.controller->getParameterCount(), 21);
  EXPECT_EQ(i.component->terminate(), kResultOk);
  EXPECT_EQ(i.component->getBusCount(Vst::kAudio, Vst::kInput), 0);
  EXPECT_EQ(i.controller->getParameterCount(), 0);
}
