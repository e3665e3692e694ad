// The VST 3 object's call table and lifecycle, used through its interfaces
// as a host uses it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SonderlowProbe.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "test_vst3_instance.h"

using namespace Steinberg;
using vst3test::Instance;

namespace
{
// Copies up to the terminating zero and keeps just the low byte of each UTF-16 unit, which is
// enough for the ASCII names compared here; other characters would come out garbled. The string
// must be zero-terminated.
std::string Narrow(const Vst::TChar* s)
{
  std::string r;
  for (; *s; ++s)
    r.push_back(static_cast<char>(*s));
  return r;
}

// Component rules demand that a query for FUnknown gives the same pointer whichever interface of
// an object is asked, so two results can be compared to tell whether they belong to one object.
// The reference taken by the query is given back at once: the returned pointer is for comparing
// and owns nothing.
FUnknown* Identity(FUnknown* i)
{
  FUnknown* u = nullptr;
  EXPECT_EQ(i->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&u)), kResultOk);
  if (u)
    u->release();
  return u;
}
} // namespace

TEST(Vst3Lifecycle, InterfacesAreOneObjectAndConnectionPointIsRefused)
{
  Instance i;
  FUnknown* self = Identity(i.processor);
  const TUID* offered[] = {&Vst::IComponent::iid.toTUID(), &Vst::IAudioProcessor::iid.toTUID(),
                           &Vst::IEditController::iid.toTUID(), &Vst::IEditController2::iid.toTUID(),
                           &Vst::IUnitInfo::iid.toTUID(), &Steinberg::IPluginBase::iid.toTUID()};
  for (const TUID* iid : offered)
  {
    // An interface pointer is written into an FUnknown pointer here. That works because the
    // FUnknown methods come first in the call table of VST 3 interfaces, so release and a further
    // query go to the right slots.
    FUnknown* obj = nullptr;
    ASSERT_EQ(i.processor->queryInterface(*iid, reinterpret_cast<void**>(&obj)), kResultOk);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Identity(obj), self);
    // Balances the reference the successful query took; without it the release in the Instance
    // destructor would not be the last one.
    obj->release();
  }

  // Starts from a non-null value, so that the null check below proves the refused query cleared
  // the pointer itself.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(i.processor->queryInterface(Vst::IConnectionPoint::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(i.processor->queryInterface(Vst::IMessage::iid, &obj), kNoInterface);
}

// Uses a bare object instead of Instance, because the test gives back the last reference itself
// and the Instance destructor would release once more. The count starts at 1, so the first addRef
// answers 2. The calls go through three different interface pointers yet continue one sequence, 2,
// 3, 2, 1, 0, which shows that they share a single counter.
TEST(Vst3Lifecycle, ReferenceCountGoesUpAndDown)
{
  auto* plug = new Sonderlow(InstanceInfo());
  Vst::IAudioProcessor* p = plug;
  EXPECT_EQ(p->addRef(), 2u);
  EXPECT_EQ(static_cast<Vst::IComponent*>(plug)->addRef(), 3u);
  EXPECT_EQ(p->release(), 2u);
  EXPECT_EQ(static_cast<Vst::IEditController*>(plug)->release(), 1u);
  EXPECT_EQ(p->release(), 0u);
}

// Pins the state before initialize: buses and controller parameters do not exist yet, while sample
// rate and block size already have defaults. The host value -1 is also what remains when a context
// cannot give a name, see HostIsIdentifiedByName.
TEST(Vst3Lifecycle, NewInstanceBeforeInitialize)
{
  Instance i;
  EXPECT_EQ(i.plug->GetSampleRate(), 44100.0);
  EXPECT_EQ(i.plug->GetBlockSize(), 0);
  EXPECT_EQ(i.processor->getLatencySamples(), 0u);
  EXPECT_EQ(i.component->getBusCount(Vst::kAudio, Vst::kInput), 0);
  EXPECT_EQ(i.controller->getParameterCount(), 0);
  EXPECT_EQ(i.plug->GetHost(), -1);
  EXPECT_FALSE(i.plug->GetBypassed());
}

TEST(Vst3Lifecycle, InitializeAnnouncesMonoBusesWithoutDefaultActive)
{
  Instance i;
  ASSERT_EQ(i.component->initialize(nullptr), kResultOk);

  for (Vst::BusDirection dir : {Vst::kInput, Vst::kOutput})
  {
    ASSERT_EQ(i.component->getBusCount(Vst::kAudio, dir), 1);
    EXPECT_EQ(i.component->getBusCount(Vst::kEvent, dir), 0);
    Vst::BusInfo info{};
    ASSERT_EQ(i.component->getBusInfo(Vst::kAudio, dir, 0, info), kResultOk);
    EXPECT_EQ(Narrow(info.name), dir == Vst::kInput ? "Input" : "Output");
    EXPECT_EQ(info.channelCount, 1);
    EXPECT_EQ(info.busType, Vst::kMain);
    // No flag set means that kDefaultActive is absent too, so a host has to switch the bus on
    // through activateBus.
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.direction, dir);
    Vst::SpeakerArrangement arr = 0;
    EXPECT_EQ(i.processor->getBusArrangement(dir, 0, arr), kResultOk);
    EXPECT_EQ(arr, Vst::SpeakerArr::kMono);
  }

  // One index past the single bus, a negative index and an unknown media type. The checks ask for
  // failure without fixing which error code is returned.
  Vst::BusInfo info{};
  EXPECT_NE(i.component->getBusInfo(Vst::kAudio, Vst::kInput, 1, info), kResultOk);
  EXPECT_NE(i.component->getBusInfo(Vst::kAudio, Vst::kInput, -1, info), kResultOk);
  EXPECT_NE(i.component->getBusInfo(7, Vst::kInput, 0, info), kResultOk);
  EXPECT_EQ(i.controller->getParameterCount(), 21);
  EXPECT_EQ(i.component->terminate(), kResultOk);
}

// If a second initialize ran its body again, buses and parameters would be added twice, giving 2
// and 42 instead of 1 and 21, and the host would change to the second context's name.
TEST(Vst3Lifecycle, SecondInitializeChangesNothing)
{
  Instance i;
  vst3test::HostApp first("Ardour");
  vst3test::HostApp second("REAPER");
  ASSERT_EQ(i.component->initialize(&first), kResultOk);
  EXPECT_EQ(i.component->initialize(&second), kResultFalse);
  EXPECT_EQ(i.component->initialize(nullptr), kResultFalse);
  EXPECT_EQ(i.component->getBusCount(Vst::kAudio, Vst::kInput), 1);
  EXPECT_EQ(i.controller->getParameterCount(), 21);
  EXPECT_EQ(i.plug->GetHost(), kHostArdour);

  // Without a context the instance is initialised all the same, once.
  Instance j;
  ASSERT_EQ(j.component->initialize(nullptr), kResultOk);
  EXPECT_EQ(j.component->initialize(nullptr), kResultFalse);
  EXPECT_EQ(j.component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
  EXPECT_EQ(j.controller->getParameterCount(), 21);
  // The host doubles are declared after the instance and so are destroyed before it. Terminate has
  // to give back the context while the doubles still exist.
  i.component->terminate();
  j.component->terminate();
}

TEST(Vst3Lifecycle, HostIsIdentifiedByName)
{
  struct Case
  {
    const char* name;
    int host;
  } cases[] = {{"Ardour", kHostArdour}, {"REAPER", kHostReaper}, {"Some Host", kHostUnknown}, {"", kHostUnknown}};
  for (const Case& c : cases)
  {
    Instance i;
    vst3test::HostApp app(c.name);
    ASSERT_EQ(i.component->initialize(&app), kResultOk);
    EXPECT_EQ(i.plug->GetHost(), c.host) << c.name;
    i.component->terminate();
    // The identity stays across a new life.
    vst3test::HostApp other("Cubase");
    // The second context bears another name, yet the first answer is kept. This holds for an
    // unrecognised first host as well: kHostUnknown is not replaced either.
    ASSERT_EQ(i.component->initialize(&other), kResultOk);
    EXPECT_EQ(i.plug->GetHost(), c.host) << c.name;
    i.component->terminate();
  }

  // A host that refuses to tell, and a context without the interface.
  Instance failing;
  // HostApp::getName fills in the name before it returns its result, so the host is recognised
  // from the text although the call answers kResultFalse.
  vst3test::HostApp refusing("Ardour", kResultFalse);
  ASSERT_EQ(failing.component->initialize(&refusing), kResultOk);
  EXPECT_EQ(failing.plug->GetHost(), kHostArdour);
  failing.component->terminate();

  Instance bare;
  // BareContext does not answer for IHostApplication, so no name can be asked for and the host
  // stays at -1. The reference count must still be back at 0 after terminate.
  vst3test::BareContext context;
  ASSERT_EQ(bare.component->initialize(&context), kResultOk);
  EXPECT_EQ(bare.plug->GetHost(), -1);
  bare.component->terminate();
  EXPECT_EQ(context.refs, 0);
}

TEST(Vst3Lifecycle, TerminateDropsContextBusesAndParameters)
{
  Instance i;
  vst3test::HostApp app("Ardour");
  ASSERT_EQ(i.component->initialize(&app), kResultOk);
  // Shows that the instance really holds the context after initialize; otherwise the zero after
  // terminate would prove nothing.
  EXPECT_GT(app.refs, 0);
  EXPECT_EQ(i.component->terminate(), kResultOk);
  EXPECT_EQ(app.refs, 0);
  EXPECT_EQ(i.component->getBusCount(Vst::kAudio, Vst::kInput), 0);
  EXPECT_EQ(i.component->getBusCount(Vst::kAudio, Vst::kOutput), 0);
  EXPECT_EQ(i.controller->getParameterCount(), 0);
  // The bypass parameter goes with the controller's parameter list, so a pointer left behind would
  // dangle. Setting it by id must then fail cleanly, and a repeated terminate still answers
  // kResultOk.
  EXPECT_EQ(i.plug->mBypassParameter, nullptr);
  EXPECT_EQ(i.controller->setParamNormalized(iplug::kBypassParam, 1.0), kResultFalse);
  EXPECT_EQ(i.component->terminate(), kResultOk);
}

TEST(Vst3Lifecycle, CallTableAnswers)
{
  Instance i;
  ASSERT_EQ(i.component->initialize(nullptr), kResultOk);

  // The argument is a symbolic constant, kSample32 being 0 and kSample64 being 1, not a number of
  // bits. That is why 32 and 64 are refused below, along with the neighbours 2 and -1.
  EXPECT_EQ(i.processor->canProcessSampleSize(Vst::kSample32), kResultTrue);
  EXPECT_EQ(i.processor->canProcessSampleSize(Vst::kSample64), kResultTrue);
  for (int32 size : {2, -1, 16, 32, 64})
    EXPECT_EQ(i.processor->canProcessSampleSize(size), kResultFalse) << size;

  EXPECT_EQ(i.processor->setProcessing(true), kNotImplemented);
  EXPECT_EQ(i.processor->setProcessing(false), kNotImplemented);
  EXPECT_EQ(i.component->setActive(true), kResultOk);
  EXPECT_EQ(i.component->setActive(false), kResultOk);
  EXPECT_EQ(i.processor->getLatencySamples(), 0u);
  EXPECT_EQ(i.processor->getTailSamples(), 0u);
  EXPECT_EQ(i.component->setIoMode(Vst::kSimple), kNotImplemented);
  TUID cid = {};
  EXPECT_EQ(i.component->getControllerClassId(cid), kNotImplemented);
  Vst::RoutingInfo in{}, out{};
  EXPECT_EQ(i.component->getRoutingInfo(in, out), kNotImplemented);
  EXPECT_EQ(i.component->activateBus(Vst::kAudio, Vst::kInput, 0, true), kResultTrue);
  // Index 3 lies beyond the single audio bus, and the next call names an event bus, of which there
  // are none.
  EXPECT_EQ(i.component->activateBus(Vst::kAudio, Vst::kInput, 3, true), kInvalidArgument);
  EXPECT_EQ(i.component->activateBus(Vst::kEvent, Vst::kInput, 0, true), kInvalidArgument);
  i.component->terminate();
}

TEST(Vst3Lifecycle, BusArrangementsOnlyMonoToMono)
{
  Instance i;
  ASSERT_EQ(i.component->initialize(nullptr), kResultOk);
  Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
  Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
  Vst::SpeakerArrangement two[2] = {mono, mono};

  EXPECT_EQ(i.processor->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
  EXPECT_EQ(i.processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultFalse);
  EXPECT_EQ(i.processor->setBusArrangements(&mono, 1, &stereo, 1), kResultFalse);
  EXPECT_EQ(i.processor->setBusArrangements(two, 2, &mono, 1), kResultFalse);
  // A null array with a count of 1 must be refused before it is read. Zero and negative counts are
  // refused as well, since exactly one bus each way is required.
  EXPECT_EQ(i.processor->setBusArrangements(nullptr, 1, &mono, 1), kResultFalse);
  EXPECT_EQ(i.processor->setBusArrangements(nullptr, 0, nullptr, 0), kResultFalse);
  EXPECT_EQ(i.processor->setBusArrangements(&mono, -1, &mono, 1), kResultFalse);

  Vst::SpeakerArrangement arr = 0;
  EXPECT_EQ(i.processor->getBusArrangement(Vst::kInput, 1, arr), kResultFalse);
  EXPECT_EQ(i.processor->getBusArrangement(Vst::kOutput, -1, arr), kResultFalse);
  EXPECT_EQ(i.processor->getBusArrangement(5, 0, arr), kResultFalse);
  // Asked after all the refusals above, so it also shows that none of them altered the
  // arrangement.
  EXPECT_EQ(i.processor->getBusArrangement(Vst::kInput, 0, arr), kResultTrue);
  EXPECT_EQ(arr, mono);
  i.component->terminate();
}

TEST(Vst3Lifecycle, SetupProcessingStoresOnlyKnownSampleSizes)
{
  Instance i;
  ASSERT_EQ(i.component->initialize(nullptr), kResultOk);

  Vst::ProcessSetup s = vst3test::Setup(Vst::kSample64, 48000.0, 256);
  EXPECT_EQ(i.processor->setupProcessing(s), kResultOk);
  EXPECT_EQ(i.plug->GetSampleRate(), 48000.0);
  EXPECT_EQ(i.plug->GetBlockSize(), 256);

  for (int32 size : {2, -1, 16})
  {
    // Rate and block size differ from the accepted setup, so a refused call that had stored even
    // one of them would show up in the next two checks.
    Vst::ProcessSetup bad = vst3test::Setup(size, 96000.0, 1024);
    EXPECT_EQ(i.processor->setupProcessing(bad), kResultFalse) << size;
    EXPECT_EQ(i.plug->GetSampleRate(), 48000.0);
    EXPECT_EQ(i.plug->GetBlockSize(), 256);
  }

  s = vst3test::Setup(Vst::kSample32, 1234.5678, 333);
  EXPECT_EQ(i.processor->setupProcessing(s), kResultOk);
  EXPECT_EQ(i.plug->GetSampleRate(), 1234.5678);
  EXPECT_EQ(i.plug->GetBlockSize(), 333);

  // Nonsense block sizes are stored as none; the processor still runs.
  s = vst3test::Setup(Vst::kSample32, 384000.0, -5);
  EXPECT_EQ(i.processor->setupProcessing(s), kResultOk);
  EXPECT_EQ(i.plug->GetBlockSize(), 0);
  EXPECT_GE(i.plug->GetScratchFrames(), iplug::IPlugVST3ProcessorBase::kMinScratchFrames);
  // A block of 1073741824 frames is accepted, but the scratch space stops at kMaxScratchFrames, so
  // a host's number cannot force a huge allocation.
  s = vst3test::Setup(Vst::kSample32, 44100.0, 1 << 30);
  EXPECT_EQ(i.processor->setupProcessing(s), kResultOk);
  EXPECT_EQ(i.plug->GetScratchFrames(), iplug::IPlugVST3ProcessorBase::kMaxScratchFrames);
  i.component->terminate();
}

TEST(Vst3Lifecycle, CyclingLeavesProcessorMembersAndParametersAlone)
{
  Instance i;
  SonderlowProbe probe{*i.plug};
  for (int round = 0; round < 3; ++round)
  {
    vst3test::HostApp app("Ardour");
    ASSERT_EQ(i.component->initialize(&app), kResultOk);
    // Rounds 0, 1 and 2 use 32-bit at 44100, 64-bit at 88200 and 32-bit at 132300, so that each
    // life has a different setup from the one before.
    Vst::ProcessSetup s = vst3test::Setup(round % 2 ? Vst::kSample64 : Vst::kSample32, 44100.0 * (round + 1), 128);
    ASSERT_EQ(i.processor->setupProcessing(s), kResultOk);
    ASSERT_EQ(i.component->setActive(true), kResultOk);

    // Taken after setup and activation, so the comparison covers just setActive(false) and
    // terminate. The plug-in's own parameter object outlives terminate and keeps its value, while
    // the controller's list becomes empty.
    const std::vector<unsigned char> before = probe.Snapshot();
    const double f1 = i.plug->GetParam(kF1)->Value();
    ASSERT_EQ(i.component->setActive(false), kResultOk);
    ASSERT_EQ(i.component->terminate(), kResultOk);
    EXPECT_EQ(probe.Snapshot(), before);
    EXPECT_EQ(i.plug->GetParam(kF1)->Value(), f1);
    EXPECT_EQ(i.component->getBusCount(Vst::kAudio, Vst::kInput), 0);
    EXPECT_EQ(i.controller->getParameterCount(), 0);

    // Some audio between the lives.
    std::vector<float> in(300), out(300);
    // Adding 300 per round lets the sine run on without a jump: round 1 starts at sample 300,
    // where round 0 left off.
    for (size_t k = 0; k < in.size(); ++k)
      in[k] = static_cast<float>(std::sin(0.2 * static_cast<double>(k + 300 * round)));
    vst3test::ProcessMono<float>(i.processor, in.data(), out.data(), 300);
  }
  ASSERT_EQ(i.component->initialize(nullptr), kResultOk);
  EXPECT_EQ(i.controller->getParameterCount(), 21);
  EXPECT_EQ(i.component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
  i.component->terminate();
}

// Component and controller interfaces both declare getState and setState, and one object
// implements both. The differing answers to a null stream show that the interface pointer decides
// which pair is reached.
TEST(Vst3Lifecycle, StateCallsOfComponentAndController)
{
  Instance i;
  ASSERT_EQ(i.component->initialize(nullptr), kResultOk);
  // The controller and editor states are empty: nothing is touched.
  EXPECT_EQ(i.controller->setComponentState(nullptr), kResultOk);
  EXPECT_EQ(i.controller->getState(nullptr), kResultOk);
  EXPECT_EQ(i.controller->setState(nullptr), kResultOk);
  // Without a stream there is nothing to save or load.
  EXPECT_EQ(i.component->getState(nullptr), kResultFalse);
  EXPECT_EQ(i.component->setState(nullptr), kResultFalse);
  i.component->terminate();
}

TEST(Vst3Lifecycle, ControllerCallsForwardToTheParameterList)
{
  Instance i;
  ASSERT_EQ(i.component->initialize(nullptr), kResultOk);
  Vst::ParameterInfo info{};
  // Parameters are listed by index but addressed by id, and the two differ: index 1 carries the id
  // kBypassParam, and index 20, the last of 21, carries kF4Fade.
  ASSERT_EQ(i.controller->getParameterInfo(0, info), kResultOk);
  EXPECT_EQ(Narrow(info.title), "Preset");
  ASSERT_EQ(i.controller->getParameterInfo(1, info), kResultOk);
  EXPECT_EQ(info.id, iplug::kBypassParam);
  ASSERT_EQ(i.controller->getParameterInfo(20, info), kResultOk);
  EXPECT_EQ(info.id, static_cast<Vst::ParamID>(kF4Fade));
  // Out of range: an answer, not an exception.
  EXPECT_EQ(i.controller->getParameterInfo(21, info), kResultFalse);
  EXPECT_EQ(i.controller->getParameterInfo(-1, info), kResultFalse);

  // Both values fit a linear range from 20 to 200: (83 - 20) / 180 = 0.35, and 20 + 0.5 * 180 =
  // 110.
  EXPECT_DOUBLE_EQ(i.controller->plainParamToNormalized(kRangeLow, 83.0), 0.35);
  EXPECT_DOUBLE_EQ(i.controller->normalizedParamToPlain(kRangeLow, 0.5), 110.0);
  // A normalized value set through the controller arrives in the plug-in's own parameter in plain
  // units, here 0.5 as 50.
  EXPECT_EQ(i.controller->setParamNormalized(kF1, 0.5), kResultOk);
  EXPECT_EQ(i.plug->GetParam(kF1)->Value(), 50.0);
  EXPECT_EQ(i.controller->getParamNormalized(kF1), 0.5);

  // The bypass parameter is the controller's: the processor's flag stays.
  EXPECT_EQ(i.controller->getParamNormalized(iplug::kBypassParam), 0.0);
  // Out-of-range input is accepted and clamped: 3.0 reads back as 1.0.
  EXPECT_EQ(i.controller->setParamNormalized(iplug::kBypassParam, 3.0), kResultOk);
  EXPECT_EQ(i.controller->getParamNormalized(iplug::kBypassParam), 1.0);
  EXPECT_FALSE(i.plug->GetBypassed());
  Vst::String128 text = {};
  // The text is made from the value passed in, in UTF-16, hence the narrowing before the
  // comparison.
  ASSERT_EQ(i.controller->getParamStringByValue(iplug::kBypassParam, 1.0, text), kResultOk);
  EXPECT_EQ(Narrow(text), "on");

  i.component->terminate();
}
