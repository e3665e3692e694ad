/*
 * Synthesizes a short tune as one buffer: each note is a faded sine burst followed by silence, and
 * the step table starts over when more notes are asked for than it holds.
 */
#include "Melody.h"

#include <algorithm>
#include <cmath>

namespace sonderlow
{
std::vector<double> MakeMelody(const MelodyOptions& o)
{
  // Semitones above A5 (880 Hz): a short tune within the tracker's default range.
  static const int kSteps[] = {0, 3, 5, 7, 10, 12, 10, 7, 5, 3, 0, 7, 12, 15, 12, 5};
  const int nSteps = static_cast<int>(sizeof(kSteps) / sizeof(kSteps[0]));
  const int noteLen = static_cast<int>(o.noteSeconds * o.sampleRate);
  const int gapLen = static_cast<int>(o.gapSeconds * o.sampleRate);
  const int rampLen = std::max(1, static_cast<int>(0.005 * o.sampleRate));
  const double twoPi = 2.0 * 3.14159265358979323846;

  std::vector<double> out;
  out.reserve(static_cast<size_t>(o.notes) * static_cast<size_t>(noteLen + gapLen));
  for (int n = 0; n < o.notes; ++n)
  {
    const double freq = 880.0 * std::pow(2.0, kSteps[n % nSteps] / 12.0);
    for (int i = 0; i < noteLen; ++i)
    {
      // Fades linearly over about 5 ms, 220 samples at 44.1 kHz, and is exactly 0 on the first and
      // last sample, so a note cut in mid-cycle ends without a click.
      const double ramp = std::min({1.0, static_cast<double>(i) / rampLen, static_cast<double>(noteLen - 1 - i) / rampLen});
      out.push_back(o.level * ramp * std::sin(twoPi * freq * i / o.sampleRate));
    }
    out.insert(out.end(), static_cast<size_t>(gapLen), 0.0);
  }
  return out;
}
} // namespace sonderlow
