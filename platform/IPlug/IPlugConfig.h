/*
 * Carries the settings from which IPlugAPIBase builds itself; the constructor stores its arguments
 * unchanged and checks none of them.
 */
#pragma once
// The plug-in's fixed configuration, handed to the platform base by value.

namespace iplug
{
struct Config
{
  int nParams;
  int nPresets;
  // The strings are bare pointers: copying a Config copies addresses, not text, so the text must
  // live as long as any copy that is read.
  const char* channelIOStr;
  const char* pluginName;
  const char* productName;
  const char* mfrName;
  int vendorVersion;
  int uniqueID;
  int mfrID;
  int latency;
  bool plugDoesMidiIn;
  bool plugDoesMidiOut;
  bool plugDoesMPE;
  bool plugDoesChunks;
  int plugType;
  bool plugHasUI;
  // IPlugAPIBase passes width and height to SetEditorSize when it is constructed.
  int plugWidth;
  int plugHeight;
  const char* bundleID;

  // Many neighbouring arguments share a type, so swapping two, such as uniqueID and mfrID, still
  // compiles.
  Config(int nParams, int nPresets, const char* channelIOStr, const char* pluginName,
         const char* productName, const char* mfrName, int vendorVersion, int uniqueID, int mfrID,
         int latency, bool plugDoesMidiIn, bool plugDoesMidiOut, bool plugDoesMPE,
         bool plugDoesChunks, int plugType, bool plugHasUI, int plugWidth, int plugHeight,
         const char* bundleID)
    : nParams(nParams), nPresets(nPresets), channelIOStr(channelIOStr), pluginName(pluginName),
      productName(productName), mfrName(mfrName), vendorVersion(vendorVersion), uniqueID(uniqueID),
      mfrID(mfrID), latency(latency), plugDoesMidiIn(plugDoesMidiIn), plugDoesMidiOut(plugDoesMidiOut),
      plugDoesMPE(plugDoesMPE), plugDoesChunks(plugDoesChunks), plugType(plugType),
      plugHasUI(plugHasUI), plugWidth(plugWidth), plugHeight(plugHeight), bundleID(bundleID)
  {
  }
};
using IPlugConfig = Config;
} // namespace iplug
