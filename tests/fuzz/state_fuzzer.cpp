// Loads arbitrary component states from streams that deliver them in pieces
// of any size, fail reads at any point, refuse seeks or lie about counts, and
// checks what must hold after every load: each value finite and in its
// range, each one either kept or taken whole from its place in the state,
// "Bypass" at 0 or 1 or kept, no seek to a negative position, and a save of
// the result that loads into a fresh instance bit for bit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "IPlug/VST3/IPlugVST3_State.h"
#include "Sonderlow.h"

using namespace Steinberg;

namespace
{
#define FUZZ_CHECK(cond)                                                   \
  do                                                                       \
  {                                                                        \
    if (!(cond))                                                           \
    {                                                                      \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

struct StreamScript
{
  int maxRead = 128;      // most bytes one read delivers
  int failRead = -1;      // index of the read that answers failure
  bool failDelivers = false;
  int extraCount = 0;     // added to the count a read reports
  bool endFails = false;  // reads at the end answer failure
  bool seekFails = false; // every seek answers failure and stays
  bool scribble = false;  // reads also overwrite the rest of the buffer
};

// A stream on the fuzzer's stack: position, no other interfaces, no counting.
class StreamBase : public IBStream
{
public:
  tresult PLUGIN_API tell(int64* pos) override
  {
    if (pos)
      *pos = mPos;
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

protected:
  int64_t mPos = 0;
};

class FuzzStream : public StreamBase
{
public:
  FuzzStream(std::vector<uint8_t> bytes, StreamScript script) : mData(std::move(bytes)), mScript(script) {}

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    FUZZ_CHECK(buffer && numBytes >= 0);
    const int index = mReads++;
    if (mScript.scribble)
      std::memset(buffer, 0xEE, static_cast<size_t>(numBytes));
    const int64_t left = static_cast<int64_t>(mData.size()) - mPos;
    int64_t n = left < numBytes ? left : numBytes;
    if (n > mScript.maxRead)
      n = mScript.maxRead;
    if (n < 0)
      n = 0;
    const bool fail = index == mScript.failRead;
    if (fail && !mScript.failDelivers)
      n = 0;
    if (n > 0)
      std::memcpy(buffer, mData.data() + mPos, static_cast<size_t>(n));
    mPos += n;
    if (numBytesRead)
      *numBytesRead = static_cast<int32>(n) + (n > 0 ? mScript.extraCount : 0);
    if (fail || (n == 0 && mScript.endFails))
      return kResultFalse;
    return kResultOk;
  }

  tresult PLUGIN_API write(void*, int32, int32* numBytesWritten) override
  {
    if (numBytesWritten)
      *numBytesWritten = 0;
    return kResultFalse;
  }

  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
  {
    FUZZ_CHECK(mode != kIBSeekSet || pos >= 0);
    if (mScript.seekFails || mode != kIBSeekSet || pos > static_cast<int64>(mData.size()))
      return kResultFalse;
    mPos = pos;
    if (result)
      *result = mPos;
    return kResultOk;
  }

private:
  std::vector<uint8_t> mData;
  StreamScript mScript;
  int mReads = 0;
};

// Takes every byte it is given.
class SinkStream : public StreamBase
{
public:
  std::vector<uint8_t> data;

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    const int64_t left = static_cast<int64_t>(data.size()) - mPos;
    const int64_t n = left < numBytes ? left : numBytes;
    if (n > 0)
      std::memcpy(buffer, data.data() + mPos, static_cast<size_t>(n));
    mPos += n;
    if (numBytesRead)
      *numBytesRead = static_cast<int32>(n);
    return kResultOk;
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
  {
    const auto* b = static_cast<const uint8_t*>(buffer);
    data.insert(data.end(), b, b + numBytes);
    if (numBytesWritten)
      *numBytesWritten = numBytes;
    return kResultOk;
  }
  tresult PLUGIN_API seek(int64 to, int32 mode, int64* result) override
  {
    FUZZ_CHECK(mode == kIBSeekSet && to >= 0 && to <= static_cast<int64>(data.size()));
    mPos = to;
    if (result)
      *result = mPos;
    return kResultOk;
  }
};

bool SameBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof(double)) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  FuzzedDataProvider fdp(data, size);
  const bool waveLab = fdp.ConsumeBool();
  const bool withBypass = fdp.ConsumeBool();
  StreamScript script;
  script.maxRead = fdp.ConsumeIntegralInRange<int>(1, 300);
  script.failRead = fdp.ConsumeIntegralInRange<int>(-1, 10);
  script.failDelivers = fdp.ConsumeBool();
  script.extraCount = fdp.ConsumeIntegralInRange<int>(0, 3) == 3 ? fdp.ConsumeIntegralInRange<int>(-200, 200) : 0;
  script.endFails = fdp.ConsumeBool();
  script.seekFails = fdp.ConsumeBool();
  script.scribble = fdp.ConsumeBool();
  const double initialBypass = fdp.ConsumeBool() ? 1.0 : 0.0;
  const std::vector<uint8_t> bytes = fdp.ConsumeRemainingBytes<uint8_t>();

  auto plug = std::make_unique<Sonderlow>(InstanceInfo());
  plug->SetHost(waveLab ? "WaveLab 11" : "REAPER", 0);
  IPtr<IPlugVST3BypassParameter> bypass = owned(new IPlugVST3BypassParameter);
  bypass->setNormalized(initialBypass);

  std::vector<double> before;
  for (int i = 0; i < kNumParams; ++i)
    before.push_back(plug->GetParam(i)->Value());

  FuzzStream stream(bytes, script);
  const bool ok = IPlugVST3State::SetState(plug.get(), withBypass ? bypass.get() : nullptr, &stream);

  for (int i = 0; i < kNumParams; ++i)
  {
    const IParam& p = *plug->GetParam(i);
    const double v = p.Value();
    FUZZ_CHECK(std::isfinite(v) && v >= p.GetMin() && v <= p.GetMax());
    // A stream that reports more bytes than it delivers hands over bytes
    // of its own choosing: only the range can be checked then.
    bool fromState = script.extraCount != 0;
    if (!fromState && bytes.size() >= static_cast<size_t>(8 * i + 8))
    {
      double stored;
      std::memcpy(&stored, bytes.data() + 8 * i, 8);
      fromState = !std::isnan(stored) && SameBits(v, p.Constrain(stored));
    }
    FUZZ_CHECK(fromState || SameBits(v, before[i]));
  }
  const double b = bypass->getNormalized();
  FUZZ_CHECK(b == 0.0 || b == 1.0);
  // A load that reports success had all 19 values and a word.
  if (ok && script.extraCount == 0)
    FUZZ_CHECK(bytes.size() >= 152);
  if (!withBypass || !ok)
    FUZZ_CHECK(b == initialBypass);

  // Whatever was loaded saves and loads again exactly.
  SinkStream saved;
  FUZZ_CHECK(IPlugVST3State::GetState(plug.get(), plug->GetBypassed(), &saved));
  FUZZ_CHECK(saved.data.size() == 156);
  auto fresh = std::make_unique<Sonderlow>(InstanceInfo());
  FUZZ_CHECK(IPlugVST3State::SetState(fresh.get(), nullptr, &saved));
  for (int i = 0; i < kNumParams; ++i)
    FUZZ_CHECK(SameBits(fresh->GetParam(i)->Value(), plug->GetParam(i)->Value()));
  return 0;
}
