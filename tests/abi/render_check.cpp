// Compares what the stand-in host rendered through the bundle with the
// processor run directly on the same input.
//
//   sonderlow_render_check direct IN.wav OUT.wav --block N --precision 32|64
//                          [--set ID=NORMALISED] [--set-plain ID=VALUE]
//       OUT.wav must equal ProcessBlock's output on IN.wav: exactly for 64-bit
//       processing (OUT.wav holds doubles), rounded to float for 32-bit.
//   sonderlow_render_check same A.wav B.wav
//       the two files hold the same samples.
//   sonderlow_render_check differ A.wav B.wav
//       the files differ in at least one sample (a setting took effect).
//   sonderlow_render_check level A.wav
//       prints the number of frames, the peak magnitude and the number of
//       samples beyond full scale.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SonderlowProbe.h"

namespace
{
bool ReadMono(const std::string& path, std::vector<double>& out, int* format = nullptr)
{
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f)
  {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  if (info.channels != 1)
  {
    std::fprintf(stderr, "%s: not mono\n", path.c_str());
    sf_close(f);
    return false;
  }
  out.resize(static_cast<size_t>(info.frames));
  const sf_count_t n = sf_readf_double(f, out.data(), info.frames);
  sf_close(f);
  if (format)
    *format = info.format & SF_FORMAT_SUBMASK;
  return n == info.frames;
}

int Compare(const std::vector<double>& got, const std::vector<double>& want, bool asFloat)
{
  if (got.size() != want.size())
  {
    std::fprintf(stderr, "%zu samples instead of %zu\n", got.size(), want.size());
    return 1;
  }
  size_t mismatches = 0, first = 0, nonzero = 0;
  for (size_t i = 0; i < got.size(); ++i)
  {
    const double w = asFloat ? static_cast<double>(static_cast<float>(want[i])) : want[i];
    if (std::memcmp(&got[i], &w, sizeof(double)) != 0 && !(got[i] == 0.0 && w == 0.0))
    {
      if (mismatches++ == 0)
        first = i;
    }
    if (want[i] != 0.0)
      ++nonzero;
  }
  if (mismatches)
  {
    std::fprintf(stderr, "%zu of %zu samples differ, the first at %zu: %.17g instead of %.17g\n", mismatches,
                 got.size(), first, got[first], want[first]);
    return 1;
  }
  if (nonzero < got.size() / 4)
  {
    std::fprintf(stderr, "only %zu of %zu samples sound: not a rendered melody\n", nonzero, got.size());
    return 1;
  }
  std::printf("%zu samples equal\n", got.size());
  return 0;
}

int Usage()
{
  std::fputs("usage: sonderlow_render_check direct IN.wav OUT.wav --block N --precision 32|64 "
             "[--set ID=NORMALISED] [--set-plain ID=VALUE]\n"
             "       sonderlow_render_check same|differ A.wav B.wav\n"
             "       sonderlow_render_check level A.wav\n",
             stderr);
  return 2;
}
} // namespace

int Level(const std::vector<double>& x)
{
  double peak = 0.0;
  size_t beyond = 0;
  for (const double v : x)
  {
    peak = std::max(peak, std::fabs(v));
    if (std::fabs(v) > 1.0)
      ++beyond;
  }
  std::printf("%zu frames, peak %.4g, %zu beyond full scale\n", x.size(), peak, beyond);
  return 0;
}

int main(int argc, char** argv)
{
  std::vector<double> a, b;
  if (argc == 3 && std::string(argv[1]) == "level")
    return ReadMono(argv[2], a) ? Level(a) : 1;
  if (argc < 4)
    return Usage();
  const std::string mode = argv[1];
  int formatB = 0;
  if (!ReadMono(argv[2], a) || !ReadMono(argv[3], b, &formatB))
    return 1;
  if (mode == "same")
    return Compare(b, a, false);
  if (mode == "differ")
  {
    if (a != b)
      return 0;
    std::fprintf(stderr, "%s and %s hold the same samples\n", argv[2], argv[3]);
    return 1;
  }
  if (mode != "direct")
    return Usage();

  int block = 512;
  int precision = 32;
  auto plug = NewPlug();
  for (int i = 4; i + 1 < argc; i += 2)
  {
    const std::string opt = argv[i];
    const std::string val = argv[i + 1];
    if (opt == "--block")
      block = std::atoi(val.c_str());
    else if (opt == "--precision")
      precision = std::atoi(val.c_str());
    else if (opt == "--set" || opt == "--set-plain")
    {
      const size_t eq = val.find('=');
      IParam* p = eq == std::string::npos ? nullptr : plug->GetParam(std::atoi(val.substr(0, eq).c_str()));
      if (!p)
        return Usage();
      const double v = std::atof(val.substr(eq + 1).c_str());
      if (opt == "--set")
        p->SetNormalized(v);
      else
        p->Set(v);
    }
    else
      return Usage();
  }
  if (block < 1 || (precision != 32 && precision != 64))
    return Usage();
  if (precision == 64 && formatB != SF_FORMAT_DOUBLE)
  {
    std::fprintf(stderr, "%s: 64-bit output needs a file of doubles\n", argv[3]);
    return 1;
  }
  return Compare(b, Render(*plug, a, block), precision == 32);
}
