#pragma once
// The plug-in API object: editor delegate and plug-in base together, with
// the names and identifiers of the configuration.
#include <memory>
#include <string>

#include "IPlugConfig.h"
#include "IPlugTimer.h"
#include "IPluginBase.h"

namespace iplug
{
class IPlugAPIBase : public IPluginBase
{
public:
  explicit IPlugAPIBase(const Config& c);
  // Stops the timer first, so that no tick reaches a half-destroyed object.
  ~IPlugAPIBase() override;

  // The 20 ms user-interface timer's work.
  virtual void OnTimer(Timer& timer) { (void)timer; }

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
  std::unique_ptr<Timer> mTimer;
};
} // namespace iplug
