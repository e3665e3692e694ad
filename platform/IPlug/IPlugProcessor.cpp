/*
 * Turns the configuration into channel counts and tracks which channels have a buffer. The
 * constructor fixes the size of both flag lists, so later connection updates only overwrite
 * entries and never allocate. The default ProcessBlock copies channel 0.
 */
#include "IPlugProcessor.h"

#include <cstddef>

namespace iplug
{
namespace
{
// Reads a channel count of "in-out"; anything that is not a count gives 0.
int ReadCount(const char*& s)
{
  int n = 0;
  while (*s >= '0' && *s <= '9')
  {
    // Stops growing once n reaches 1024, so a long digit run cannot overflow, yet s still moves
    // past every digit to reach the '-'. "99999" stops at 9999 and returns 64.
    if (n < 1024)
      n = n * 10 + (*s - '0');
    ++s;
  }
  return n > 64 ? 64 : n;
}
} // namespace

IPlugProcessor::IPlugProcessor(const Config& c)
  : mLatency(c.latency), mPlugType(c.plugType), mDoesMidiIn(c.plugDoesMidiIn),
    mDoesMidiOut(c.plugDoesMidiOut), mDoesMPE(c.plugDoesMPE)
{
  // Only the first configuration of a list such as "1-1 2-2" is used.
  if (const char* s = c.channelIOStr)
  {
    // ReadCount advances s, so "1-2" leaves it on the '-' and the second call reads 2; without a
    // '-' the output count stays 0.
    mNInChannels = ReadCount(s);
    if (*s == '-')
    {
      ++s;
      mNOutChannels = ReadCount(s);
    }
  }
  mInConnected.assign(static_cast<std::size_t>(mNInChannels), 1);
  mOutConnected.assign(static_cast<std::size_t>(mNOutChannels), 1);
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  for (int i = 0; i < nFrames; ++i)
    outputs[0][i] = inputs[0][i];
}

bool IPlugProcessor::IsChannelConnected(ERoute direction, int chIdx) const
{
  const std::vector<char>& v = direction == ERoute::kInput ? mInConnected : mOutConnected;
  return chIdx >= 0 && chIdx < static_cast<int>(v.size()) && v[static_cast<std::size_t>(chIdx)];
}

void IPlugProcessor::SetChannelConnected(ERoute direction, int chIdx, bool connected)
{
  std::vector<char>& v = direction == ERoute::kInput ? mInConnected : mOutConnected;
  // An index outside the configured channels is ignored.
  if (chIdx >= 0 && chIdx < static_cast<int>(v.size()))
    v[static_cast<std::size_t>(chIdx)] = connected;
}
} // namespace iplug
