#include "ExtendedSine.h"

namespace sonderlow
{
namespace sine_detail
{
namespace
{
// Double-double arithmetic for building the table.
struct DD
{
  double hi, lo;
};

constexpr DD FastTwoSum(double a, double b)
{
  const double s = a + b;
  return {s, b - (s - a)};
}

constexpr DD TwoSum(double a, double b)
{
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Veltkamp's split: hi has at most 26 significant bits, lo the rest.
constexpr DD Split26(double a)
{
  const double c = 134217729.0 * a;
  const double h = c - (c - a);
  return {h, a - h};
}

constexpr DD TwoProduct(double a, double b)
{
  const double p = a * b;
  const DD x = Split26(a), y = Split26(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DD Add(DD a, DD b)
{
  const DD s = TwoSum(a.hi, b.hi);
  const DD t = TwoSum(a.lo, b.lo);
  const DD u = FastTwoSum(s.hi, s.lo + t.hi);
  return FastTwoSum(u.hi, u.lo + t.lo);
}

constexpr DD Multiply(DD a, DD b)
{
  const DD p = TwoProduct(a.hi, b.hi);
  return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DD Divide(DD a, double b)
{
  const double q = a.hi / b;
  const DD p = TwoProduct(q, b);
  return FastTwoSum(q, (((a.hi - p.hi) - p.lo) + a.lo) / b);
}

constexpr DD Negate(DD a) { return {-a.hi, -a.lo}; }

// Taylor series of the sine (odd) or the cosine for 0 <= x <= pi / 4, to about 2^-104.
constexpr DD Series(DD x, bool odd)
{
  const DD x2 = Multiply(x, x);
  DD term = odd ? x : DD{1.0, 0.0};
  DD sum = term;
  for (int k = odd ? 2 : 1; k < 40; k += 2)
  {
    term = Divide(Multiply(term, x2), -static_cast<double>(k * (k + 1)));
    sum = Add(sum, term);
    if (term.hi > -1e-40 && term.hi < 1e-40)
      break;
  }
  return sum;
}

// Sine and cosine of m 2 pi / kTableSize for every m, from the first octant by symmetry.
constexpr std::array<Entry, kTableSize> MakeTable()
{
  constexpr double pi1 = 0x1.921fb54442d18p+1, pi2 = 0x1.1a62633145c07p-53, pi3 = -0x1.f1976b7ed8fbcp-109;
  constexpr int quarter = kTableSize / 4, eighth = kTableSize / 8;
  std::array<Entry, kTableSize> table{};
  for (int m = 0; m < kTableSize; ++m)
  {
    const int quadrant = m / quarter, j = m % quarter;
    const int octant = j <= eighth ? j : quarter - j; // angle octant * pi / (kTableSize / 2)
    DD angle = Add(TwoProduct(octant, pi1), Add(TwoProduct(octant, pi2), DD{octant * pi3, 0.0}));
    angle = DD{angle.hi / (kTableSize / 2), angle.lo / (kTableSize / 2)};
    DD s = octant == 0 ? DD{0.0, 0.0} : Series(angle, true);
    DD c = octant == 0 ? DD{1.0, 0.0} : Series(angle, false);
    if (j > eighth)
    {
      const DD t = s;
      s = c;
      c = t;
    }
    DD sq = s, cq = c;
    if (quadrant == 1)
      sq = c, cq = Negate(s);
    else if (quadrant == 2)
      sq = Negate(s), cq = Negate(c);
    else if (quadrant == 3)
      sq = Negate(c), cq = s;
    const DD c26 = Split26(cq.hi);
    table[static_cast<size_t>(m)] = Entry{sq.hi, sq.lo, c26.hi, c26.lo + cq.lo};
  }
  return table;
}
} // namespace

// Built when the module loads (a compiler may also fold it at compile time).
const std::array<Entry, kTableSize> kTable = MakeTable();

void LibrarySines(const long double* x, double* y)
{
  for (int k = 0; k < 4; ++k)
    y[k] = static_cast<double>(sinl(x[k]));
}

void LibraryHarmonicSines(long double phase, double* y)
{
  const long double pi = static_cast<long double>(3.141592653589793);
  long double x[4];
  for (int k = 0; k < 4; ++k)
    x[k] = ((phase * static_cast<long double>(k + 1)) * pi) * 2.0L;
  LibrarySines(x, y);
}
} // namespace sine_detail

namespace
{
// Found when the module loads, not on the audio thread; the check covers the
// operating system's support for the AVX registers as well.
const bool kCpuHasAvx = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") != 0;
}();
} // namespace

bool CpuHasAvx() { return kCpuHasAvx; }

void SinNarrowed4(const long double* x, double* y)
{
  using sine_detail::V2d;
  double hi[4], lo[4];
  bool fast = true;
  for (int k = 0; k < 4; ++k)
  {
    sine_detail::Split(x[k], hi[k], lo[k]);
    fast = fast && std::fabs(hi[k]) <= kFastSineLimit && std::fabs(hi[k]) >= kFastSineFloor;
  }
  if (!fast)
  {
    sine_detail::LibrarySines(x, y);
    return;
  }
  const V2d ha = {hi[0], hi[1]}, hb = {hi[2], hi[3]};
  _mm_storeu_pd(y, sine_detail::SinPair(ha, V2d{lo[0], lo[1]}, ha * sine_detail::kInvStep + sine_detail::kRound));
  _mm_storeu_pd(y + 2, sine_detail::SinPair(hb, V2d{lo[2], lo[3]}, hb * sine_detail::kInvStep + sine_detail::kRound));
}
} // namespace sonderlow
