/*
 * Brings values the host sets to the editor without calling it directly. SendParameterValueFromAPI
 * queues them in a ring and OnTimer later passes them on through SendParameterValueFromDelegate.
 * The two share the ring and an overflow flag, which makes a tick send all parameters instead.
 */
#include "IPlugAPIBase.h"

#include <cmath>

namespace iplug
{
namespace
{
std::string Copy(const char* s, size_t maxLen)
{
  // A null pointer becomes an empty string, since std::string may not be built from null.
  std::string r(s ? s : "");
  if (r.size() > maxLen)
    r.resize(maxLen);
  return r;
}
} // namespace

// The names are copied, so the strings c points to need not outlive this call.
IPlugAPIBase::IPlugAPIBase(const Config& c)
  : IPluginBase(c.nParams, c.nPresets),
    mPluginName(Copy(c.pluginName, MAX_PLUGIN_NAME_LEN)),
    mProductName(Copy(c.productName, MAX_PLUGIN_NAME_LEN)),
    mMfrName(Copy(c.mfrName, MAX_PLUGIN_NAME_LEN)),
    mBundleID(Copy(c.bundleID, MAX_BUNDLE_ID_LEN)),
    mVersion(c.vendorVersion), mUniqueID(c.uniqueID), mMfrID(c.mfrID), mHasUI(c.plugHasUI),
    mStateChunks(c.plugDoesChunks)
{
  SetEditorSize(c.plugWidth, c.plugHeight);
}

IPlugAPIBase::~IPlugAPIBase()
{
  if (mTimer)
    mTimer->Stop();
}

void IPlugAPIBase::SendParameterValueFromAPI(int paramIdx, double value, bool normalized)
{
  const IParam* param = GetParam(paramIdx);
  if (!param || std::isnan(value))
    return;
  // The ring holds plain values only, which is why the drain passes false for normalized.
  if (normalized)
    value = param->FromNormalized(value);
  if (!mParamChangesToEditor.Push(ParamTuple{paramIdx, value}))
    mParamChangesOverflowed.store(true);
}

void IPlugAPIBase::DrainParamChangesToEditor(bool deliver)
{
  // Bounded by what is there now, so a producer that keeps pushing cannot
  // hold the tick.
  size_t n = mParamChangesToEditor.ElementsAvailable();
  ParamTuple p;
  while (n-- > 0 && mParamChangesToEditor.Pop(p))
  {
    if (deliver)
      SendParameterValueFromDelegate(p.idx, p.value, false);
  }
}

void IPlugAPIBase::OnTimer(Timer& timer)
{
  (void)timer;
  // Reading and clearing in one step keeps an overflow flagged during the resend for the next
  // tick.
  if (mParamChangesOverflowed.exchange(false))
  {
    // What is queued is older than the current values sent below.
    DrainParamChangesToEditor(false);
    for (int i = 0; i < NParams(); ++i)
      SendParameterValueFromDelegate(i, GetParam(i)->Value(), false);
  }
  else
  {
    DrainParamChangesToEditor(true);
  }
}

void IPlugAPIBase::OnUIOpen()
{
  DrainParamChangesToEditor(false);
  mParamChangesOverflowed.store(false);
  IPluginBase::OnUIOpen();
}
} // namespace iplug
