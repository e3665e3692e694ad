#include "WavHeader.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace sonderlow::host
{
namespace
{
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) { return static_cast<uint32_t>(Le16(p)) | (static_cast<uint32_t>(Le16(p + 2)) << 16); }

struct Closer
{
  void operator()(std::FILE* f) const { std::fclose(f); }
};
} // namespace

int64_t WavHeader::claimedFrames() const
{
  // PCM, IEEE float, A-law, mu-law and the extensible form hold whole frames
  // of blockAlign bytes; 0xFFFFFFFF marks a size that was never written.
  const bool frames = format == 1 || format == 3 || format == 6 || format == 7 || format == 0xFFFE;
  if (!hasData || !frames || blockAlign == 0 || dataBytes == 0xFFFFFFFFu)
    return -1;
  return static_cast<int64_t>(dataBytes / blockAlign);
}

bool ReadWavHeader(const std::string& path, WavHeader& h)
{
  std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "rb"));
  if (!f)
    return false;
  unsigned char riff[12];
  if (std::fread(riff, 1, sizeof(riff), f.get()) != sizeof(riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return false;

  h = WavHeader();
  bool hasFormat = false;
  unsigned char chunk[8];
  // Each chunk moves the position on by at least its 8 header bytes, so the
  // walk ends at the end of the file.
  while (!(hasFormat && h.hasData) && std::fread(chunk, 1, sizeof(chunk), f.get()) == sizeof(chunk))
  {
    const uint32_t size = Le32(chunk + 4);
    uint32_t skip = size;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16)
    {
      unsigned char fmt[16];
      if (std::fread(fmt, 1, sizeof(fmt), f.get()) != sizeof(fmt))
        break;
      h.format = Le16(fmt);
      h.channels = Le16(fmt + 2);
      h.sampleRate = Le32(fmt + 4);
      h.blockAlign = Le16(fmt + 12);
      hasFormat = true;
      skip -= sizeof(fmt);
    }
    else if (std::memcmp(chunk, "data", 4) == 0)
    {
      h.hasData = true;
      h.dataBytes = size;
    }
    // Chunks are padded to an even size.
    const off_t step = static_cast<off_t>(skip) + static_cast<off_t>(size & 1u);
    if (fseeko(f.get(), step, SEEK_CUR) != 0)
      break;
  }
  return hasFormat;
}
} // namespace sonderlow::host
