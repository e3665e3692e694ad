// Writes a 16-bit PCM WAV file byte by byte, header fields as given, so that
// the host can be shown headers the sound-file library would never write.
//
//   sonderlow_wav_fixture OUT.wav RATE CHANNELS FRAMES CLAIMED
//       FRAMES frames of a 1 kHz tone at half scale (at 44.1 kHz when RATE is
//       0) in every channel; the data chunk's size claims CLAIMED frames.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Put16(std::vector<unsigned char>& b, uint32_t v)
{
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& b, uint32_t v)
{
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

void PutTag(std::vector<unsigned char>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
} // namespace

int main(int argc, char** argv)
{
  if (argc != 6)
  {
    std::fputs("usage: sonderlow_wav_fixture OUT.wav RATE CHANNELS FRAMES CLAIMED\n", stderr);
    return 2;
  }
  const uint32_t rate = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const uint32_t channels = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const uint32_t frames = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
  const uint32_t claimed = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
  const uint32_t blockAlign = 2 * channels;

  std::vector<unsigned char> data;
  const double step = 2.0 * 3.14159265358979323846 * 1000.0 / (rate ? rate : 44100);
  for (uint32_t i = 0; i < frames; ++i)
  {
    const long v = std::lround(16383.0 * std::sin(step * i));
    for (uint32_t c = 0; c < channels; ++c)
      Put16(data, static_cast<uint32_t>(v) & 0xFFFF);
  }

  std::vector<unsigned char> b;
  PutTag(b, "RIFF");
  Put32(b, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1); // PCM
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * blockAlign);
  Put16(b, blockAlign);
  Put16(b, 16);
  PutTag(b, "data");
  Put32(b, claimed * blockAlign);
  b.insert(b.end(), data.begin(), data.end());

  std::FILE* f = std::fopen(argv[1], "wb");
  bool ok = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
  if (f && std::fclose(f) != 0)
    ok = false;
  if (!ok)
  {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
