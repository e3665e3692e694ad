#pragma once
// Stand-ins for what a host hands to the controller side and the state code:
// a byte stream that can fail on purpose, an edit controller whose parameter
// container is reachable, and a plug-in that records what reaches its editor.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "public.sdk/source/vst/vstparameters.h"

#include "SonderlowProbe.h"

// A seekable byte stream. Reads deliver at most maxRead bytes; the read with
// index failRead answers kResultFalse (delivering its bytes or none); writes
// are taken up to a total of writeLimit bytes.
class TestStream : public Steinberg::IBStream
{
public:
  TestStream() = default;
  explicit TestStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

  std::vector<uint8_t> data;
  int64_t pos = 0;

  int maxRead = 1 << 30;
  int failRead = -1;
  bool failedReadDelivers = true;
  // A read at the end answers this (success by the interface's rules).
  Steinberg::tresult endOfStreamResult = Steinberg::kResultOk;

  size_t writeLimit = SIZE_MAX;
  Steinberg::tresult writeResult = Steinberg::kResultOk;

  int reads = 0;
  int writes = 0;
  std::vector<int64_t> seeks;

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
  {
    const int index = reads++;
    if (numBytesRead)
      *numBytesRead = 0;
    if (numBytes < 0 || !buffer)
      return Steinberg::kInvalidArgument;
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(data.size()) - pos);
    const int64_t n = std::min<int64_t>({left, numBytes, maxRead});
    const bool fail = index == failRead;
    if (fail && !failedReadDelivers)
      return Steinberg::kResultFalse;
    if (n > 0)
      std::memcpy(buffer, data.data() + pos, static_cast<size_t>(n));
    pos += n;
    if (numBytesRead)
      *numBytesRead = static_cast<Steinberg::int32>(n);
    if (fail)
      return Steinberg::kResultFalse;
    return n == 0 ? endOfStreamResult : Steinberg::kResultOk;
  }

  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
  {
    ++writes;
    if (numBytesWritten)
      *numBytesWritten = 0;
    if (numBytes < 0 || !buffer)
      return Steinberg::kInvalidArgument;
    const size_t room = writeLimit > data.size() ? writeLimit - data.size() : 0;
    const size_t n = std::min(room, static_cast<size_t>(numBytes));
    const auto* b = static_cast<const uint8_t*>(buffer);
    data.insert(data.end(), b, b + n);
    pos = static_cast<int64_t>(data.size());
    if (numBytesWritten)
      *numBytesWritten = static_cast<Steinberg::int32>(n);
    return writeResult;
  }

  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 to, Steinberg::int32 mode, Steinberg::int64* result) override
  {
    seeks.push_back(to);
    int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? pos : static_cast<int64_t>(data.size());
    if (mode < kIBSeekSet || mode > kIBSeekEnd || base + to < 0)
      return Steinberg::kInvalidArgument;
    pos = base + to;
    if (result)
      *result = pos;
    return Steinberg::kResultOk;
  }

  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* p) override
  {
    if (p)
      *p = pos;
    return Steinberg::kResultOk;
  }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
  {
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::IBStream::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))
    {
      *obj = this;
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  // Lives on the test's stack.
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// The host context: a host application with a name, or (without a name)
// a context that offers no interface at all.
class TestHostContext : public Steinberg::Vst::IHostApplication
{
public:
  explicit TestHostContext(const char* name) : mName(name ? name : ""), mHasApplication(name != nullptr) {}

  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
  {
    size_t i = 0;
    for (; i < mName.size() && i < 127; ++i)
      name[i] = static_cast<Steinberg::Vst::TChar>(static_cast<unsigned char>(mName[i]));
    name[i] = 0;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override
  {
    *obj = nullptr;
    return Steinberg::kNotImplemented;
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
  {
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
        (mHasApplication && Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IHostApplication::iid)))
    {
      *obj = this;
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  // Lives on the test's stack.
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  std::string mName;
  bool mHasApplication;
};

// The SDK's edit controller with its parameter container opened up.
class TestController : public Steinberg::Vst::EditControllerEx1
{
public:
  Steinberg::Vst::ParameterContainer& Parameters() { return parameters; }
};

// An interface implemented by an object on the test's stack: no other
// interfaces, no counting.
template <class Interface>
class OnStack : public Interface
{
public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
  {
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// Every parameter's value, in index order.
inline std::vector<double> ParamValues(const iplug::IPlugAPIBase& plug)
{
  std::vector<double> v;
  for (int i = 0; i < plug.NParams(); ++i)
    v.push_back(plug.GetParam(i)->Value());
  return v;
}

// Every parameter's value at one normalised position of its range.
inline std::vector<double> ValuesAt(double normalized)
{
  auto plug = NewPlug();
  std::vector<double> v;
  for (int i = 0; i < kNumParams; ++i)
    v.push_back(plug->GetParam(i)->FromNormalized(normalized));
  return v;
}

// Little-endian bytes of values, for building state images.
inline void PutDouble(std::vector<uint8_t>& b, double v)
{
  uint8_t raw[8];
  std::memcpy(raw, &v, 8);
  b.insert(b.end(), raw, raw + 8);
}

inline void PutInt32(std::vector<uint8_t>& b, int32_t v)
{
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

inline double GetDouble(const std::vector<uint8_t>& b, size_t offset)
{
  double v;
  std::memcpy(&v, b.data() + offset, 8);
  return v;
}

// A state image of the given values, then the word (when given).
inline std::vector<uint8_t> StateImage(const std::vector<double>& values, const int32_t* word)
{
  std::vector<uint8_t> b;
  for (double v : values)
    PutDouble(b, v);
  if (word)
    PutInt32(b, *word);
  return b;
}

// A plug-in with Sonderlow's nineteen parameters and the VST 3 controller
// side, whose editor records every value it is handed.
class EditorRecorderPlug : public iplug::IPlugAPIBase, public iplug::IPlugVST3ControllerBase
{
public:
  struct Update
  {
    int idx;
    double value;
    bool normalized;
  };

  EditorRecorderPlug() : IPlugAPIBase(Config(kNumParams, 1, "1-1", "Rec", "", "orvane", 0x10000, 1, 2, 0, false, false,
                                             false, false, 0, true, 600, 600, "com.example.rec"))
  {
    auto reference = NewPlug();
    for (int i = 0; i < kNumParams; ++i)
    {
      const IParam* r = reference->GetParam(i);
      GetParam(i)->InitDouble(r->GetName(), r->GetDefault(), r->GetMin(), r->GetMax(), r->GetStep(), r->GetLabel());
    }
  }

  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override
  {
    updates.push_back({paramIdx, value, normalized});
  }

  // The plain value the editor last received for each parameter (NaN: none).
  std::vector<double> LastSeen() const
  {
    std::vector<double> last(kNumParams, std::numeric_limits<double>::quiet_NaN());
    for (const Update& u : updates)
    {
      if (u.idx >= 0 && u.idx < kNumParams)
        last[u.idx] = u.normalized ? GetParam(u.idx)->FromNormalized(u.value) : u.value;
    }
    return last;
  }

  void Tick()
  {
    struct NoTimer : iplug::Timer
    {
      void Stop() override {}
    } timer;
    OnTimer(timer);
  }

  std::vector<Update> updates;
};
