/*
 * Identifies the host, saves and loads parameter values as a plain run of doubles, and manages
 * preset slots built on that same format. RestorePreset either fills an empty slot through
 * SerializeParams or reads a filled one back through UnserializeParams, then notifies the plug-in
 * and the editor. The format holds no count or names, so the number and order of parameters must
 * match between saving and loading.
 */
#include "IPluginBase.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace iplug
{
IPluginBase::IPluginBase(int nParams, int nPresets) : IGEditorDelegate(nParams)
{
  for (int i = 0; i < nPresets; ++i)
    mPresets.emplace_back(new IPreset);
}

IPluginBase::~IPluginBase() = default;

void IPluginBase::SetHost(const char* name, int version)
{
  // Both values are set before the hooks run, so overrides can already query GetHost and
  // GetHostVersion.
  mHost = LookUpHost(name);
  mHostVersion = version;
  HostSpecificInit();
  OnHostIdentified();
}

int IPluginBase::LookUpHost(const char* name)
{
  // The order decides between names that contain several keys: "wavelab"
  // comes before "wavelab elements", so the latter never matches.
  static const struct
  {
    const char* key;
    EHost host;
  } kKeys[] = {
    {"cubase", kHostCubase},
    {"reaper", kHostReaper},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostSonar},
    {"samplitude", kHostSamplitude},
    {"fruity", kHostFL},
    {"live", kHostAbletonLive},
    {"melodyne", kHostMelodyneStudio},
    {"vstmanlib", kHostVSTScanner},
    {"aulab", kHostAULab},
    {"garageband", kHostGarageBand},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"sawstudio", kHostSAWStudio},
    {"logic", kHostLogic},
    {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostStudioOne},
    {"vst3plugintesthost", kHostVST3TestHost},
    {"protools", kHostProTools},
    {"ardour", kHostArdour},
    {"openmpt", kHostOpenMPT},
    {"renoise", kHostRenoise},
    {"standalone", kHostStandalone},
    {"wavelab", kHostWaveLab},
    {"wavelab elements", kHostWaveLabElements},
    {"bitwig studio", kHostBitwig},
    {"twistedwave", kHostTwistedWave},
    {"www", kHostWWW},
  };

  std::string lower(name ? name : "");
  // The keys are lower case, so the name is folded first; the unsigned char cast matters because
  // tolower is undefined for negative values other than EOF.
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  for (const auto& k : kKeys)
  {
    // Matches anywhere in the name, so "Ableton Live 11" is found by "live".
    if (lower.find(k.key) != std::string::npos)
      return k.host;
  }
  return kHostUnknown;
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  bool ok = true;
  for (int i = 0; i < NParams() && ok; ++i)
  {
    const double v = GetParam(i)->Value();
    const int before = chunk.Size();
    // Put returns the new total size, so success means growth by exactly 8 bytes.
    ok = chunk.Put(&v) == before + static_cast<int>(sizeof(v));
  }
  return ok;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  for (int i = 0; i < NParams() && pos >= 0; ++i)
  {
    double v = 0.0;
    // Get returns the next read position: from 0, two parameters move it to 8 and then 16. A short
    // chunk gives -1, which ends the loop, but values set before that stay changed.
    pos = chunk.Get(&v, pos);
    // A value that is not wholly present is no value: the parameter keeps its
    // own. IParam::Set refuses a NaN in the same way.
    if (pos >= 0)
      GetParam(i)->Set(v);
  }
  return pos;
}

bool IPluginBase::RestorePreset(int idx)
{
  IPreset* preset = GetPreset(idx);
  if (!preset)
    return false;

  bool restored = false;
  if (!preset->mInitialized)
  {
    int nUserPresets = 0;
    for (const auto& p : mPresets)
    {
      // Unused slots are named "empty" and do not count, so the first snapshot becomes "user
      // preset 1" and the next "user preset 2", whichever slots they use.
      if (std::strstr(p->mName, "user preset"))
        ++nUserPresets;
    }
    // Taken first: a snapshot that cannot be had leaves the slot empty.
    IByteChunk snapshot;
    SerializeParams(snapshot);
    preset->mInitialized = true;
    std::snprintf(preset->mName, sizeof(preset->mName), "%s %d", "user preset", nUserPresets + 1);
    preset->mChunk = std::move(snapshot);
    restored = true;
  }
  else
  {
    const int pos = UnserializeParams(preset->mChunk, 0);
    // Runs even after a short chunk, since some parameters may already have new values.
    OnParamReset(kPresetRecall);
    restored = pos > 0;
  }

  if (restored)
  {
    OnPresetsModified();
    // By default this sends the values to the editor, so it must come after they are in place.
    OnRestoreState();
  }
  return restored;
}

void IPluginBase::OnParamReset(EParamSource source)
{
  for (int i = 0; i < NParams(); ++i)
  {
    // For each parameter the general hook runs before the UI hook.
    OnParamChange(i, source);
    OnParamChangeUI(i, source);
  }
}
} // namespace iplug
