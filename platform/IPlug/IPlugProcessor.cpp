#include "IPlugProcessor.h"

namespace iplug
{
IPlugProcessor::IPlugProcessor(const Config& c)
  : mLatency(c.latency), mPlugType(c.plugType), mDoesMidiIn(c.plugDoesMidiIn),
    mDoesMidiOut(c.plugDoesMidiOut), mDoesMPE(c.plugDoesMPE)
{
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  for (int i = 0; i < nFrames; ++i)
    outputs[0][i] = inputs[0][i];
}
} // namespace iplug
