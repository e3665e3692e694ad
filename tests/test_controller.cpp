// The host-visible parameter list and the edit-controller answers for it,
// host changes on the user-interface thread, the preset slot, and the ring
// that carries host changes to the editor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "HostDoubles.h"
#include "IPlug/IPlugQueue.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Keeps only the low byte of each UTF-16 unit, so comparisons hold for ASCII texts only. The text
// must be terminated, as the loop stops at the first zero.
std::string Narrow(const TChar* s)
{
  std::string r;
  for (; *s; ++s)
    r.push_back(static_cast<char>(*s));
  return r;
}

// The way back for Narrow, also meant for ASCII: a negative char would be sign-extended into a
// different code unit.
std::u16string Wide(const char* s)
{
  std::u16string r;
  for (; *s; ++s)
    r.push_back(static_cast<char16_t>(*s));
  return r;
}

// Any plug-in of the platform with its controller side initialised against a
// stand-alone SDK controller.
template <class Plug>
struct Hosted
{
  // Held by reference, so the plug must outlive this object.
  Plug& plug;
  // owned takes over the reference the new object starts with; assigning it plainly would add a
  // second one and leak the controller.
  IPtr<TestController> controller = owned(new TestController);

  // Fills the controller's own container, the same one that params(), Set and Get then work on.
  explicit Hosted(Plug& p) : plug(p) { plug.Initialize(&plug, controller->Parameters(), *controller); }
  ~Hosted()
  {
    controller->terminate();
    plug.Terminate();
  }

  ParameterContainer& params() { return controller->Parameters(); }
  tresult Set(ParamID id, double n) { return plug.SetParamNormalized(&plug, params(), id, n); }
  double Get(ParamID id) { return plug.GetParamNormalized(&plug, params(), id); }
  std::string Text(ParamID id, double n, tresult expected = kResultTrue)
  {
    // The buffer starts with 'x' so that a refused call has to write an empty text itself. If it
    // left the buffer alone, the comparison with "" in the kResultFalse cases would fail.
    String128 s;
    s[0] = 'x';
    EXPECT_EQ(plug.GetParamStringByValue(&plug, id, n, s), expected) << id << " " << n;
    return Narrow(s);
  }
  tresult Parse(ParamID id, const char* text, double& n)
  {
    // The call takes a non-const TChar*, hence a mutable copy. For an empty text &w[0] is the
    // terminator, so "" is a valid input. Whatever n held before a refused call stays visible to
    // the caller.
    std::u16string w = Wide(text);
    return plug.GetParamValueByString(&plug, id, reinterpret_cast<TChar*>(&w[0]), n);
  }
};

struct ControllerTest : ::testing::Test
{
  // Must stay declared before host, which binds to *plug. Members die in reverse order, so ~Hosted
  // still finds a living plug to terminate.
  std::unique_ptr<Sonderlow> plug = NewPlug();
  Hosted<Sonderlow> host{*plug};
};

// The same set-up around a plug that records in updates what its editor is sent, and whose Tick
// the test calls by hand.
struct EditorTest : ::testing::Test
{
  EditorRecorderPlug plug;
  Hosted<EditorRecorderPlug> host{plug};
};

std::vector<double> Values(const IPlugAPIBase& plug)
{
  return ParamValues(plug);
}

// What the editor shows, which went through a normalised value.
void ExpectShown(const std::vector<double>& shown, const std::vector<double>& values)
{
  // Ends only this helper, not the calling test, and keeps the loop below from indexing past a
  // shorter vector.
  ASSERT_EQ(shown.size(), values.size());
  // The tolerance grows with the value: 1e-12 at 0, about 2e-10 at 200. Going to a normalised
  // value and back may cost the last bits, so exact equality would be too strict.
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_NEAR(shown[i], values[i], 1e-12 * (1.0 + std::fabs(values[i]))) << "parameter " << i;
}
} // namespace

TEST_F(ControllerTest, ParameterListInOrder)
{
  ParameterContainer& params = host.params();
  ASSERT_EQ(params.getParameterCount(), 21);

  const ParameterInfo& preset = params.getParameterByIndex(0)->getInfo();
  EXPECT_EQ(preset.id, 0x70727374u);
  EXPECT_EQ(Narrow(preset.title), "Preset");
  EXPECT_EQ(Narrow(preset.units), "");
  EXPECT_EQ(Narrow(preset.shortTitle), "");
  EXPECT_EQ(preset.stepCount, 1);
  EXPECT_EQ(preset.defaultNormalizedValue, 0.0);
  EXPECT_EQ(preset.flags, 0x8000);
  EXPECT_EQ(preset.unitId, 0);

  const ParameterInfo& bypass = params.getParameterByIndex(1)->getInfo();
  EXPECT_EQ(bypass.id, 0x62706173u);
  EXPECT_EQ(Narrow(bypass.title), "Bypass");
  EXPECT_EQ(Narrow(bypass.units), "");
  EXPECT_EQ(Narrow(bypass.shortTitle), "");
  EXPECT_EQ(bypass.stepCount, 1);
  EXPECT_EQ(bypass.defaultNormalizedValue, 0.0);
  EXPECT_EQ(bypass.flags, 0x10009);
  EXPECT_EQ(bypass.unitId, 0);
  // The plug points at the very object in the container, not at a copy, so a value the host stores
  // there is the one the plug sees.
  EXPECT_EQ(plug->mBypassParameter, params.getParameterByIndex(1));
  EXPECT_NE(dynamic_cast<StringListParameter*>(plug->mBypassParameter), nullptr);

  for (int i = 0; i < kNumParams; ++i)
  {
    // Index and id differ for the knobs: parameter i has id i but sits at index 2 + i, behind
    // "Preset" and "Bypass". With 19 knobs that makes the 21 counted above.
    const Parameter* p = params.getParameterByIndex(2 + i);
    const ParameterInfo& info = p->getInfo();
    const IParam* param = plug->GetParam(i);
    EXPECT_EQ(info.id, static_cast<ParamID>(i));
    EXPECT_EQ(Narrow(info.title), param->GetName());
    EXPECT_EQ(Narrow(info.units), param->GetLabel());
    EXPECT_EQ(Narrow(info.shortTitle), "");
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.defaultNormalizedValue, param->GetDefault(true));
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(p->getPrecision(), param->GetDisplayPrecision());
  }
  // The loop compares the list with the plug's own parameters, so a wrong name on both sides would
  // pass it. These literals pin two of them down.
  EXPECT_EQ(Narrow(params.getParameterByIndex(2 + kRangeLow)->getInfo().title), "RangeLow");
  EXPECT_EQ(Narrow(params.getParameterByIndex(2 + kF1)->getInfo().units), "%");
}

TEST_F(ControllerTest, TextOfValues)
{
  // Knob texts are the plain value, rounded. kGate runs from 1 to 20, so 21/38 gives 1 + 19 *
  // 21/38 = 11.5. kRangeLow runs from 20 to 200, so 0.351 gives 83.18, shown as "83", while 83.6
  // becomes "84". The two switches differ at the middle: 0.5 is still "Off" for the preset but
  // already "on" for the bypass.
  const struct
  {
    ParamID id;
    double n;
    const char* text;
  } cases[] = {
    {kF1, 0.25, "25.00"}, {kGate, 21.0 / 38.0, "11.5"}, {kRangeLow, 0.351, "83"}, {kRangeLow, (83.6 - 20) / 180, "84"},
    {kResponse, 0.0, "0"}, {kF1, -1.0, "0.00"}, {kF1, 7.0, "100.00"}, {kF1, kInf, "100.00"}, {kF1, -kInf, "0.00"},
    {0x70727374, 0.0, "Off"}, {0x70727374, 0.5, "Off"}, {0x70727374, 0.51, "On"},
    {0x62706173, 0.0, "off"}, {0x62706173, 0.49, "off"}, {0x62706173, 0.5, "on"}, {0x62706173, 1.0, "on"},
    // Out of range for a list: kept to its ends instead of indexing past them.
    {0x62706173, -1.0, "off"}, {0x62706173, 2.0, "on"}, {0x62706173, 1e300, "on"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host.Text(c.id, c.n), c.text) << c.id << " " << c.n;

  for (int i = 0; i < kNumParams; ++i)
  {
    WDL_String expected;
    plug->GetParam(i)->GetDisplayForHost(expected);
    EXPECT_EQ(host.Text(static_cast<ParamID>(i), plug->GetParam(i)->GetDefault(true)), expected.Get());
  }

  // Infinity is held to the range above, but NaN has no nearest end, so it is refused with an
  // empty text.
  for (const ParamID id : {ParamID{kF1}, ParamID{kRangeLow}, ParamID{0x70727374}, ParamID{0x62706173}})
    EXPECT_EQ(host.Text(id, kNaN, kResultFalse), "");
  // Ids just outside the valid ones: 19 follows the last knob, and the third is one below
  // "Bypass".
  for (const ParamID id : {ParamID{19}, ParamID{0xFFFFFFFF}, ParamID{0x62706172}})
    EXPECT_EQ(host.Text(id, 0.5, kResultFalse), "");
}

TEST_F(ControllerTest, ValueOfTexts)
{
  // Text without a number counts as 0 and is then held to the range, so "abc" gives kGate its
  // minimum of 1, normalised 0. "1e999" ends at the maximum. "12.345" keeps all its digits
  // although kGate shows one decimal.
  const struct
  {
    ParamID id;
    const char* text;
    double n;
  } cases[] = {
    {kF1, "150", 1.0}, {kF1, "25.00 %", 0.25}, {kF1, "abc", 0.0}, {kF1, "", 0.0}, {kGate, "abc", 0.0},
    {kRangeLow, "", 0.0}, {kGate, "12.345", (12.345 - 1.0) / 19.0}, {kRangeLow, "83", 0.35}, {kF1, "-inf", 0.0},
    {kF1, "1e999", 1.0}, {0x62706173, "on", 1.0}, {0x62706173, "off", 0.0},
  };
  for (const auto& c : cases)
  {
    // -7 lies outside 0 to 1, so it can't be mistaken for a converted value.
    double n = -7.0;
    EXPECT_EQ(host.Parse(c.id, c.text, n), kResultTrue) << c.id << " '" << c.text << "'";
    EXPECT_DOUBLE_EQ(n, c.n) << c.id << " '" << c.text << "'";
  }

  // List entries match by exact case: "on" is accepted above, "On" is not. A refusal must leave n
  // untouched.
  const struct
  {
    ParamID id;
    const char* text;
  } refused[] = {{kF1, "nan"}, {kGate, " NaN %"}, {0x62706173, "On"}, {0x62706173, "maybe"}, {19, "1"}, {0xFFFFFFFF, "1"}};
  for (const auto& c : refused)
  {
    double n = -7.0;
    EXPECT_EQ(host.Parse(c.id, c.text, n), kResultFalse) << c.id << " '" << c.text << "'";
    EXPECT_EQ(n, -7.0);
  }
  double n = -7.0;
  EXPECT_EQ(plug->GetParamValueByString(plug.get(), kF1, nullptr, n), kResultFalse);

  // A text longer than a String128 is read no further than one.
  std::u16string longText(400, u'9');
  // Even 127 nines are far above kF1's maximum of 100, so the result is held to 1.
  EXPECT_EQ(plug->GetParamValueByString(plug.get(), kF1, reinterpret_cast<TChar*>(&longText[0]), n), kResultTrue);
  EXPECT_EQ(n, 1.0);
}

TEST_F(ControllerTest, PlainAndNormalizedConversions)
{
  // (83 - 20) / 180 = 0.35. The next two lie outside 20 to 200 and are held to the ends.
  EXPECT_DOUBLE_EQ(plug->PlainParamToNormalized(plug.get(), kRangeLow, 83.0), 0.35);
  EXPECT_EQ(plug->PlainParamToNormalized(plug.get(), kRangeLow, 200.0), 1.0);
  EXPECT_EQ(plug->PlainParamToNormalized(plug.get(), kRangeLow, 10.0), 0.0);
  EXPECT_EQ(plug->NormalizedParamToPlain(plug.get(), kRangeLow, 0.5), 110.0);
  EXPECT_EQ(plug->NormalizedParamToPlain(plug.get(), kRangeLow, 2.0), 200.0);
  EXPECT_EQ(plug->NormalizedParamToPlain(plug.get(), kF1, 0.25), 25.0);

  // The list parameter's plain values are its entry indexes.
  EXPECT_EQ(plug->NormalizedParamToPlain(plug.get(), 0x62706173, 1.0), 1.0);
  EXPECT_EQ(plug->NormalizedParamToPlain(plug.get(), 0x62706173, -3.0), 0.0);
  EXPECT_EQ(plug->PlainParamToNormalized(plug.get(), 0x62706173, 1.0), 1.0);
  EXPECT_EQ(plug->PlainParamToNormalized(plug.get(), 0x62706173, 9.0), 1.0);
  // Ids without a parameter hand the value back.
  EXPECT_EQ(plug->NormalizedParamToPlain(plug.get(), 19, 0.3), 0.3);
  EXPECT_EQ(plug->PlainParamToNormalized(plug.get(), 19, 0.3), 0.3);
  // These conversions return a bare value with no result code, so NaN has to come back as NaN
  // instead of turning into an entry index.
  EXPECT_TRUE(std::isnan(plug->NormalizedParamToPlain(plug.get(), 0x62706173, kNaN)));
}

TEST_F(ControllerTest, SetAndGetNormalizedFromTheHost)
{
  EXPECT_EQ(host.Get(kF1), 0.25);
  EXPECT_EQ(host.Get(0x70727374), 0.0);
  EXPECT_EQ(host.Get(0x62706173), 0.0);

  EXPECT_EQ(host.Set(kRangeLow, 0.351), kResultOk);
  // Stored unrounded: 20 + 0.351 * 180 = 83.18, although the text for it reads "83". The host
  // therefore reads back the 0.351 it set.
  EXPECT_NEAR(plug->GetParam(kRangeLow)->Value(), 83.18, 1e-12);
  EXPECT_DOUBLE_EQ(host.Get(kRangeLow), 0.351);
  EXPECT_EQ(host.Set(kF1, kInf), kResultOk);
  EXPECT_EQ(plug->GetParam(kF1)->Value(), 100.0);
  EXPECT_EQ(host.Set(kF1, -0.5), kResultOk);
  EXPECT_EQ(plug->GetParam(kF1)->Value(), 0.0);

  // "Bypass" is stored for the host; the processor follows process calls only.
  EXPECT_EQ(host.Set(0x62706173, 0.7), kResultOk);
  EXPECT_EQ(host.Get(0x62706173), 0.7);
  EXPECT_FALSE(plug->GetBypassed());
  EXPECT_EQ(host.Set(0x62706173, 3.0), kResultOk);
  EXPECT_EQ(host.Get(0x62706173), 1.0);
  EXPECT_EQ(host.Set(0x62706173, -3.0), kResultOk);
  EXPECT_EQ(host.Get(0x62706173), 0.0);

  // Unknown ids are refused on writing and read as 0, and no knob may move as a side effect.
  const std::vector<double> before = Values(*plug);
  for (const ParamID id : {ParamID{19}, ParamID{0x62706172}, ParamID{0x70727375}, ParamID{0xFFFFFFFF}})
  {
    EXPECT_EQ(host.Set(id, 0.5), kResultFalse) << id;
    EXPECT_EQ(host.Get(id), 0.0) << id;
  }
  EXPECT_EQ(Values(*plug), before);
}

TEST_F(ControllerTest, NaNFromTheHostChangesNothing)
{
  host.Set(0x62706173, 0.7);
  // Takes the preset snapshot before kGate is changed. If NaN were then taken for a selection, the
  // restore would bring the earlier kGate back and show up in Values.
  host.Set(0x70727374, 0.0);
  plug->GetParam(kGate)->Set(2.0);
  const std::vector<double> before = Values(*plug);
  for (const ParamID id : {ParamID{kF1}, ParamID{kGate}, ParamID{kF4Fade}, ParamID{0x70727374}, ParamID{0x62706173}})
    EXPECT_EQ(host.Set(id, kNaN), kResultFalse) << id;
  EXPECT_EQ(Values(*plug), before);
  EXPECT_EQ(host.Get(0x62706173), 0.7);
  EXPECT_EQ(host.Get(0x70727374), 0.0);
}

TEST_F(EditorTest, PresetSnapshotThenRestore)
{
  const std::vector<double> first = Values(plug);
  EXPECT_STREQ(plug.GetPreset(0)->mName, "empty");
  EXPECT_FALSE(plug.GetPreset(0)->mInitialized);

  // A selection with 1 lies past the one slot: nothing, not even a snapshot.
  EXPECT_EQ(host.Set(0x70727374, 1.0), kResultOk);
  EXPECT_FALSE(plug.GetPreset(0)->mInitialized);
  EXPECT_TRUE(plug.updates.empty());

  EXPECT_EQ(host.Set(0x70727374, 0.0), kResultOk);
  EXPECT_TRUE(plug.GetPreset(0)->mInitialized);
  EXPECT_STREQ(plug.GetPreset(0)->mName, "user preset 1");
  // One 8-byte double per parameter, 152 bytes for 19.
  EXPECT_EQ(plug.GetPreset(0)->mChunk.Size(), 8 * kNumParams);
  EXPECT_EQ(Values(plug), first);
  ExpectShown(plug.LastSeen(), first);

  // Changes the parameters directly, past the host path, so that only a restore can bring the
  // first values back.
  for (int i = 0; i < kNumParams; ++i)
    plug.GetParam(i)->SetNormalized(0.9);
  plug.updates.clear();

  // Any value from 0 up to, but not including, 1 selects slot 0. As the slot is filled now, this
  // selection restores instead of storing, and the host still reads back its own 0.99.
  EXPECT_EQ(host.Set(0x70727374, 0.99), kResultOk);
  EXPECT_EQ(Values(plug), first);
  ExpectShown(plug.LastSeen(), first);
  EXPECT_STREQ(plug.GetPreset(0)->mName, "user preset 1");
  EXPECT_EQ(host.Get(0x70727374), 0.99);

  // The snapshot is never refreshed; 1 still selects nothing.
  plug.GetParam(kF1)->Set(70.0);
  host.Set(0x70727374, 1.0);
  EXPECT_EQ(plug.GetParam(kF1)->Value(), 70.0);
  host.Set(0x70727374, 0.5);
  EXPECT_EQ(plug.GetParam(kF1)->Value(), first[kF1]);
}

TEST_F(EditorTest, PresetValuesOutsideTheSlotsSelectNothing)
{
  // Such values must be ruled out before any conversion to an integer slot, as converting 1e300 or
  // infinity to int is undefined. The call still answers kResultOk, because the host's value
  // itself is acceptable.
  for (const double n : {1.0, 2.0, 1e300, kInf, -kInf, -1.0, -1e300})
  {
    EXPECT_EQ(host.Set(0x70727374, n), kResultOk) << n;
    EXPECT_FALSE(plug.GetPreset(0)->mInitialized) << n;
  }
  EXPECT_FALSE(plug.RestorePreset(1));
  EXPECT_FALSE(plug.RestorePreset(-1));
  EXPECT_FALSE(plug.GetPreset(0)->mInitialized);
}

TEST_F(EditorTest, HostChangesReachTheEditorAtTheNextTick)
{
  host.Set(kF1, 0.5);
  host.Set(kRangeLow, 0.35);
  host.Set(kF1, 0.75);
  EXPECT_TRUE(plug.updates.empty());
  plug.Tick();
  // Changes are queued one by one and not merged, so kF1 arrives twice, in the order it was set.
  // The values are plain: 0.5 becomes 50 and 0.35 becomes 83.
  ASSERT_EQ(plug.updates.size(), 3u);
  EXPECT_EQ(plug.updates[0].idx, kF1);
  EXPECT_EQ(plug.updates[0].value, 50.0);
  EXPECT_FALSE(plug.updates[0].normalized);
  EXPECT_EQ(plug.updates[1].idx, kRangeLow);
  EXPECT_EQ(plug.updates[1].value, 83.0);
  EXPECT_EQ(plug.updates[2].value, 75.0);

  plug.updates.clear();
  plug.Tick();
  EXPECT_TRUE(plug.updates.empty());

  // Neither "Bypass", "Preset" nor a refused value is a knob update.
  host.Set(0x62706173, 1.0);
  host.Set(kF2, kNaN);
  host.Set(19, 0.5);
  // Called directly, without the checks of SetParamNormalized, so this function has to turn away
  // NaN and indexes outside the parameters by itself.
  plug.SendParameterValueFromAPI(kF3, kNaN, true);
  plug.SendParameterValueFromAPI(kF3, kNaN, false);
  plug.SendParameterValueFromAPI(kNumParams, 0.5, true);
  plug.SendParameterValueFromAPI(-1, 0.5, true);
  plug.Tick();
  EXPECT_TRUE(plug.updates.empty());
}

// More changes between two ticks than the ring holds: every value is
// stored, and the editor still ends with every current value.
TEST_F(EditorTest, OverflowingTheRingStillUpdatesEveryKnob)
{
  // 511 changes just fit, 512 are one too many, and 2000 overflow by far.
  for (const int changes : {511, 512, 2000})
  {
    plug.updates.clear();
    // k % 97 / 96 covers 0 to 1 with both ends. As 97 and 19 share no factor, a knob gets a
    // different value each time its turn comes round within 97 turns.
    for (int k = 0; k < changes; ++k)
      host.Set(static_cast<ParamID>(k % kNumParams), (k % 97) / 96.0);
    plug.Tick();
    // Only without an overflow is there exactly one update per change. After one, just the final
    // values count.
    if (changes <= 511)
    {
      EXPECT_EQ(plug.updates.size(), static_cast<size_t>(changes));
    }
    EXPECT_EQ(plug.LastSeen(), Values(plug)) << changes;

    // The tick after an overflow is an ordinary one again.
    plug.updates.clear();
    host.Set(kOctave, 1.0);
    plug.Tick();
    ASSERT_EQ(plug.updates.size(), 1u);
    EXPECT_EQ(plug.updates[0].value, 7.0);
  }
}

TEST_F(EditorTest, OpeningTheEditorDropsWhatIsQueued)
{
  // 600 changes overflow the ring, so opening has to clear the pending overflow as well as the
  // queued entries.
  for (int k = 0; k < 600; ++k)
    host.Set(kF1, 0.1);
  host.Set(kF2, 0.2);
  plug.OnUIOpen();
  // Opening sends the current values.
  ExpectShown(plug.LastSeen(), Values(plug));
  // Forgets what opening itself sent, so that anything recorded by the tick below would be a
  // leftover.
  plug.updates.clear();
  plug.Tick();
  EXPECT_TRUE(plug.updates.empty());
}

TEST(Queue, HoldsOneFewerThanItsSlotsInOrder)
{
  // One slot stays free, which lets a full ring be told from an empty one: 8 slots hold 7.
  IPlugQueue<ParamTuple> q(8);
  EXPECT_EQ(q.Capacity(), 7u);
  ParamTuple t;
  EXPECT_FALSE(q.Pop(t));
  // Several laps, so that both positions wrap around.
  int next = 0;
  int expected = 0;
  for (int lap = 0; lap < 5; ++lap)
  {
    // next advances only when Push succeeds, so the refused value is offered again in the next lap
    // and the sequence has no gap.
    while (q.Push(ParamTuple{next, next * 0.5}))
      ++next;
    EXPECT_EQ(q.ElementsAvailable(), 7u);
    // Pops 4, 5, 6, 4 and 5 elements, so the positions wrap at different offsets and the ring is
    // never emptied between laps.
    for (int k = 0; k < 4 + lap % 3; ++k)
    {
      ASSERT_TRUE(q.Pop(t));
      EXPECT_EQ(t.idx, expected);
      EXPECT_EQ(t.value, expected * 0.5);
      ++expected;
    }
  }
  // 26 values went in and 24 came out, so two remain. Ending with expected equal to next shows
  // that none was lost or repeated.
  while (q.Pop(t))
    EXPECT_EQ(t.idx, expected++);
  EXPECT_EQ(expected, next);
  EXPECT_EQ(q.ElementsAvailable(), 0u);
}
