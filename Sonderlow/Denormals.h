#pragma once
// Keeps subnormal numbers off the audio road. Many processors take a slow
// microcode path for every operation that reads or yields one, and a host
// with 32-bit buffers would pass them on to the rest of its mix.
#include <cfloat>
#include <cmath>

#include <xmmintrin.h>

namespace sonderlow
{
// The SSE mode for one block: round to nearest, every exception masked and
// flush-to-zero on, so that no operation yields a subnormal; the caller's
// mode, its exception flags with it, comes back when the block ends. The x87
// unit, which holds the phase, is not affected.
//
// Denormals-are-zero stays off, so that an input sample below DBL_MIN keeps
// its sign in the crossing test. What flush-to-zero can still zero changes no
// output sample: the fade levels are narrowed below before it could touch
// them, the tracker's cycle energy and crossing fraction only fall that low
// for inputs below about 1e-19, where they meet only comparisons that fail
// either way, and coefficients from parameter values within 1e-300 of a range
// end shift nothing above the output flush.
class ScopedBlockFloatMode
{
public:
  ScopedBlockFloatMode() : mSaved(_mm_getcsr()) { _mm_setcsr(kBlockMode); }
  ~ScopedBlockFloatMode() { _mm_setcsr(mSaved); }
  ScopedBlockFloatMode(const ScopedBlockFloatMode&) = delete;
  ScopedBlockFloatMode& operator=(const ScopedBlockFloatMode&) = delete;

  static constexpr unsigned int kBlockMode = 0x1F80u | 0x8000u; // all masks, nearest, flush-to-zero

private:
  unsigned int mSaved;
};

// A fade level (never negative) narrowed to 32 bits, except that a level
// whose 32-bit value would be subnormal becomes 0: a decaying harmonic ends
// there instead of holding a subnormal level for the rest of the note.
// Decided on the double, because flush-to-zero would also zero the levels
// just below FLT_MIN that round up to it.
inline float NarrowFadeLevel(double level)
{
  if (level >= static_cast<double>(FLT_MIN))
    return static_cast<float>(level);
  return level >= static_cast<double>(FLT_MIN) - 0x1p-150 ? FLT_MIN : 0.0f;
}

// Whether none of the fade levels can come within reach of the subnormal
// range in the next n samples: each is 0, or its factor is 0 (it is 0 after
// one sample), or it stays above FLT_MIN after n steps of its factor with a
// rounding down at each (at most n 2^-24 of it in all, for n up to 2^20; an
// onset only raises a level). In such a block the plain narrowing is exact,
// and flush-to-zero never meets a level. Usually decided without pow: by
// Bernoulli's inequality factor^n >= 1 - n (1 - factor).
inline bool FadesStayNormal(const float* levels, const double* factors, int n)
{
  if (n > (1 << 20))
    return false;
  const double floor = static_cast<double>(FLT_MIN);
  for (int k = 0; k < 4; ++k)
  {
    const double level = static_cast<double>(levels[k]);
    const double factor = factors[k];
    if (level == 0.0 || factor == 0.0)
      continue;
    if (static_cast<double>(n) * (1.0 - factor) <= 0.5 && level >= 8.0 * floor)
      continue;
    if (!(level * std::pow(factor, static_cast<double>(n)) >= 2.0 * floor))
      return false;
  }
  return true;
}

// An output sample below the smallest normal float becomes a zero of its sign.
inline double FlushBelowFloatMin(double sample)
{
  return std::fabs(sample) < static_cast<double>(FLT_MIN) ? std::copysign(0.0, sample) : sample;
}
} // namespace sonderlow
