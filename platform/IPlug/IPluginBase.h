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
// The hosts that LookUpHost tells apart by name.
enum EHost
{
  kHostUninit = -1,
  kHostUnknown = 0,
  kHostReaper = 1,
  kHostProTools = 2,
  kHostCubase = 3,
  kHostNuendo = 4,
  kHostSonar = 5,
  kHostFL = 7,
  kHostSamplitude = 8,
  kHostAbletonLive = 9,
  kHostMelodyneStudio = 12,
  kHostVSTScanner = 13,
  kHostAULab = 14,
  kHostForte = 15,
  kHostChainer = 16,
  kHostAudition = 17,
  kHostOrion = 18,
  kHostSAWStudio = 20,
  kHostLogic = 21,
  kHostGarageBand = 22,
  kHostDigitalPerformer = 23,
  kHostStandalone = 24,
  kHostAudioMulch = 25,
  kHostStudioOne = 26,
  kHostVST3TestHost = 27,
  kHostArdour = 28,
  kHostRenoise = 29,
  kHostOpenMPT = 30,
  kHostWaveLab = 31,
  kHostWaveLabElements = 32,
  kHostTwistedWave = 33,
  kHostBitwig = 34,
  kHostWWW = 35
};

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
  // Identifies the host by its name, then runs HostSpecificInit and OnHostIdentified.
  void SetHost(const char* name, int version);
  // The EHost value of a host name (kHostUnknown for a name it does not know).
  static int LookUpHost(const char* name);

  int NPresets() const { return static_cast<int>(mPresets.size()); }
  IPreset* GetPreset(int idx) { return idx >= 0 && idx < NPresets() ? mPresets[idx].get() : nullptr; }
  const IPreset* GetPreset(int idx) const { return const_cast<IPluginBase*>(this)->GetPreset(idx); }

  // Appends every parameter's value in index order, 8 bytes each; false when an append failed.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads values in index order from startPos; returns the position after the
  // last one, or -1 when one was missing. A missing or not-a-number value
  // leaves its parameter as it was.
  int UnserializeParams(const IByteChunk& chunk, int startPos);
  // The saved state of the plug-in; by default the parameter values.
  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  virtual int UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

  // Selects a preset slot: the first selection takes a snapshot of the
  // values, later ones bring it back. False for a slot that does not exist.
  bool RestorePreset(int idx);
  // Runs both parameter-change hooks for every parameter.
  void OnParamReset(EParamSource source);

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
