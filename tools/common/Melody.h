#pragma once
// A clean sine melody, the kind of input the plug-in is made to follow.
#include <vector>

namespace sonderlow
{
struct MelodyOptions
{
  double sampleRate = 44100.0;
  double noteSeconds = 0.25; // length of each note
  double gapSeconds = 0.05;  // silence after each note, so that notes restart
  double level = 0.5;        // peak level
  int notes = 16;
};

// Notes between 880 Hz and about 2.3 kHz (periods of 19 to 50 samples at
// 44.1 kHz), with a short fade at both ends of each note.
std::vector<double> MakeMelody(const MelodyOptions& options = MelodyOptions());
} // namespace sonderlow
