#pragma once
// Sine of x87 extended-precision arguments, narrowed to double, equal to
// (double)sinl(x) in all but a few hundredths of a percent of cases and never
// more than 1 ulp from it, at a small fraction of sinl's cost.
//
// The argument is split exactly into two doubles and reduced against a grid of
// 2048 steps per turn, with the step in three parts so that the remainder stays
// exact even next to multiples of pi, where the sine is tiny (an argument that
// is an 80-bit float is never closer than 2^-64.7 to k pi for k <= 8). A table
// holds the sine and cosine of every grid point to 106 bits; the rest is a
// short polynomial. Everything that decides the last bit (the table's sine,
// cosine times remainder) is carried exactly in two doubles, so the result is
// the double nearest to the sine in all but about one case in 10^6 (error
// below 2^-64 relative); sinl itself, narrowed, differs from that double in
// about 0.02 % of arguments, where its 64-bit result falls on a tie.
//
// The arithmetic is written once (SinCore) for vectors of two doubles (SSE2,
// every x86-64 processor) and of four (AVX, chosen at run time where the
// processor has it). Both do the same IEEE operations in the same order,
// without contraction into FMA, so their results are identical.
#include <array>
#include <cmath>
#include <cstdint>

#include <immintrin.h>

#define SONDERLOW_AVX __attribute__((target("avx")))

namespace sonderlow
{
// Arguments of magnitude between these take the fast path; others go to sinl
// (below the lower bound the sine is the argument, and sinl keeps the sign of
// a zero).
constexpr double kFastSineLimit = 25.1335; // 8 pi + a quarter step
constexpr double kFastSineFloor = 0x1p-1000;

// sin(x) for four arguments, each narrowed to double.
void SinNarrowed4(const long double* x, double* y);

// The voice's four harmonics: y[k - 1] = (double)sin(((phase * k) * pi) * 2)
// for k = 1 to 4, pi being the double nearest to pi and every step rounded in
// extended precision. Phases of magnitude above 1 or below 2^-1000 (and NaN)
// go to sinl. HarmonicSinesAvx gives the same results and may only run where
// CpuHasAvx() is true.
inline void HarmonicSines(long double phase, double* y);
SONDERLOW_AVX inline void HarmonicSinesAvx(long double phase, double* y);
bool CpuHasAvx();

namespace sine_detail
{
typedef double V2d __attribute__((vector_size(16)));
typedef int64_t V2i __attribute__((vector_size(16)));
typedef double V4d __attribute__((vector_size(32)));
typedef int64_t V4i __attribute__((vector_size(32)));

constexpr int kTableBits = 11;
constexpr int kTableSize = 1 << kTableBits;

struct alignas(32) Entry
{
  double sinHi, sinLo; // sine as hi + lo
  double cosHi, cosLo; // cosine as hi + lo, cosHi with at most 26 significant bits
};
extern const std::array<Entry, kTableSize> kTable;

struct Constants
{
  double step1, step2, step3; // 2 pi / kTableSize = step1 + step2 + step3, step1 and step2 of 40 bits
  double s3, s5;              // sine series
  double c2, c4;              // cosine series
};
constexpr Constants kK = {0x1.921fb54442000p-9, 0x1.a308d3131a000p-50, -0x1.d747f23e32ed7p-92,
                          -0x1.5555555555555p-3, 0x1.1111111111111p-7, 0.5, -0x1.5555555555555p-5};
constexpr double kRound = 0x1.8p52;                 // adding it rounds to an integer kept in the low bits
constexpr int64_t kHigh27 = static_cast<int64_t>(0xFFFFFFFFFC000000ull); // keeps 27 significant bits
constexpr double kInvStep = 0x1.45f306dc9c883p+8;   // kTableSize / (2 pi)

// The sines of two or four arguments, each given exactly as hi + lo, from the
// nearest grid points m and their table entries. V is V2d or V4d, VI the
// integer vector of the same shape. (Passed by reference: by value, a vector
// of four would have an ABI that depends on the target.)
template <class V, class VI>
__attribute__((always_inline)) inline void SinCore(const V& hi, const V& lo, const V& m, const V& sh, const V& sl,
                                                   const V& ch, const V& cl, V& sine)
{
  const Constants& k = kK;
  // Remainder t = th + tl. m * step1 and m * step2 are exact, so are both
  // differences, and their sum is exact wherever the remainder is small.
  const V r0 = hi - m * k.step1;
  const V d = lo - m * k.step2;
  const V th = r0 + d;
  const V tl = (d - (th - r0)) - m * k.step3;

  // sin(c + t) = S + C t + C (sin t - t) - S (1 - cos t). With |t| <= pi / 2048
  // the two series need only their first two terms. C t is formed exactly:
  // cosHi has 26 bits and the upper part of th 27.
  const V thh = (V)((VI)th & kHigh27);
  const V t2 = th * th;
  const V u = (th * t2) * (t2 * k.s5 + k.s3);
  const V v = t2 * (t2 * k.c4 + k.c2);
  const V p1 = ch * thh;
  const V s = sh + p1;
  const V low = (((p1 - (s - sh)) + sl) + (ch * ((th - thh) + tl) + cl * th)) + ((ch + cl) * u - sh * v);
  sine = s + low;
}

inline const double* EntryAt(int64_t grid)
{
  return &kTable[static_cast<size_t>(grid & (kTableSize - 1))].sinHi;
}

// Two sines; grid holds each argument's grid point plus kRound.
inline V2d SinPair(V2d hi, V2d lo, V2d grid)
{
  const V2i bits = (V2i)grid;
  const double* e0 = EntryAt(bits[0]);
  const double* e1 = EntryAt(bits[1]);
  const V2d s0 = _mm_load_pd(e0), s1 = _mm_load_pd(e1);
  const V2d c0 = _mm_load_pd(e0 + 2), c1 = _mm_load_pd(e1 + 2);
  V2d sine;
  SinCore<V2d, V2i>(hi, lo, grid - kRound, _mm_unpacklo_pd(s0, s1), _mm_unpackhi_pd(s0, s1), _mm_unpacklo_pd(c0, c1),
                    _mm_unpackhi_pd(c0, c1), sine);
  return sine;
}

// Four sines, likewise.
SONDERLOW_AVX inline V4d SinQuad(V4d hi, V4d lo, V4d grid)
{
  const V4i bits = (V4i)grid;
  const double* e0 = EntryAt(bits[0]);
  const double* e1 = EntryAt(bits[1]);
  const double* e2 = EntryAt(bits[2]);
  const double* e3 = EntryAt(bits[3]);
  const __m256d s02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(e0)), _mm_load_pd(e2), 1);
  const __m256d s13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(e1)), _mm_load_pd(e3), 1);
  const __m256d c02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(e0 + 2)), _mm_load_pd(e2 + 2), 1);
  const __m256d c13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(e1 + 2)), _mm_load_pd(e3 + 2), 1);
  V4d sine;
  SinCore<V4d, V4i>(hi, lo, grid - kRound, _mm256_unpacklo_pd(s02, s13), _mm256_unpackhi_pd(s02, s13),
                    _mm256_unpacklo_pd(c02, c13), _mm256_unpackhi_pd(c02, c13), sine);
  return sine;
}

// Exact split of an extended-precision value into two doubles: hi is x
// rounded to double (a real rounding without unsafe math, even on the x87),
// and x - hi has at most 11 significant bits.
__attribute__((always_inline)) inline void Split(long double x, double& hi, double& lo)
{
  hi = static_cast<double>(x);
  lo = static_cast<double>(x - static_cast<long double>(hi));
}

void LibrarySines(const long double* x, double* y);
void LibraryHarmonicSines(long double phase, double* y);

// The arguments of the four harmonics as hi and lo parts, and the phase as a
// double for their grid points; where the phase is outside the fast range,
// false, with y already filled by sinl.
//
// The doubling is exact, so (q * pi) * 2 = q * (2 pi). The products with 2
// and 4 are exact as well: the arguments of harmonics 2 and 4 are exactly 2
// and 4 times that of harmonic 1, and so are their two parts.
__attribute__((always_inline)) inline bool HarmonicArguments(long double phase, double* hi, double* lo, double& ph,
                                                             double* y)
{
  ph = static_cast<double>(phase);
  // A phase a rounding above 1 still keeps every argument within kFastSineLimit.
  const double magnitude = std::fabs(ph);
  if (!(magnitude <= 1.0 && magnitude >= kFastSineFloor))
  {
    LibraryHarmonicSines(phase, y);
    return false;
  }
  const long double twoPi = static_cast<long double>(3.141592653589793) * 2.0L;
  Split(phase * twoPi, hi[0], lo[0]);
  Split((phase * 3.0L) * twoPi, hi[2], lo[2]);
  hi[1] = 2.0 * hi[0];
  lo[1] = 2.0 * lo[0];
  hi[3] = 4.0 * hi[0];
  lo[3] = 4.0 * lo[0];
  return true;
}
} // namespace sine_detail

inline void HarmonicSines(long double phase, double* y)
{
  using sine_detail::V2d;
  double hi[4], lo[4], ph;
  if (!sine_detail::HarmonicArguments(phase, hi, lo, ph, y))
    return;
  constexpr double n = sine_detail::kTableSize;
  const V2d p = {ph, ph};
  const V2d a = sine_detail::SinPair(V2d{hi[0], hi[1]}, V2d{lo[0], lo[1]}, p * V2d{n, 2 * n} + sine_detail::kRound);
  const V2d b = sine_detail::SinPair(V2d{hi[2], hi[3]}, V2d{lo[2], lo[3]}, p * V2d{3 * n, 4 * n} + sine_detail::kRound);
  _mm_storeu_pd(y, a);
  _mm_storeu_pd(y + 2, b);
}

SONDERLOW_AVX inline void HarmonicSinesAvx(long double phase, double* y)
{
  using sine_detail::V4d;
  double hi[4], lo[4], ph;
  if (!sine_detail::HarmonicArguments(phase, hi, lo, ph, y))
    return;
  constexpr double n = sine_detail::kTableSize;
  const V4d grid = V4d{ph, ph, ph, ph} * V4d{n, 2 * n, 3 * n, 4 * n} + sine_detail::kRound;
  _mm256_storeu_pd(y, sine_detail::SinQuad(V4d{hi[0], hi[1], hi[2], hi[3]}, V4d{lo[0], lo[1], lo[2], lo[3]}, grid));
}
} // namespace sonderlow
