#pragma once
// The plug-in API object: editor delegate and plug-in base together, with
// the names and identifiers of the configuration.
#include <string>

#include "IPlugConfig.h"
#include "IPluginBase.h"
#include "../IGraphics/IGraphicsEditorDelegate.h"

namespace iplug
{
class IPlugAPIBase : public IGEditorDelegate, public IPluginBase
{
public:
  explicit IPlugAPIBase(const Config& c);
  ~IPlugAPIBase() override;

  const char* GetPluginName() const { return mPluginName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  int GetPluginVersion() const { return mVersion; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  bool HasUI() const { return mHasUI; }
  bool DoesStateChunks() const { return mStateChunks; }

protected:
  std::string mPluginName;
  std::string mProductName;
  std::string mMfrName;
  std::string mBundleID;
  int mVersion;
  int mUniqueID;
  int mMfrID;
  bool mHasUI;
  bool mStateChunks;
};
} // namespace iplug
