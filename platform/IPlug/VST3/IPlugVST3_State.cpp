#include "IPlugVST3_State.h"

#include <cstdint>

#include "../IPlugAPIBase.h"

using namespace Steinberg;

namespace iplug
{
namespace
{
// A state is a few hundred bytes; a stream that goes on beyond this is not
// one, and collecting it must not exhaust the memory.
constexpr int kMaxStateSize = 1 << 20;

bool WriteAll(IBStream* stream, const void* data, int32 size)
{
  int32 taken = 0;
  return stream->write(const_cast<void*>(data), size, &taken) == kResultOk && taken == size;
}
} // namespace

bool IPlugVST3State::GetState(IPlugAPIBase* pPlug, bool bypassed, IBStream* stream)
{
  if (!pPlug || !stream)
    return false;

  IByteChunk chunk;
  if (!pPlug->SerializeState(chunk))
    return false;

  // A stream that takes fewer bytes than given has lost the save: say so,
  // so that the host does not keep a truncated project state.
  if (chunk.Size() > 0 && !WriteAll(stream, chunk.GetData(), chunk.Size()))
    return false;

  const uint8_t word[4] = {static_cast<uint8_t>(bypassed ? 1 : 0), 0, 0, 0};
  return WriteAll(stream, word, 4);
}

bool IPlugVST3State::SetState(IPlugAPIBase* pPlug, Vst::Parameter* bypassParameter, IBStream* stream)
{
  if (!pPlug || !stream)
    return false;

  // WaveLab answers failure to reads that did deliver bytes; every other
  // host's failure ends the stream there.
  const bool isWaveLab = pPlug->GetHost() == kHostWaveLab;
  IByteChunk chunk;
  while (chunk.Size() < kMaxStateSize)
  {
    uint8_t buffer[128] = {};
    int32 got = 0;
    const tresult result = stream->read(buffer, sizeof(buffer), &got);
    if (got <= 0)
      break;
    if (result != kResultOk && !isWaveLab)
      break;
    chunk.PutBytes(buffer, got < 128 ? got : 128);
  }

  const int pos = pPlug->UnserializeState(chunk, 0);
  pPlug->OnParamReset(kPresetRecall);

  if (pos < 0)
  {
    // A short parameter block: the bypass word's place is unknown, so no
    // seek and no word. What did load is shown.
    if (chunk.Size() > 0)
      pPlug->OnRestoreState();
    return false;
  }

  stream->seek(pos, IBStream::kIBSeekSet, nullptr);
  uint8_t word[4] = {0, 0, 0, 0};
  int32 got = 0;
  if (stream->read(word, 4, &got) != kResultOk)
    return false;
  // Bytes the stream did not deliver are 0, whatever it left in the buffer.
  for (int32 i = got < 0 ? 0 : got; i < 4; ++i)
    word[i] = 0;
  const int32_t bypassed = static_cast<int32_t>(static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                                                static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24);

  if (bypassParameter)
  {
    const double n = static_cast<double>(bypassed);
    bypassParameter->setNormalized(n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n));
  }

  pPlug->OnRestoreState();
  return true;
}
} // namespace iplug
