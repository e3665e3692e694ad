#include "IPlugAPIBase.h"

namespace iplug
{
namespace
{
std::string Copy(const char* s, size_t maxLen)
{
  std::string r(s ? s : "");
  if (r.size() > maxLen)
    r.resize(maxLen);
  return r;
}
} // namespace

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
} // namespace iplug
