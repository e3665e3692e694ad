// The block road through IAudioProcessor::process: parameter changes, bypass,
// 32- and 64-bit buffers, missing buffers and blocks of any length, compared
// with the processor run directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "HostDoubles.h"
#include "Melody.h"
#include "SonderlowProbe.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "test_vst3_instance.h"

using namespace Steinberg;
using vst3test::Instance;
using vst3test::ParamChanges;
using vst3test::ProcessMono;

namespace
{
std::vector<double> Melody(int notes = 3)
{
  sonderlow::MelodyOptions o;
  o.notes = notes;
  return sonderlow::MakeMelody(o);
}

// The same signal as it reaches a 32-bit host and back.
std::vector<float> ToFloat(const std::vector<double>& v)
{
  return std::vector<float>(v.begin(), v.end());
}
std::vector<double> ToDouble(const std::vector<float>& v)
{
  return std::vector<double>(v.begin(), v.end());
}

// The processor alone, in one uninterrupted run.
std::vector<double> Direct(const std::vector<double>& in)
{
  // Every call makes a new plug, so no tracker state carries over from one reference to the next.
  auto plug = NewPlug();
  return Render(*plug, in, 4096);
}

// Compares the bytes, so 0.0 and -0.0 count as different and equal NaN patterns count as the same.
// The sizes are compared first because memcmp reads a.size() elements from both vectors.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// An initialised instance set up for processing.
struct Processing : Instance
{
  // Follows the order a host keeps: initialize, then setupProcessing while inactive, then
  // setActive. The results are not checked here; tests that depend on them make the calls
  // themselves and assert.
  explicit Processing(int32 sampleSize = Vst::kSample64, double rate = 44100.0, int32 maxBlock = 512)
  {
    component->initialize(nullptr);
    Vst::ProcessSetup s = vst3test::Setup(sampleSize, rate, maxBlock);
    processor->setupProcessing(s);
    component->setActive(true);
  }
  // Undoes the constructor in reverse order. This body runs before the base part is destroyed, so
  // component can still be used here.
  ~Processing()
  {
    component->setActive(false);
    component->terminate();
  }
};

// Runs in blocks whose lengths come from the list, cycling.
template <class T>
std::vector<T> RenderInBlocks(Vst::IAudioProcessor* p, const std::vector<T>& in, const std::vector<int>& blocks)
{
  // The fill value -7 makes a sample that process left unwritten show up as a mismatch against the
  // reference.
  std::vector<T> out(in.size(), T(-7));
  size_t pos = 0;
  for (size_t k = 0; pos < in.size(); ++k)
  {
    // The last block is cut to what remains. With {0, 1, 511, 512, 1024, 0, 3} the calls start at
    // 0, 0, 1, 512, 1024, 2048, 2048 and then 2051. A length of 0 makes a real call with no frames
    // and does not advance, so the list must hold at least one positive length or the loop would
    // not end.
    const int32 n = static_cast<int32>(std::min(in.size() - pos, static_cast<size_t>(blocks[k % blocks.size()])));
    ProcessMono<T>(p, in.data() + pos, out.data() + pos, n);
    pos += static_cast<size_t>(n);
  }
  return out;
}
} // namespace

TEST(Vst3Process, SixtyFourBitEqualsProcessBlockAndThirtyTwoBitFollowsIt)
{
  const std::vector<double> melody = Melody();
  const std::vector<float> melody32 = ToFloat(melody);
  const std::vector<double> reference = Direct(melody);
  // The 32-bit road is expected to widen the input, process in double and narrow the result once.
  // Its reference therefore starts from the rounded melody and is cast to float only when
  // compared.
  const std::vector<double> reference32 = Direct(ToDouble(melody32));

  Processing p64(Vst::kSample64);
  EXPECT_TRUE(SameBits(vst3test::RenderMono<double>(p64.processor, melody, 512), reference));

  Processing p32(Vst::kSample32);
  const std::vector<float> out32 = vst3test::RenderMono<float>(p32.processor, melody32, 512);
  size_t sounding = 0;
  for (size_t k = 0; k < out32.size(); ++k)
  {
    ASSERT_EQ(out32[k], static_cast<float>(reference32[k])) << k;
    // Counts the samples that are not zero, so that a run in which both sides are silent cannot
    // pass: more than half of the output has to sound.
    sounding += out32[k] != 0.0f;
  }
  EXPECT_GT(sounding, out32.size() / 2);
}

TEST(Vst3Process, AnyBlockLengthGivesTheSameSamples)
{
  const std::vector<double> melody = Melody(2);
  const std::vector<double> reference = Direct(melody);
  const std::vector<float> melody32 = ToFloat(melody);
  const std::vector<double> reference32 = Direct(ToDouble(melody32));

  // The fixed seed together with a plain remainder gives the same lengths from 0 to 699 on every
  // platform, since the C++ standard fixes the output of mt19937 but not that of its
  // distributions. Many of these lengths lie above the announced maximum of 512.
  std::mt19937 rng(7);
  std::vector<int> random;
  for (int k = 0; k < 200; ++k)
    random.push_back(static_cast<int>(rng() % 700));
  // 0, 1, odd, the maximum, twice the maximum, and more than the scratch buffers.
  const std::vector<std::vector<int>> patterns = {{0, 1, 511, 512, 1024, 0, 3}, {4097}, {37}, random};

  for (const std::vector<int>& blocks : patterns)
  {
    Processing p64(Vst::kSample64, 44100.0, 512);
    EXPECT_TRUE(SameBits(RenderInBlocks<double>(p64.processor, melody, blocks), reference)) << blocks[0];

    // The rate differs from the 64-bit run above while the reference is made the same way, so this
    // also requires that the sample rate leaves the output unchanged.
    Processing p32(Vst::kSample32, 384000.0, 512);
    const std::vector<float> out = RenderInBlocks<float>(p32.processor, melody32, blocks);
    for (size_t k = 0; k < out.size(); ++k)
      ASSERT_EQ(out[k], static_cast<float>(reference32[k])) << blocks[0] << " at " << k;
  }
}

TEST(Vst3Process, BeforeAnySetupTheProcessorRuns)
{
  // Outside the standard's order: no setupProcessing, not even initialize.
  const std::vector<double> melody = Melody(1);
  const std::vector<float> melody32 = ToFloat(melody);
  const std::vector<double> reference32 = Direct(ToDouble(melody32));
  {
    // A bare Instance makes none of the calls that Processing makes in its constructor, so process
    // is the first thing this processor gets. No maximum block length has been announced, and the
    // first block already has 3000 frames.
    Instance i;
    const std::vector<float> out = RenderInBlocks<float>(i.processor, melody32, {3000, 1, 700});
    for (size_t k = 0; k < out.size(); ++k)
      ASSERT_EQ(out[k], static_cast<float>(reference32[k])) << k;
  }
  {
    Instance i;
    EXPECT_TRUE(SameBits(RenderInBlocks<double>(i.processor, melody, {5000, 17}), Direct(melody)));
  }
}

TEST(Vst3Process, ToneContinuesAcrossActivationAndNewSampleRate)
{
  const std::vector<double> melody = Melody(2);
  const std::vector<double> reference = Direct(melody);
  // The cut falls inside the first note, while it sounds.
  const size_t cut = 6000;
  // Guards the choice of the cut: if the output were zero here, a processor that restarts on
  // activation might go unnoticed.
  ASSERT_NE(reference[cut], 0.0);

  for (int32 size : {Vst::kSample32, Vst::kSample64})
  {
    Processing p(size, 44100.0, 256);
    const std::vector<float> in32 = ToFloat(melody);
    const std::vector<double> ref = size == Vst::kSample64 ? reference : Direct(ToDouble(in32));
    std::vector<double> out(melody.size());
    // Runs the stretch from..to in blocks of at most 256 and gathers both sample sizes in one
    // double vector. The block before the cut is a short one: 23 blocks reach 5888 and the last
    // has 112 frames. The second stretch starts afresh at 6000.
    auto run = [&](size_t from, size_t to) {
      for (size_t pos = from; pos < to; pos += 256)
      {
        const int32 n = static_cast<int32>(std::min<size_t>(256, to - pos));
        if (size == Vst::kSample64)
        {
          ProcessMono<double>(p.processor, melody.data() + pos, out.data() + pos, n);
        }
        else
        {
          std::vector<float> o(static_cast<size_t>(n));
          ProcessMono<float>(p.processor, in32.data() + pos, o.data(), n);
          std::copy(o.begin(), o.end(), out.begin() + static_cast<std::ptrdiff_t>(pos));
        }
      }
    };
    run(0, cut);
    // setupProcessing belongs between deactivation and activation, as the standard only allows it
    // while the component is inactive. The reference is one unbroken run, so neither these calls
    // nor the new rate and block length may reset the tracker or the oscillator state.
    ASSERT_EQ(p.component->setActive(false), kResultOk);
    Vst::ProcessSetup s = vst3test::Setup(size, 96000.0, 1024);
    ASSERT_EQ(p.processor->setupProcessing(s), kResultOk);
    ASSERT_EQ(p.component->setActive(true), kResultOk);
    run(cut, melody.size());
    for (size_t k = 0; k < out.size(); ++k)
    {
      // For 32 bits the reference is narrowed to float and widened again by the conditional's
      // common type, double. The output was widened in the same way, so exact equality is the
      // right test.
      const double expected = size == Vst::kSample64 ? ref[k] : static_cast<float>(ref[k]);
      ASSERT_EQ(out[k], expected) << size << " at " << k;
    }
  }
}

TEST(Vst3Process, InPlaceBuffers)
{
  const std::vector<double> melody = Melody(1);
  const std::vector<float> melody32 = ToFloat(melody);
  const std::vector<double> reference32 = Direct(ToDouble(melody32));

  Processing p64;
  std::vector<double> buf = melody;
  // Input and output are the same memory, so each block destroys its own input. The references
  // come from melody and melody32, which stay untouched. An implementation that writes output
  // before it has read the matching input would fail here.
  for (size_t pos = 0; pos < buf.size(); pos += 300)
    ProcessMono<double>(p64.processor, buf.data() + pos, buf.data() + pos,
                        static_cast<int32>(std::min<size_t>(300, buf.size() - pos)));
  EXPECT_TRUE(SameBits(buf, Direct(melody)));

  Processing p32(Vst::kSample32);
  std::vector<float> buf32 = melody32;
  for (size_t pos = 0; pos < buf32.size(); pos += 300)
    ProcessMono<float>(p32.processor, buf32.data() + pos, buf32.data() + pos,
                       static_cast<int32>(std::min<size_t>(300, buf32.size() - pos)));
  for (size_t k = 0; k < buf32.size(); ++k)
    ASSERT_EQ(buf32[k], static_cast<float>(reference32[k])) << k;
}

TEST(Vst3Process, BypassCopiesTheInputAndLeavesTheProcessorAlone)
{
  // Odd values on purpose: a signalling NaN, an infinity, a denormal.
  std::vector<double> in64 = {0.25, -1.5, std::numeric_limits<double>::signaling_NaN(),
                              std::numeric_limits<double>::infinity(), 4.9e-324, -0.0, 1e300};
  std::vector<float> in32 = {0.25f, -1.5f, std::numeric_limits<float>::signaling_NaN(),
                             std::numeric_limits<float>::infinity(), 1.4e-45f, -0.0f, 3e38f};

  Processing p;
  SonderlowProbe probe{*p.plug};
  // The snapshot is compared again after all the bypassed blocks. It shows that none of them, not
  // even the one that carries the bypass change, moved the processor's state.
  const std::vector<unsigned char> before = probe.Snapshot();
  ParamChanges on;
  on.Add(iplug::kBypassParam, {1.0});

  std::vector<double> out64(in64.size(), 9.0);
  // The change arrives with the block it must already govern: these seven samples have to be
  // copied, not processed.
  ASSERT_EQ(ProcessMono<double>(p.processor, in64.data(), out64.data(), 7, &on), kResultOk);
  EXPECT_TRUE(p.plug->GetBypassed());
  // Comparing bytes is necessary because a NaN is unequal to itself and -0.0 equals 0.0. It also
  // demands a plain copy: taking the floats through double and back would usually turn the
  // signalling NaN into a quiet one.
  EXPECT_EQ(std::memcmp(out64.data(), in64.data(), sizeof(double) * 7), 0);

  std::vector<float> out32(in32.size(), 9.0f);
  // This instance was set up for 64-bit samples, yet the block is 32-bit: the sample size given
  // with each call decides. No changes are passed, so the bypass flag has to persist from the call
  // before.
  ASSERT_EQ(ProcessMono<float>(p.processor, in32.data(), out32.data(), 7), kResultOk);
  EXPECT_EQ(std::memcmp(out32.data(), in32.data(), sizeof(float) * 7), 0);

  // In place the buffer is left as it is.
  std::vector<double> same = in64;
  ProcessMono<double>(p.processor, same.data(), same.data(), 7);
  EXPECT_EQ(std::memcmp(same.data(), in64.data(), sizeof(double) * 7), 0);
  std::vector<float> same32 = in32;
  ProcessMono<float>(p.processor, same32.data(), same32.data(), 7);
  EXPECT_EQ(std::memcmp(same32.data(), in32.data(), sizeof(float) * 7), 0);

  // A missing input gives silence; a missing output is fine.
  std::vector<double> zeros(7, 9.0);
  ProcessMono<double>(p.processor, nullptr, zeros.data(), 7);
  EXPECT_EQ(zeros, std::vector<double>(7, 0.0));
  ProcessMono<double>(p.processor, in64.data(), nullptr, 7);

  EXPECT_EQ(probe.Snapshot(), before);
  EXPECT_TRUE(p.plug->GetBypassed());
}

TEST(Vst3Process, BypassFollowsOnlyTheLastPointAboveOneHalf)
{
  // Only the last point counts, and it must be strictly greater than one half. {0.9, 0.4, 0.7}
  // ends on 0.7 and bypasses, {1.0, 0.0} ends on 0.0 and does not, and 0.5 itself is off. An empty
  // queue leaves the new instance's flag false.
  struct Case
  {
    std::vector<double> points;
    bool bypassed;
  } cases[] = {{{1.0}, true}, {{0.5}, false}, {{0.5000001}, true}, {{1.0, 0.0}, false}, {{0.0, 1.0}, true},
               {{0.9, 0.4, 0.7}, true}, {{}, false}};
  for (const Case& c : cases)
  {
    Processing p;
    ParamChanges changes;
    changes.Add(iplug::kBypassParam, c.points);
    double in = 0.5, out = 0.0;
    ProcessMono<double>(p.processor, &in, &out, 1, &changes);
    EXPECT_EQ(p.plug->GetBypassed(), c.bypassed) << c.points.size();
  }

  // Calls without bpas keep the flag, also across setActive and setupProcessing;
  // NaN and a queue that cannot give its point change nothing either.
  Processing p;
  ParamChanges on;
  on.Add(iplug::kBypassParam, {1.0});
  // A call with no frames and no buffers is enough to carry the change.
  ProcessMono<double>(p.processor, nullptr, nullptr, 0, &on);
  p.component->setActive(false);
  Vst::ProcessSetup s = vst3test::Setup(Vst::kSample32, 22050.0, 64);
  p.processor->setupProcessing(s);
  p.component->setActive(true);
  ProcessMono<double>(p.processor, nullptr, nullptr, 16);
  EXPECT_TRUE(p.plug->GetBypassed());

  ParamChanges nan;
  // The earlier point 0.0 would switch bypass off, so falling back to it when the last point is
  // NaN would show in the flag.
  nan.Add(iplug::kBypassParam, {0.0, std::numeric_limits<double>::quiet_NaN()});
  ProcessMono<double>(p.processor, nullptr, nullptr, 0, &nan);
  EXPECT_TRUE(p.plug->GetBypassed());
  ParamChanges broken;
  broken.Add(iplug::kBypassParam, {0.0});
  broken.queues[0].failPoints = true;
  ProcessMono<double>(p.processor, nullptr, nullptr, 0, &broken);
  EXPECT_TRUE(p.plug->GetBypassed());
}

TEST(Vst3Process, FirstBlockAfterBypassContinuesTheProcessor)
{
  const std::vector<double> melody = Melody(1);
  const size_t a = 4000, b = 9000;
  // The processor sees the melody without the bypassed stretch.
  std::vector<double> unbypassed(melody.begin(), melody.begin() + a);
  // Joins the stretches before a and from b on. Since the processor stands still during bypass,
  // out[9000] must equal reference[4000], which is the shift by b - a in the last loop.
  unbypassed.insert(unbypassed.end(), melody.begin() + b, melody.end());
  const std::vector<double> reference = Direct(unbypassed);

  Processing p;
  std::vector<double> out(melody.size());
  ProcessMono<double>(p.processor, melody.data(), out.data(), static_cast<int32>(a));
  ParamChanges on, off;
  on.Add(iplug::kBypassParam, {1.0});
  off.Add(iplug::kBypassParam, {0.0});
  ProcessMono<double>(p.processor, melody.data() + a, out.data() + a, static_cast<int32>(b - a), &on);
  ProcessMono<double>(p.processor, melody.data() + b, out.data() + b, static_cast<int32>(melody.size() - b), &off);

  for (size_t k = 0; k < a; ++k)
    ASSERT_EQ(out[k], reference[k]) << k;
  for (size_t k = a; k < b; ++k)
    ASSERT_EQ(out[k], melody[k]) << k;
  for (size_t k = b; k < melody.size(); ++k)
    ASSERT_EQ(out[k], reference[k - (b - a)]) << k;
}

TEST(Vst3Process, ParameterChangesTakeTheLastPointBeforeTheBlock)
{
  const std::vector<double> melody = Melody(1);
  auto direct = NewPlug();
  direct->GetParam(kF1)->SetNormalized(0.8);
  direct->GetParam(kOctave)->SetNormalized(1.0 / 6.0);
  const std::vector<double> reference = Render(*direct, melody, 4096);

  Processing p;
  ParamChanges changes;
  // The last point holds for the whole block from its first sample, whatever its offset. The
  // direct plug has 0.8 from the start, so applying 0.2 first or changing over within the block
  // would alter the samples.
  changes.Add(kF1, {0.2, 0.8}).Add(kOctave, {1.0 / 6.0});
  // Not parameters: ignored, whatever their points.
  changes.Add(19, {0.3}).Add(iplug::kPresetParam, {0.0}).Add(0xFFFFFFFFu, {0.1}).Add(1000, {1.0});
  std::vector<double> out(melody.size());
  ProcessMono<double>(p.processor, melody.data(), out.data(), static_cast<int32>(melody.size()), &changes);
  EXPECT_EQ(p.plug->GetParam(kF1)->Value(), direct->GetParam(kF1)->Value());
  EXPECT_EQ(p.plug->GetParam(kOctave)->Value(), direct->GetParam(kOctave)->Value());
  // Allows for rounding when 0.8 is scaled to the parameter's range. The comparisons with the
  // direct plug are exact because both values are expected to come from the same conversion.
  EXPECT_NEAR(p.plug->GetParam(kF1)->Value(), 80.0, 1e-12);
  EXPECT_TRUE(SameBits(out, reference));
  // "Preset" in process selects nothing.
  EXPECT_FALSE(p.plug->GetPreset(0)->mInitialized);
}

TEST(Vst3Process, UnusableChangesAreSkipped)
{
  Processing p;
  std::vector<double> before;
  for (int k = 0; k < kNumParams; ++k)
    before.push_back(p.plug->GetParam(k)->Value());

  ParamChanges changes;
  // Three ways to have no usable last point: NaN after a valid 0.1, a queue without points, and a
  // queue whose point cannot be read. The loop below checks all parameters, so a change that lands
  // on the wrong one shows too.
  changes.Add(kF2, {0.1, std::numeric_limits<double>::quiet_NaN()});
  changes.Add(kGate, {});
  changes.Add(kSlide, {0.9});
  changes.queues.back().failPoints = true;
  double in = 0.0, out = 0.0;
  ProcessMono<double>(p.processor, &in, &out, 1, &changes);
  for (int k = 0; k < kNumParams; ++k)
    EXPECT_EQ(p.plug->GetParam(k)->Value(), before[static_cast<size_t>(k)]) << k;

  // Out-of-range and infinite values land on the range's ends.
  ParamChanges extremes;
  extremes.Add(kF1, {7.0}).Add(kF2, {-std::numeric_limits<double>::infinity()});
  ProcessMono<double>(p.processor, &in, &out, 1, &extremes);
  EXPECT_EQ(p.plug->GetParam(kF1)->Value(), 100.0);
  EXPECT_EQ(p.plug->GetParam(kF2)->Value(), 0.0);
}

TEST(Vst3Process, MissingBuffersAreSilenceInAndDroppedOut)
{
  const std::vector<double> melody = Melody(1);
  const std::vector<float> melody32 = ToFloat(melody);

  for (int32 size : {Vst::kSample32, Vst::kSample64})
  {
    Processing p(size, 48000.0, 1024);
    SonderlowProbe probe{*p.plug};
    // This plug lives through both blocks: the second Render continues from the state the first
    // one left, just as the instance under test does.
    auto reference = NewPlug();

    // A block with no output: the processor still runs on the input.
    std::vector<double> head;
    if (size == Vst::kSample64)
    {
      ProcessMono<double>(p.processor, melody.data(), nullptr, 2000);
      head.assign(melody.begin(), melody.begin() + 2000);
    }
    else
    {
      ProcessMono<float>(p.processor, melody32.data(), nullptr, 2000);
      head.assign(melody32.begin(), melody32.begin() + 2000);
    }
    Render(*reference, head, 4096);
    // Without an output the state is the only evidence that the 2000 samples were processed, so
    // the two snapshots are compared.
    EXPECT_EQ(probe.Snapshot(), SonderlowProbe{*reference}.Snapshot());

    // A block with no input reads silence.
    std::vector<double> out64(3000, 5.0);
    std::vector<float> out32(3000, 5.0f);
    if (size == Vst::kSample64)
      ProcessMono<double>(p.processor, nullptr, out64.data(), 3000);
    else
      ProcessMono<float>(p.processor, nullptr, out32.data(), 3000);
    // Missing input still runs the processor on zeros, so the expected output is whatever it makes
    // of silence after the head, not necessarily zeros. Leftover samples from the previous block
    // would show here.
    const std::vector<double> silence(3000, 0.0);
    const std::vector<double> expected = Render(*reference, silence, 4096);
    for (size_t k = 0; k < expected.size(); ++k)
    {
      if (size == Vst::kSample64)
        ASSERT_EQ(out64[k], expected[k]) << k;
      else
        ASSERT_EQ(out32[k], static_cast<float>(expected[k])) << k;
    }
  }
}

TEST(Vst3Process, OddProcessDataGetsDefinedAnswers)
{
  Processing p;
  SonderlowProbe probe{*p.plug};

  // No buses at all, as hosts flush parameters.
  ParamChanges changes;
  changes.Add(kF3, {0.5});
  // ProcessData starts with no frames, no buses and null pointers, so only the sample size and the
  // changes are set.
  Vst::ProcessData flush;
  flush.symbolicSampleSize = Vst::kSample32;
  flush.inputParameterChanges = &changes;
  EXPECT_EQ(p.processor->process(flush), kResultOk);
  EXPECT_EQ(p.plug->GetParam(kF3)->Value(), 50.0);

  // Buses announced but not given, given without channels, without channel
  // arrays, with a null channel: with any frame count, 0 and negative too.
  Vst::AudioBusBuffers empty;
  Vst::AudioBusBuffers noArrays;
  noArrays.numChannels = 1;
  Vst::Sample64* nullChannel[1] = {nullptr};
  Vst::AudioBusBuffers nullChannels;
  nullChannels.numChannels = 1;
  // The 32- and 64-bit channel arrays share a union in AudioBusBuffers, so this one null channel
  // serves both sample sizes.
  nullChannels.channelBuffers64 = nullChannel;
  Vst::AudioBusBuffers* buses[] = {nullptr, &empty, &noArrays, &nullChannels};
  // 7 is no defined sample size, and process still has to answer kResultOk. Among the frame
  // counts, 513 is one more than the announced maximum.
  for (int32 size : {int32(Vst::kSample32), int32(Vst::kSample64), int32(7)})
  {
    for (Vst::AudioBusBuffers* bus : buses)
    {
      for (int32 frames : {0, 1, 513, 3000, -5})
      {
        Vst::ProcessData d;
        d.symbolicSampleSize = size;
        d.numSamples = frames;
        d.numInputs = 1;
        d.numOutputs = 1;
        d.inputs = bus;
        d.outputs = bus;
        EXPECT_EQ(p.processor->process(d), kResultOk);
      }
    }
  }
  // Only silence went in: the tracker saw no crossing.
  EXPECT_EQ(probe.amplitude(), 0.0f);
  EXPECT_EQ(probe.period(), 40.0f);
}

TEST(Vst3Process, ZeroFramesStillAppliesChanges)
{
  Processing p(Vst::kSample32);
  ParamChanges changes;
  // Both changes come in one call, so switching bypass on must not keep the ordinary parameter
  // from being applied.
  changes.Add(kAttackPeak, {1.0}).Add(iplug::kBypassParam, {1.0});
  float in = 0.0f, out = 0.0f;
  EXPECT_EQ(ProcessMono<float>(p.processor, &in, &out, 0, &changes), kResultOk);
  EXPECT_EQ(p.plug->GetParam(kAttackPeak)->Value(), 30.0);
  EXPECT_TRUE(p.plug->GetBypassed());
}

TEST(Vst3Process, TransportIsStored)
{
  Processing p;
  Vst::ProcessContext ctx{};
  // Tempo and time signature count only when their flags are set; the standard defines the project
  // time in samples as valid without one.
  ctx.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;
  ctx.tempo = 93.5;
  ctx.timeSigNumerator = 7;
  ctx.timeSigDenominator = 8;
  ctx.projectTimeSamples = 123456;
  double in = 0.0, out = 0.0;
  ProcessMono<double>(p.processor, &in, &out, 1, nullptr, &ctx, Vst::kOffline);
  const iplug::ITimeInfo& t = p.plug->GetTimeInfo();
  EXPECT_EQ(t.mTempo, 93.5);
  EXPECT_EQ(t.mNumerator, 7);
  EXPECT_EQ(t.mDenominator, 8);
  EXPECT_EQ(t.mSamplePos, 123456.0);
  EXPECT_TRUE(t.mTransportIsRunning);
  EXPECT_TRUE(p.plug->GetRenderingOffline());
  // Without a context the last one stays.
  ProcessMono<double>(p.processor, &in, &out, 1);
  EXPECT_EQ(p.plug->GetTimeInfo().mTempo, 93.5);
  // Unlike the transport, the offline flag is taken anew from the mode of each call.
  EXPECT_FALSE(p.plug->GetRenderingOffline());
}

TEST(Vst3Process, AudioThreadOtherThanTheSetupThread)
{
  const std::vector<double> melody = Melody(1);
  const std::vector<float> melody32 = ToFloat(melody);
  const std::vector<double> reference32 = Direct(ToDouble(melody32));
  Processing p(Vst::kSample32, 44100.0, 512);
  std::vector<float> out;
  // Setup happened on the test's thread and only process runs on this one. The join comes before
  // out is read, so the comparison needs no further synchronisation.
  std::thread audio([&] { out = vst3test::RenderMono<float>(p.processor, melody32, 512); });
  audio.join();
  for (size_t k = 0; k < out.size(); ++k)
    ASSERT_EQ(out[k], static_cast<float>(reference32[k])) << k;
}

// As Ardour 7 drives a plug-in: 32-bit samples only, one setupProcessing in
// realtime mode, every block exactly the announced maximum; an export turns
// to offline mode around a deactivation without a new setup; reopening the
// session loads the state while the new instance is already active.
TEST(Vst3Process, ArdourSession)
{
  const int32 block = 1024;
  std::vector<double> melody = Melody(3);
  // Pads with silence to whole blocks: 3000 samples would become (2 + 1) * 1024 = 3072. A length
  // that is already a multiple gains one more block.
  melody.resize((melody.size() / block + 1) * block, 0.0);
  const std::vector<float> melody32 = ToFloat(melody);

  auto reference = NewPlug();
  reference->GetParam(kF2)->SetNormalized(0.9);
  reference->GetParam(kSlide)->SetNormalized(0.3);
  const std::vector<double> expected = Render(*reference, ToDouble(melody32), block);

  // Declared outside the inner block because both instances are initialised with it and it has to
  // outlive them.
  vst3test::HostApp ardour("Ardour");
  std::vector<uint8_t> saved;
  {
    Instance i;
    ASSERT_EQ(i.component->initialize(&ardour), kResultOk);
    EXPECT_EQ(i.plug->GetHost(), kHostArdour);
    ASSERT_EQ(i.processor->canProcessSampleSize(Vst::kSample32), kResultTrue);
    Vst::ProcessSetup s = vst3test::Setup(Vst::kSample32, 48000.0, block, Vst::kRealtime);
    ASSERT_EQ(i.processor->setupProcessing(s), kResultOk);
    ASSERT_EQ(i.component->setActive(true), kResultOk);

    std::vector<float> out(melody32.size());
    // Half the blocks, rounded down, times the block length: 5 blocks give 2048. Being a multiple
    // of block, it is a position the loop really reaches, so the export branch runs.
    const size_t half = (melody32.size() / block / 2) * block;
    for (size_t pos = 0; pos < melody32.size(); pos += block)
    {
      ParamChanges changes;
      if (pos == 0)
        changes.Add(kF2, {0.9}).Add(kSlide, {0.1, 0.3});
      if (pos == half)
      {
        // The export.
        ASSERT_EQ(i.component->setActive(false), kResultOk);
        ASSERT_EQ(i.component->setActive(true), kResultOk);
      }
      // The mode changes with the call alone, although setupProcessing announced realtime. The
      // samples must go on matching the one unbroken reference.
      ProcessMono<float>(i.processor, melody32.data() + pos, out.data() + pos, block, &changes, nullptr,
                         pos >= half ? Vst::kOffline : Vst::kRealtime);
    }
    for (size_t k = 0; k < out.size(); ++k)
      ASSERT_EQ(out[k], static_cast<float>(expected[k])) << k;

    TestStream stream;
    ASSERT_EQ(i.component->getState(&stream), kResultOk);
    saved = stream.data;
    // Pins the length of the saved state, so a changed layout fails here before the reload below.
    ASSERT_EQ(saved.size(), 156u);
    i.component->setActive(false);
    i.component->terminate();
  }

  // Made step by step instead of with Processing, because the state has to arrive after setActive.
  Instance reopened;
  ASSERT_EQ(reopened.component->initialize(&ardour), kResultOk);
  Vst::ProcessSetup s = vst3test::Setup(Vst::kSample32, 48000.0, block, Vst::kRealtime);
  ASSERT_EQ(reopened.processor->setupProcessing(s), kResultOk);
  ASSERT_EQ(reopened.component->setActive(true), kResultOk);
  TestStream state(saved);
  EXPECT_EQ(reopened.component->setState(&state), kResultOk);
  TestStream again(saved);
  EXPECT_EQ(reopened.controller->setComponentState(&again), kResultOk);
  // The controller must accept the state without reading it: setState has already loaded it into
  // this same instance.
  EXPECT_EQ(again.reads, 0);

  // No parameter changes are sent this time, so matching the reference shows that the settings of
  // kF2 and kSlide came back from the saved state.
  const std::vector<float> out = vst3test::RenderMono<float>(reopened.processor, melody32, block);
  for (size_t k = 0; k < out.size(); ++k)
    ASSERT_EQ(out[k], static_cast<float>(expected[k])) << k;
  reopened.component->setActive(false);
  reopened.component->terminate();
}
