// The component state: the 156-byte record, loading records of other
// lengths and from streams that fail, saving into streams that refuse bytes,
// and the host identity that decides how a stream is collected.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "HostDoubles.h"
#include "IPlug/VST3/IPlugVST3_State.h"

using Steinberg::IPtr;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::owned;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The values are read back from the plug-in, so they include whatever constraint it applied when
// they were set.
std::vector<double> Values(const IPlugAPIBase& plug)
{
  return ParamValues(plug);
}

// Each call builds a fresh instance, so nothing a test did to its own plug-in can leak into the
// expected values.
std::vector<double> Defaults()
{
  auto plug = NewPlug();
  return Values(*plug);
}

// A value inside every parameter's range that differs from its default.
std::vector<double> Moved()
{
  return ValuesAt(0.9);
}

// A plug-in set up as a host would have it: controller side initialised, so
// that the "Bypass" parameter exists.
struct StatePlug
{
  std::unique_ptr<Sonderlow> plug = NewPlug();
  // owned() takes over the reference that new created instead of adding a second one, so the
  // controller is freed when this pointer goes.
  IPtr<TestController> controller = owned(new TestController);

  StatePlug() { plug->Initialize(plug.get(), controller->Parameters(), *controller); }
  // The body runs before either member is destroyed, so the plug-in still exists while the
  // controller shuts down.
  ~StatePlug() { controller->terminate(); }

  // Reads the parameter the host sees. The processor keeps a separate flag, read by GetBypassed(),
  // and the two can differ after a load.
  double Bypass() const { return plug->mBypassParameter->getNormalized(); }

  // Saves the processor's flag as the bypass word, not the value that Bypass() returns. The check
  // is an EXPECT because gtest's ASSERT macros need a function returning void, so after a failure
  // the caller still gets the bytes written so far.
  std::vector<uint8_t> Save()
  {
    TestStream s;
    EXPECT_TRUE(IPlugVST3State::GetState(plug.get(), plug->GetBypassed(), &s));
    return s.data;
  }

  bool Load(TestStream& s) { return IPlugVST3State::SetState(plug.get(), plug->mBypassParameter, &s); }
  // The stream is gone when this returns. Tests that look at seeks or limit the reads make their
  // own stream and use the other overload.
  bool Load(std::vector<uint8_t> bytes)
  {
    TestStream s(std::move(bytes));
    return Load(s);
  }
};

// Named constants rather than literals, because StateImage takes the word by address, with null
// meaning a record without one.
const int32_t kWordOff = 0;
const int32_t kWordOn = 1;
} // namespace

TEST(State, NewInstanceSavesDefaultsAndWord)
{
  StatePlug p;
  const std::vector<uint8_t> bytes = p.Save();
  ASSERT_EQ(bytes.size(), 156u);
  // Read as a little-endian double, these bytes are 0x4039000000000000, which is 25.0, the first
  // parameter's default. Spelling them out pins the byte order independently of StateImage.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
            (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x39, 0x40}));
  EXPECT_EQ(bytes, StateImage(Defaults(), &kWordOff));

  p.plug->SetBypassed(true);
  const std::vector<uint8_t> bypassed = p.Save();
  ASSERT_EQ(bypassed.size(), 156u);
  // The word starts after 19 doubles of 8 bytes, at offset 152, and is a little-endian 32-bit
  // integer.
  EXPECT_EQ(std::vector<uint8_t>(bypassed.begin() + 152, bypassed.end()), (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST(State, WritesValuesThenWordInTwoWrites)
{
  StatePlug p;
  TestStream s;
  ASSERT_TRUE(IPlugVST3State::GetState(p.plug.get(), false, &s));
  // One write carries the 152 bytes of values and one the 4 bytes of the word. With no seeks or
  // reads, saving asks nothing of the stream but that it accept writes.
  EXPECT_EQ(s.writes, 2);
  EXPECT_TRUE(s.seeks.empty());
  EXPECT_EQ(s.reads, 0);
}

// What the standard validators check: random values survive a save and a load
// into a fresh instance bit for bit, and saving again gives the same bytes.
TEST(State, RoundTripBetweenInstancesIsExact)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 20; ++round)
  {
    StatePlug a;
    for (int i = 0; i < kNumParams; ++i)
    {
      // The first two rounds put every parameter at the bottom and then the top of its range; the
      // later ones draw random positions from the fixed seed.
      const double n = round == 0 ? 0.0 : round == 1 ? 1.0 : unit(rng);
      a.plug->GetParam(i)->SetNormalized(n);
    }
    a.plug->SetBypassed(round % 2 == 1);
    const std::vector<uint8_t> saved = a.Save();

    StatePlug b;
    ASSERT_TRUE(b.Load(saved));
    for (int i = 0; i < kNumParams; ++i)
    {
      const double va = a.plug->GetParam(i)->Value();
      const double vb = b.plug->GetParam(i)->Value();
      // Compares bytes because == would take 0.0 and -0.0 for equal.
      EXPECT_EQ(std::memcmp(&va, &vb, sizeof(double)), 0) << "parameter " << i;
    }
    EXPECT_EQ(b.Bypass(), round % 2 == 1 ? 1.0 : 0.0);
    // The loaded word reaches the host-visible parameter only; a save writes
    // the processor's own flag.
    EXPECT_FALSE(b.plug->GetBypassed());
    // Without this the odd rounds would differ in the word: a was saved with bypass on, while b's
    // own flag is still off after the load.
    b.plug->SetBypassed(a.plug->GetBypassed());
    EXPECT_EQ(b.Save(), saved);
  }
}

TEST(State, SaveAfterLoadWritesTheProcessorFlagNotTheLoadedWord)
{
  StatePlug p;
  ASSERT_TRUE(p.Load(StateImage(Defaults(), &kWordOn)));
  EXPECT_EQ(p.Bypass(), 1.0);
  // The loaded 1 is not written back: bypass survives a load and a save only if SetBypassed has
  // also been called in between.
  const std::vector<uint8_t> saved = p.Save();
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 152, saved.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(State, StoredValuesAreConstrainedAndNonNumbersKeepTheCurrentValue)
{
  struct Case
  {
    int idx;
    double stored;
    double loaded; // NaN: the value before the load
  };
  // Out-of-range values go to the nearer end, infinities included: 500 becomes 200 and minus
  // infinity becomes 1. A value in range, such as 12.25, loads as it is. The NaNs are tried with
  // both signs. The -0.0 row holds for either sign of zero, since the check uses ==.
  const Case cases[] = {
    {kRangeLow, 500.0, 200.0},
    {kF1, -3.0, 0.0},
    {kGate, kInf, 20.0},
    {kOctave, -kInf, 1.0},
    {kSlide, 12.25, 12.25},
    {kF2, -0.0, 0.0},
    {kDecayLength, kNaN, kNaN},
    {kF4Fade, -kNaN, kNaN},
  };
  StatePlug p;
  // Starting away from the defaults shows that a stored NaN keeps the current value and does not
  // reset the parameter to its default.
  const std::vector<double> before = Moved();
  for (int i = 0; i < kNumParams; ++i)
    p.plug->GetParam(i)->Set(before[i]);

  std::vector<double> stored = Defaults();
  for (const Case& c : cases)
    stored[c.idx] = c.stored;
  ASSERT_TRUE(p.Load(StateImage(stored, &kWordOff)));

  for (const Case& c : cases)
  {
    const double expected = std::isnan(c.loaded) ? before[c.idx] : c.loaded;
    EXPECT_EQ(p.plug->GetParam(c.idx)->Value(), expected) << "parameter " << c.idx;
  }
  for (int i = 0; i < kNumParams; ++i)
  {
    const double v = p.plug->GetParam(i)->Value();
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(v, p.plug->GetParam(i)->GetMin());
    EXPECT_LE(v, p.plug->GetParam(i)->GetMax());
  }
}

TEST(State, BypassWordSetsTheHostVisibleParameterClamped)
{
  const struct
  {
    int32_t word;
    double bypass;
  } cases[] = {{0, 0.0}, {1, 1.0}, {2, 1.0}, {-1, 0.0}, {INT32_MAX, 1.0}, {INT32_MIN, 0.0}};
  for (const auto& c : cases)
  {
    StatePlug p;
    // 0.5 is neither possible outcome, so a load that left the parameter alone would fail in every
    // case.
    p.plug->mBypassParameter->setNormalized(0.5);
    EXPECT_TRUE(p.Load(StateImage(Defaults(), &c.word))) << c.word;
    EXPECT_EQ(p.Bypass(), c.bypass) << c.word;
    EXPECT_FALSE(p.plug->GetBypassed());
  }
}

TEST(State, WithoutBypassParameterTheValuesStillLoad)
{
  auto plug = NewPlug();
  // The word is present and on, but there is no parameter to receive it; that alone must not turn
  // the answer to false.
  TestStream s(StateImage(Moved(), &kWordOn));
  EXPECT_TRUE(IPlugVST3State::SetState(plug.get(), nullptr, &s));
  EXPECT_EQ(Values(*plug), Moved());
}

TEST(State, ShortParameterBlockLoadsWholeValuesOnlyAndAnswersFalse)
{
  // 100 bytes: parameters 0 to 11 whole, 4 bytes of parameter 12.
  StatePlug p;
  const std::vector<double> before = Values(*p.plug);
  // Set on beforehand, so that a missing word wrongly taken as 0 would show.
  p.plug->mBypassParameter->setNormalized(1.0);
  std::vector<uint8_t> bytes = StateImage(Moved(), nullptr);
  bytes.resize(100);
  TestStream s(bytes);
  EXPECT_FALSE(p.Load(s));

  const std::vector<double> moved = Moved();
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(p.plug->GetParam(i)->Value(), i < 12 ? moved[i] : before[i]) << "parameter " << i;
  // No seek to a position that a short block cannot give, no word read.
  EXPECT_TRUE(s.seeks.empty());
  EXPECT_EQ(p.Bypass(), 1.0);
}

TEST(State, EmptyStreamChangesNothing)
{
  StatePlug p;
  const std::vector<double> before = Moved();
  for (int i = 0; i < kNumParams; ++i)
    p.plug->GetParam(i)->Set(before[i]);
  p.plug->mBypassParameter->setNormalized(1.0);
  TestStream s;
  EXPECT_FALSE(p.Load(s));
  // Together with the false answer, this shows that a load with nothing to read resets neither the
  // values nor the bypass.
  EXPECT_EQ(Values(*p.plug), before);
  EXPECT_EQ(p.Bypass(), 1.0);
  EXPECT_TRUE(s.seeks.empty());
}

// A complete block without a word: what the stream answers at its end decides.
TEST(State, CompleteBlockWithoutWord)
{
  for (const bool endAnswersFailure : {false, true})
  {
    StatePlug p;
    p.plug->mBypassParameter->setNormalized(1.0);
    TestStream s(StateImage(Moved(), nullptr));
    // If the stream answers success with no bytes at its end, the load succeeds and the bypass
    // goes to 0. If it answers failure, the load returns false and the bypass stays at 1, though
    // the values have been loaded all the same.
    s.endOfStreamResult = endAnswersFailure ? kResultFalse : kResultOk;
    EXPECT_EQ(p.Load(s), !endAnswersFailure);
    EXPECT_EQ(Values(*p.plug), Moved());
    EXPECT_EQ(s.seeks, std::vector<int64_t>{152});
    EXPECT_EQ(p.Bypass(), endAnswersFailure ? 1.0 : 0.0);
  }
}

TEST(State, LongerStateUsesItsFirst156Bytes)
{
  StatePlug p;
  std::vector<uint8_t> bytes = StateImage(Moved(), &kWordOn);
  // Adds 144 bytes, none of them zero since i stays below 0xA5, so a word taken from the tail
  // would not pass for an empty one.
  for (int i = 0; bytes.size() < 300; ++i)
    bytes.push_back(static_cast<uint8_t>(0xA5 ^ i));
  TestStream s(bytes);
  EXPECT_TRUE(p.Load(s));
  EXPECT_EQ(Values(*p.plug), Moved());
  EXPECT_EQ(p.Bypass(), 1.0);
  // The word is fetched from its fixed offset, not from the end of the stream, which is why
  // trailing bytes do no harm.
  EXPECT_EQ(s.seeks, std::vector<int64_t>{152});
}

// Streams that deliver a byte at a time, or refuse reads of any size, still
// load the whole record.
TEST(State, SmallReadsCollectTheWholeStream)
{
  // 1 and 3 split the doubles across reads, 8 gives one value at a time, and 127 to 129 lie on
  // either side of the 128-byte read size.
  for (const int maxRead : {1, 3, 8, 127, 128, 129})
  {
    StatePlug p;
    TestStream s(StateImage(Moved(), &kWordOn));
    s.maxRead = maxRead;
    EXPECT_TRUE(p.Load(s)) << maxRead;
    EXPECT_EQ(Values(*p.plug), Moved()) << maxRead;
    EXPECT_EQ(p.Bypass(), 1.0) << maxRead;
  }
}

// The read that delivers bytes 128 to 155 answers failure: other hosts stop
// there and keep 128 bytes; WaveLab's streams do this and count.
TEST(State, StreamFailingPartWayForOtherHostsAndForWaveLab)
{
  for (const char* host : {"Cubase", "WaveLab 11"})
  {
    StatePlug p;
    // The host must be set before the load, since it decides whether bytes that arrive with a
    // failure count.
    p.plug->SetHost(host, 0);
    const std::vector<double> before = Values(*p.plug);
    p.plug->mBypassParameter->setNormalized(0.5);
    TestStream s(StateImage(Moved(), &kWordOn));
    // Reads are counted from 0, so this is the second one.
    s.failRead = 1;
    const bool isWaveLab = p.plug->GetHost() == kHostWaveLab;
    EXPECT_EQ(p.Load(s), isWaveLab) << host;

    const std::vector<double> moved = Moved();
    for (int i = 0; i < kNumParams; ++i)
    {
      // The first 128 bytes hold 16 doubles, parameters 0 to 15. The other three and the word come
      // with the failing read.
      const double expected = isWaveLab || i < 16 ? moved[i] : before[i];
      EXPECT_EQ(p.plug->GetParam(i)->Value(), expected) << host << " parameter " << i;
    }
    EXPECT_EQ(p.Bypass(), isWaveLab ? 1.0 : 0.5) << host;
  }
}

TEST(State, FailedReadWithoutBytesEndsTheCollection)
{
  StatePlug p;
  p.plug->SetHost("WaveLab", 0);
  TestStream s(StateImage(Moved(), &kWordOn));
  s.failRead = 1;
  // Even for the host whose failed reads count, a failure that brings no bytes ends the
  // collection, so only the first 16 parameters change.
  s.failedReadDelivers = false;
  EXPECT_FALSE(p.Load(s));
  const std::vector<double> moved = Moved();
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(p.plug->GetParam(i)->Value(), moved[i]);
  EXPECT_EQ(p.plug->GetParam(16)->Value(), Defaults()[16]);
}

TEST(State, LoadRefreshesTheEditorOnlyWhenValuesArrived)
{
  const struct
  {
    size_t bytes;
    bool withWord;
    bool refreshed;
  } cases[] = {{156, true, true}, {100, false, true}, {0, false, false}};
  for (const auto& c : cases)
  {
    EditorRecorderPlug rec;
    std::vector<uint8_t> bytes = StateImage(Moved(), c.withWord ? &kWordOff : nullptr);
    // Cuts the image to the case's length: whole, 12 values and a half, or nothing.
    bytes.resize(c.bytes);
    TestStream s(bytes);
    IPlugVST3State::SetState(&rec, nullptr, &s);
    // A partial load refreshes every parameter, not just the 12 that arrived.
    EXPECT_EQ(rec.updates.size(), c.refreshed ? static_cast<size_t>(kNumParams) : 0u) << c.bytes;
    if (c.refreshed)
    {
      for (int i = 0; i < kNumParams; ++i)
        EXPECT_NEAR(rec.LastSeen()[i], rec.GetParam(i)->Value(), 1e-12 * (1.0 + rec.GetParam(i)->Value()));
    }
  }
}

TEST(State, NullArgumentsAnswerFalse)
{
  StatePlug p;
  TestStream s;
  EXPECT_FALSE(IPlugVST3State::GetState(p.plug.get(), false, nullptr));
  EXPECT_FALSE(IPlugVST3State::SetState(p.plug.get(), p.plug->mBypassParameter, nullptr));
  EXPECT_FALSE(IPlugVST3State::GetState(nullptr, false, &s));
  EXPECT_FALSE(IPlugVST3State::SetState(nullptr, nullptr, &s));
  EXPECT_EQ(Values(*p.plug), Defaults());
}

// A save that lost bytes must not be reported as a good one.
TEST(State, StreamsThatRefuseWritesFailTheSave)
{
  // The limits fall before the values, inside them, between the two writes and inside the word.
  // The last case takes every byte but answers failure, so the result code must be checked as well
  // as the byte count.
  const struct
  {
    const char* what;
    size_t limit;
    Steinberg::tresult result;
  } cases[] = {
    {"takes nothing", 0, kResultOk},
    {"takes part of the values", 100, kResultOk},
    {"takes the values only", 152, kResultOk},
    {"takes all but a byte", 155, kResultOk},
    {"takes all and answers failure", SIZE_MAX, kResultFalse},
  };
  for (const auto& c : cases)
  {
    StatePlug p;
    TestStream s;
    s.writeLimit = c.limit;
    s.writeResult = c.result;
    EXPECT_FALSE(IPlugVST3State::GetState(p.plug.get(), false, &s)) << c.what;
  }
}

TEST(Host, NotIdentifiedUntilSetHost)
{
  auto plug = NewPlug();
  EXPECT_EQ(plug->GetHost(), kHostUninit);
  EXPECT_EQ(plug->GetHostVersion(), 0);
  // The name is matched as a substring, and the 12 in it is not read as a version: that comes only
  // from the second argument.
  plug->SetHost("Steinberg Cubase 12", 0);
  EXPECT_EQ(plug->GetHost(), kHostCubase);
  EXPECT_EQ(plug->GetHostVersion(), 0);
}

TEST(Host, LookUpByNameInTableOrder)
{
  // Two keys in one name give 9 in either order, so the table decides and not the position in the
  // string. A key must occur whole: the first word of a two-word key gives 0, as do empty, unknown
  // and null names.
  const struct
  {
    const char* name;
    int host;
  } cases[] = {
    {"cubase", 3}, {"reaper", 1}, {"nuendo", 4}, {"cakewalk", 5}, {"samplitude", 8}, {"fruity", 7},
    {"live", 9}, {"melodyne", 12}, {"vstmanlib", 13}, {"aulab", 14}, {"garageband", 22}, {"forte", 15},
    {"chainer", 16}, {"audition", 17}, {"orion", 18}, {"sawstudio", 20}, {"logic", 21}, {"digital", 23},
    {"audiomulch", 25}, {"presonus", 26}, {"vst3plugintesthost", 27}, {"protools", 2}, {"ardour", 28},
    {"openmpt", 30}, {"renoise", 29}, {"standalone", 24}, {"wavelab", 31}, {"bitwig studio", 34},
    {"twistedwave", 33}, {"www", 35},
    // Case does not matter; the first key of the table that occurs wins.
    {"REAPER", 1}, {"Ableton Live 11", 9}, {"WaveLab Elements 11", 31}, {"Live WaveLab", 9},
    {"WaveLab Live", 9}, {"Cubase Nuendo", 3}, {"Bitwig", 0}, {"VST3PluginTestHost", 27}, {"", 0},
    {"Unheard Of", 0}, {nullptr, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IPluginBase::LookUpHost(c.name), c.host) << (c.name ? c.name : "(null)");
}
