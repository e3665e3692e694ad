/*
 * Shared enum values and size limits; text lengths include the terminating zero, so a 32-byte name
 * field keeps at most 31 characters.
 */
#pragma once

namespace iplug
{
using sample = double;

// Where a parameter change came from.
enum EParamSource
{
  kReset,
  kHost,
  kPresetRecall,
  kUI,
  kDelegate,
  kRecompile,
  kUnknown,
  // Equals 7, the number of sources before it.
  kNumParamSources
};

enum EIPlugPluginType
{
  kEffect = 0,
  kInstrument = 1,
  kMIDIEffect = 2
};

constexpr int MAX_PARAM_NAME_LEN = 32;
constexpr int MAX_PARAM_LABEL_LEN = 32;
constexpr int MAX_PARAM_GROUP_LEN = 32;
constexpr int MAX_PARAM_DISPLAY_LEN = 32;
constexpr int MAX_PARAM_DISPLAY_PRECISION = 6;
constexpr int MAX_PLUGIN_NAME_LEN = 128;
constexpr int MAX_BUNDLE_ID_LEN = 256;
} // namespace iplug
