#pragma once
// What the header of a RIFF WAVE file says, read apart from the sound-file
// library: the library refuses some headers and quietly corrects others
// without saying what they held, and the host names those faults.
#include <cstdint>
#include <string>

namespace sonderlow::host
{
struct WavHeader
{
  uint16_t format = 0; // format tag of the fmt chunk
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t blockAlign = 0; // bytes per frame for uncompressed formats
  bool hasData = false;
  uint32_t dataBytes = 0; // size of the data chunk as the header gives it

  // Frames the data chunk claims to hold; -1 when the header leaves the
  // number open (a compressed format, or the size of a stream that was never
  // finished).
  int64_t claimedFrames() const;
};

// False when the file is not a RIFF WAVE file with a fmt chunk.
bool ReadWavHeader(const std::string& path, WavHeader& header);
} // namespace sonderlow::host
