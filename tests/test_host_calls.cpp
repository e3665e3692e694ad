// Saved state, host-visible parameters, units and host identity as a host
// reaches them: through the VST 3 interfaces of an initialised instance.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "HostDoubles.h"
#include "pluginterfaces/vst/ivstunits.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Cuts each UTF-16 unit down to one char, so the result is meaningful for ASCII text. The loop
// stops at the terminator, which means a filled, terminated string has to be passed in.
std::string Narrow(const TChar* s)
{
  std::string r;
  for (; *s; ++s)
    r.push_back(static_cast<char>(*s));
  return r;
}

// One instance initialised by a host of the given name (null: a context
// without a host application).
struct HostedPlug
{
  // Members are destroyed in reverse order, so the context declared here is still alive while the
  // plug goes away. Moving it below plug would reverse that.
  TestHostContext context;
  std::unique_ptr<Sonderlow> plug = NewPlug();
  // Three views of the object that plug owns, one for each interface a host would hold. They are
  // taken from plug in their initialisers and therefore have to stay below it.
  IComponent* component = plug.get();
  IEditController* controller = plug.get();
  IUnitInfo* units = plug.get();

  // Uses EXPECT because an ASSERT returns from its function, which a constructor does not allow. A
  // failed initialize is therefore recorded and the test body still runs.
  explicit HostedPlug(const char* hostName = "Cubase") : context(hostName)
  {
    EXPECT_EQ(component->initialize(&context), kResultOk);
  }
  // Balances the initialize of the constructor. A test that calls terminate itself and then
  // initialises again leaves this call to close the second round.
  ~HostedPlug() { component->terminate(); }

  // Starts from a fresh stream on each call, so two saves can be compared byte by byte. If
  // getState fails, the failure is recorded and whatever was written is returned.
  std::vector<uint8_t> Save()
  {
    TestStream s;
    EXPECT_EQ(component->getState(&s), kResultOk);
    return s.data;
  }
};

std::vector<double> Values(const IPlugAPIBase& plug)
{
  return ParamValues(plug);
}

// The plain values with each parameter at normalised 0.8, for example 80 for F1 and 164 for
// RangeLow. No parameter has its default at 0.8, so one that a load skipped stands out.
std::vector<double> Moved()
{
  return ValuesAt(0.8);
}
} // namespace

TEST(HostCalls, InitializeIdentifiesTheHostOnce)
{
  // An empty name still comes from a host application and gives kHostUnknown, while a null name
  // means that none was there and leaves kHostUninit. The WaveLab row shows that further words
  // after the product name do not prevent a match.
  const struct
  {
    const char* name;
    int host;
  } cases[] = {{"Cubase", kHostCubase}, {"WaveLab Elements 11", kHostWaveLab}, {"", kHostUnknown}, {nullptr, kHostUninit}};
  for (const auto& c : cases)
  {
    HostedPlug h(c.name);
    EXPECT_EQ(h.plug->GetHost(), c.host) << (c.name ? c.name : "(no host application)");
    // Stays 0 even for the name that ends in 11: no number is read out of the text.
    EXPECT_EQ(h.plug->GetHostVersion(), 0);
  }

  // Once known, the host stays what it was across terminate and initialize.
  TestHostContext other("Cubase"); // outlives the instance that holds it
  HostedPlug h("REAPER");
  h.component->terminate();
  ASSERT_EQ(h.component->initialize(&other), kResultOk);
  // The second context names Cubase, so identifying the host again would have given kHostCubase
  // here.
  EXPECT_EQ(h.plug->GetHost(), kHostReaper);
}

TEST(HostCalls, StateRoundTripsThroughTheComponent)
{
  HostedPlug a;
  for (int i = 0; i < kNumParams; ++i)
    ASSERT_EQ(a.controller->setParamNormalized(static_cast<ParamID>(i), 0.8), kResultOk);
  const std::vector<uint8_t> saved = a.Save();
  // Nineteen doubles of 8 bytes take 152 bytes, and the 32-bit bypass word that follows brings the
  // state to 156.
  ASSERT_EQ(saved.size(), 156u);
  const int32_t off = 0;
  EXPECT_EQ(saved, StateImage(Moved(), &off));

  HostedPlug b;
  std::vector<uint8_t> withWord = saved;
  // Offset 152 is the lowest byte of the bypass word on a little-endian machine, so the word
  // becomes 1 and the values before it stay as saved.
  withWord[152] = 1;
  TestStream s(withWord);
  ASSERT_EQ(b.component->setState(&s), kResultOk);
  EXPECT_EQ(Values(*b.plug), Moved());
  EXPECT_EQ(b.controller->getParamNormalized(kBypassParam), 1.0);
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_DOUBLE_EQ(b.controller->getParamNormalized(static_cast<ParamID>(i)), 0.8);
  // The processor's flag follows process calls only.
  EXPECT_FALSE(b.plug->GetBypassed());
  // The bypass parameter reads 1.0 at this point, yet the word is saved as 0. It agrees with the
  // processor's flag, which setState left off, so loading and saving at once does not carry the
  // bypass through.
  const std::vector<uint8_t> again = b.Save();
  EXPECT_EQ(std::vector<uint8_t>(again.begin() + 152, again.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(HostCalls, StateAnswersForShortFailingAndRefusingStreams)
{
  {
    HostedPlug h;
    std::vector<uint8_t> bytes = StateImage(Moved(), nullptr);
    // 100 bytes hold twelve complete doubles, indices 0 to 11 in 96 bytes, and half of the next.
    // The load keeps what it has read up to the break: 11 has the new value, 12 still has its
    // default.
    bytes.resize(100);
    TestStream s(bytes);
    EXPECT_EQ(h.component->setState(&s), kResultFalse);
    EXPECT_EQ(h.plug->GetParam(11)->Value(), Moved()[11]);
    EXPECT_EQ(h.plug->GetParam(12)->Value(), h.plug->GetParam(12)->GetDefault());
  }
  // The same failing stream is given to both hosts. Under Cubase the failed read ends the load and
  // the defaults stay. Under WaveLab the read's result is disregarded, so the values and the
  // bypass word are applied and the call succeeds.
  for (const char* host : {"Cubase", "WaveLab"})
  {
    HostedPlug h(host);
    const int32_t on = 1;
    TestStream s(StateImage(Moved(), &on));
    s.failRead = 1;
    const bool waveLab = h.plug->GetHost() == kHostWaveLab;
    EXPECT_EQ(h.component->setState(&s), waveLab ? kResultOk : kResultFalse) << host;
    EXPECT_EQ(h.plug->GetParam(kF2Fade)->Value(), waveLab ? Moved()[kF2Fade] : h.plug->GetParam(kF2Fade)->GetDefault());
    EXPECT_EQ(h.controller->getParamNormalized(kBypassParam), waveLab ? 1.0 : 0.0) << host;
  }
  {
    HostedPlug h;
    TestStream s;
    // With this limit the stream refuses the write, and getState passes the refusal on. A null
    // stream gets the same kResultFalse in both directions.
    s.writeLimit = 0;
    EXPECT_EQ(h.component->getState(&s), kResultFalse);
    EXPECT_EQ(h.component->getState(nullptr), kResultFalse);
    EXPECT_EQ(h.component->setState(nullptr), kResultFalse);
  }
}

// The controller's own state is the editor state: empty, whatever it is given.
TEST(HostCalls, ControllerAndEditorStatesAreEmpty)
{
  HostedPlug h;
  // 70 is neither the default 25 nor the 80 held in the stream, so a reset and a load would both
  // be noticed.
  h.plug->GetParam(kF1)->Set(70.0);
  TestStream in(StateImage(Moved(), nullptr));
  EXPECT_EQ(h.controller->setComponentState(&in), kResultOk);
  EXPECT_EQ(in.reads, 0);
  EXPECT_EQ(h.plug->GetParam(kF1)->Value(), 70.0);

  TestStream out;
  EXPECT_EQ(h.controller->getState(&out), kResultOk);
  EXPECT_EQ(out.writes, 0);
  EXPECT_EQ(h.controller->setState(&in), kResultOk);
  EXPECT_EQ(in.reads, 0);
  EXPECT_EQ(h.plug->GetParam(kF1)->Value(), 70.0);
  // Null is accepted here because the stream is not used at all, unlike in the component's
  // getState and setState, which answer kResultFalse.
  EXPECT_EQ(h.controller->getState(nullptr), kResultOk);
  EXPECT_EQ(h.controller->setState(nullptr), kResultOk);
}

// After terminate the host-visible parameters are gone; a load still sets
// the values and touches no freed "Bypass" parameter.
TEST(HostCalls, LoadAfterTerminate)
{
  HostedPlug h;
  h.component->terminate();
  EXPECT_EQ(h.plug->mBypassParameter, nullptr);
  const int32_t on = 1;
  TestStream s(StateImage(Moved(), &on));
  EXPECT_EQ(h.component->setState(&s), kResultOk);
  EXPECT_EQ(Values(*h.plug), Moved());
  EXPECT_EQ(h.controller->getParameterCount(), 0);

  // A new initialize builds the list again, "Bypass" off.
  ASSERT_EQ(h.component->initialize(&h.context), kResultOk);
  // Nineteen parameters plus the preset and bypass entries. The bypass word loaded while the list
  // was gone is not kept for the new one, so the next line finds 0.
  EXPECT_EQ(h.controller->getParameterCount(), 21);
  EXPECT_EQ(h.controller->getParamNormalized(kBypassParam), 0.0);
}

TEST(HostCalls, ParameterListAndAnswersThroughTheController)
{
  HostedPlug h;
  ASSERT_EQ(h.controller->getParameterCount(), 21);
  const ParamID ids[] = {kPresetParam, kBypassParam};
  for (int index = 0; index < 21; ++index)
  {
    ParameterInfo info{};
    ASSERT_EQ(h.controller->getParameterInfo(index, info), kResultOk);
    // The two special entries come first, which shifts the others by two: index 2 has id 0 and
    // index 20 has id 18.
    EXPECT_EQ(info.id, index < 2 ? ids[index] : static_cast<ParamID>(index - 2));
    EXPECT_EQ(info.flags, index == 0 ? 0x8000 : index == 1 ? 0x10009 : 0x1);
  }
  ParameterInfo info{};
  EXPECT_EQ(h.controller->getParameterInfo(21, info), kResultFalse);
  EXPECT_EQ(h.controller->getParameterInfo(-1, info), kResultFalse);

  String128 text;
  // Gate runs from 1 to 20, so 21/38 of its 19 units is 10.5, and the minimum brings it to 11.5.
  ASSERT_EQ(h.controller->getParamStringByValue(kGate, 21.0 / 38.0, text), kResultOk);
  EXPECT_EQ(Narrow(text), "11.5");
  ASSERT_EQ(h.controller->getParamStringByValue(kBypassParam, 2.0, text), kResultOk);
  EXPECT_EQ(Narrow(text), "on");
  ASSERT_EQ(h.controller->getParamStringByValue(kPresetParam, 0.0, text), kResultOk);
  EXPECT_EQ(Narrow(text), "Off");
  // The call takes a non-const buffer, hence the string variable instead of a literal. 150 is
  // clipped to F1's maximum of 100, which is 1.0 normalised.
  std::u16string typed = u"150";
  ParamValue n = 0.0;
  ASSERT_EQ(h.controller->getParamValueByString(kF1, reinterpret_cast<TChar*>(&typed[0]), n), kResultOk);
  EXPECT_EQ(n, 1.0);
  // (83 - 20) / 180 = 0.35, and the other way 20 + 0.5 * 180 = 110.
  EXPECT_DOUBLE_EQ(h.controller->plainParamToNormalized(kRangeLow, 83.0), 0.35);
  EXPECT_EQ(h.controller->normalizedParamToPlain(kRangeLow, 0.5), 110.0);

  // Parameter ids end at 18, so 19 is the first one refused.
  EXPECT_EQ(h.controller->setParamNormalized(19, 0.5), kResultFalse);
  EXPECT_EQ(h.controller->setParamNormalized(kBypassParam, 0.6), kResultOk);
  // The bypass parameter keeps the 0.6 it was given and is not snapped to 0 or 1.
  EXPECT_EQ(h.controller->getParamNormalized(kBypassParam), 0.6);
  EXPECT_FALSE(h.plug->GetBypassed());
  EXPECT_EQ(h.controller->setParamNormalized(kF1, std::numeric_limits<double>::quiet_NaN()), kResultFalse);
  EXPECT_EQ(h.plug->GetParam(kF1)->Value(), 25.0);

  // Preset: snapshot, knob moves, restore.
  ASSERT_EQ(h.controller->setParamNormalized(kPresetParam, 0.0), kResultOk);
  // F1 goes from 25 to 90 and back to 25. The first selection finds the slot empty and stores into
  // it; the second finds it filled and restores from it.
  h.controller->setParamNormalized(kF1, 0.9);
  h.controller->setParamNormalized(kPresetParam, 0.0);
  EXPECT_EQ(h.plug->GetParam(kF1)->Value(), 25.0);
}

// Units and the program list as a host asks for them, once for a host that
// names itself and once for an initialize without any context.
TEST(HostCalls, UnitsAndProgramListThroughUnitInfo)
{
  for (const bool withContext : {true, false})
  {
    SCOPED_TRACE(withContext ? "host context" : "no context");
    TestHostContext context("Cubase");
    std::unique_ptr<Sonderlow> plug = NewPlug();
    IUnitInfo* units = plug.get();
    // The test calls initialize itself because HostedPlug passes a context in every case and
    // cannot stand for a host that gives none.
    ASSERT_EQ(static_cast<IComponent*>(plug.get())->initialize(withContext ? &context : nullptr), kResultOk);

    EXPECT_EQ(units->getUnitCount(), 1);
    EXPECT_EQ(units->getProgramListCount(), 0);

    // The program list goes by the id of the preset parameter, not by its index. That is why
    // asking for program 0 of list 0 fails in the last row.
    const ProgramListID presets = static_cast<ProgramListID>(kPresetParam);
    // Each call answers a result and, on success, the text it fills in.
    const struct
    {
      const char* call;
      // Wrapping each call lets queries with different output structures share one table. The
      // lambdas refer to locals of this loop pass and are run before it ends.
      std::function<tresult(std::string&)> ask;
      tresult result;
      // Null where the call is expected to fail, in which case the text is not compared.
      const char* text;
    } cases[] = {
      {"unit 0", [&](std::string& t) {
         UnitInfo u{};
         const tresult r = units->getUnitInfo(0, u);
         EXPECT_EQ(u.id, kRootUnitId);
         EXPECT_EQ(u.parentUnitId, kNoParentUnitId);
         EXPECT_EQ(u.programListId, kNoProgramListId);
         t = Narrow(u.name);
         return r;
       }, kResultOk, "Root Unit"},
      {"unit 1", [&](std::string&) { UnitInfo u{}; return units->getUnitInfo(1, u); }, kResultFalse, nullptr},
      {"unit -1", [&](std::string&) { UnitInfo u{}; return units->getUnitInfo(-1, u); }, kResultFalse, nullptr},
      {"unit 1000", [&](std::string&) { UnitInfo u{}; return units->getUnitInfo(1000, u); }, kResultFalse, nullptr},
      {"program list 0", [&](std::string& t) {
         ProgramListInfo l{};
         const tresult r = units->getProgramListInfo(0, l);
         EXPECT_EQ(l.id, presets);
         EXPECT_EQ(l.programCount, 1);
         t = Narrow(l.name);
         return r;
       }, kResultOk, "Factory Presets"},
      {"program list 1", [&](std::string&) { ProgramListInfo l{}; return units->getProgramListInfo(1, l); },
       kResultFalse, nullptr},
      {"program list -1", [&](std::string&) { ProgramListInfo l{}; return units->getProgramListInfo(-1, l); },
       kResultFalse, nullptr},
      {"program 0", [&](std::string& t) {
         String128 n{};
         const tresult r = units->getProgramName(presets, 0, n);
         t = Narrow(n);
         return r;
       }, kResultOk, "empty"},
      {"program 1", [&](std::string&) { String128 n{}; return units->getProgramName(presets, 1, n); }, kResultFalse,
       nullptr},
      {"program -1", [&](std::string&) { String128 n{}; return units->getProgramName(presets, -1, n); },
       kResultFalse, nullptr},
      {"program 0 of list 0", [&](std::string&) { String128 n{}; return units->getProgramName(0, 0, n); },
       kResultFalse, nullptr},
    };
    for (const auto& c : cases)
    {
      std::string text;
      EXPECT_EQ(c.ask(text), c.result) << c.call;
      if (c.text)
      {
        EXPECT_EQ(text, c.text) << c.call;
      }
    }

    // The first selection of the preset slot names it.
    static_cast<IEditController*>(plug.get())->setParamNormalized(kPresetParam, 0.0);
    // This has to follow the table, whose "program 0" row expects the slot still to be called
    // "empty".
    String128 name{};
    ASSERT_EQ(units->getProgramName(presets, 0, name), kResultOk);
    EXPECT_EQ(Narrow(name), "user preset 1");

    // After terminate there is no unit to describe.
    static_cast<IComponent*>(plug.get())->terminate();
    EXPECT_EQ(units->getUnitCount(), 0);
    UnitInfo unit{};
    EXPECT_EQ(units->getUnitInfo(0, unit), kResultFalse);
  }
}
