#pragma once
// The plug-in API object: editor delegate and plug-in base together, with
// the names and identifiers of the configuration.
#include <atomic>
#include <memory>
#include <string>

#include "IPlugConfig.h"
#include "IPlugQueue.h"
#include "IPlugStructs.h"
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

  // The 20 ms user-interface timer's work: hands the values queued by
  // SendParameterValueFromAPI to the editor.
  virtual void OnTimer(Timer& timer);

  // A value the host set outside the editor, queued for the editor's next
  // timer tick. Call from one thread only (the host's user-interface thread).
  void SendParameterValueFromAPI(int paramIdx, double value, bool normalized);

  // Drops what is queued: opening the editor sends every current value anyway.
  void OnUIOpen() override;

  // Slots of the ring of host values for the editor; one fewer can wait in it.
  static constexpr size_t kParamChangeQueueSize = 512;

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

private:
  void DrainParamChangesToEditor(bool deliver);

  IPlugQueue<ParamTuple> mParamChangesToEditor{kParamChangeQueueSize};
  // Set when a value did not fit into the ring: the next tick sends every
  // parameter's current value instead, so that no knob keeps a stale value.
  std::atomic<bool> mParamChangesOverflowed{false};
};
} // namespace iplug
