#pragma once
// Plug-in side of the platform: host identity, preset slots, state of the
// parameters and the hooks a plug-in may override.
#include <memory>
#include <string>
#include <vector>

#include "IPlugConfig.h"
#include "IPlugConstants.h"
#include "IPlugStructs.h"
#include "../IGraphics/IGraphicsEditorDelegate.h"

namespace iplug
{
// One preset slot: a name and, once initialised, a snapshot of the values.
struct IPreset
{
  bool mInitialized = false;
  char mName[MAX_PARAM_NAME_LEN] = "empty";
  IByteChunk mChunk;
};

// Built after the editor delegate, which holds the parameter objects.
class IPluginBase : public IGEditorDelegate
{
public:
  IPluginBase(int nParams, int nPresets);
  ~IPluginBase() override;

  int GetHost() const { return mHost; }
  int GetHostVersion() const { return mHostVersion; }

  int NPresets() const { return static_cast<int>(mPresets.size()); }
  IPreset* GetPreset(int idx) { return idx >= 0 && idx < NPresets() ? mPresets[idx].get() : nullptr; }

  // Hooks with the platform's empty defaults.
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1) { (void)paramIdx; (void)source; (void)sampleOffset; }
  virtual void OnParamChangeUI(int paramIdx, EParamSource source) { (void)paramIdx; (void)source; }
  virtual void OnReset() {}
  virtual void OnActivate(bool active) { (void)active; }
  virtual void OnHostIdentified() {}
  virtual void HostSpecificInit() {}
  virtual void OnPresetsModified() {}
  virtual void OnIdle() {}

protected:
  int mHost = -1;
  int mHostVersion = 0;
  std::vector<std::unique_ptr<IPreset>> mPresets;
};
} // namespace iplug
