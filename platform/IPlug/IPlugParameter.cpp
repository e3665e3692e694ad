/*
 * Keeps one plain value inside its range and converts it to and from the normalised 0 to 1 scale
 * and display text. Writes pass through Constrain and end in one atomic store; conversions go
 * through the shape object, with clipping around it. InitDouble sets range, default and shape
 * together, and the other methods rely on them.
 */
#include "IPlugParameter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace iplug
{
namespace
{
void CopyField(char* dst, size_t size, const char* src)
{
  std::strncpy(dst, src ? src : "", size - 1);
  dst[size - 1] = '\0';
}
} // namespace

double IParam::ShapeLinear::NormalizedToValue(double n, const IParam& p) const
{
  return p.mMin + n * (p.mMax - p.mMin);
}

double IParam::ShapeLinear::ValueToNormalized(double v, const IParam& p) const
{
  return (v - p.mMin) / (p.mMax - p.mMin);
}

IParam::IParam() : mShape(new ShapeLinear) {}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape,
                        EParamUnit unit, DisplayFunc displayFunc)
{
  if (mType == kTypeNone)
    mType = kTypeDouble;

  CopyField(mName, sizeof(mName), name);
  CopyField(mLabel, sizeof(mLabel), label);
  CopyField(mGroup, sizeof(mGroup), group);

  mMin = minVal;
  // Keeps the range at least one step wide, as ShapeLinear divides by it: min 0, max 0 and step
  // 0.5 give max 0.5.
  mMax = std::max(maxVal, minVal + step);
  mStep = step;
  mDefault = defaultVal;
  mUnit = unit;
  mFlags = flags;
  mDisplayFunction = std::move(displayFunc);

  // Must follow the new limits, because Set clips against mMin and mMax.
  Set(defaultVal);

  mDisplayPrecision = 0;
  // Counts how often the step must be multiplied by 10 to become whole: 0.25, 2.5, 25 gives 2
  // decimals, and a step of 1 gives 0.
  for (double s = step; mDisplayPrecision < MAX_PARAM_DISPLAY_PRECISION && std::floor(s) != s; s *= 10.0)
    ++mDisplayPrecision;

  // Cloned because the caller's shape may be a temporary, as the default argument is; Init comes
  // last so that it can read the finished range.
  mShape.reset(shape.Clone());
  mShape->Init(*this);
}

void IParam::Set(double v)
{
  if (std::isnan(v))
    return;
  mValue.store(Constrain(v), std::memory_order_seq_cst);
}

double IParam::Constrain(double v) const
{
  if (v < mMin)
    return mMin;
  if (v > mMax)
    return mMax;
  return v;
}

double IParam::FromNormalized(double n) const
{
  // With a linear range of -10 to 10, 0.75 gives 5, while 1.5 maps to 20 and is clipped to 10.
  return Constrain(mShape->NormalizedToValue(n, *this));
}

double IParam::ToNormalized(double v) const
{
  double n = mShape->ValueToNormalized(Constrain(v), *this);
  if (n < 0.0)
    return 0.0;
  if (n > 1.0)
    return 1.0;
  return n;
}

void IParam::GetDisplayForHost(double value, bool normalized, WDL_String& display, bool withDisplayText) const
{
  (void)withDisplayText; // no display texts are declared in this system
  if (normalized)
    value = FromNormalized(value);

  if (mDisplayFunction)
  {
    mDisplayFunction(value, display);
    return;
  }

  if (value == 0.0)
    value = 0.0; // never show "-0"

  if (mDisplayPrecision == 0)
  {
    // Values are constrained, so the rounded value fits a 32-bit integer.
    display.SetFormatted(MAX_PARAM_DISPLAY_LEN, "%d", static_cast<int>(std::round(value)));
  }
  else
  {
    display.SetFormatted(MAX_PARAM_DISPLAY_LEN, "%.*f", mDisplayPrecision, value);
  }
}

void IParam::GetDisplayForHostWithLabel(WDL_String& display, bool withDisplayText) const
{
  GetDisplayForHost(display, withDisplayText);
  display.Append(" ");
  display.Append(mLabel);
}

double IParam::StringToValue(const char* text) const
{
  // Text without a leading number reads as 0 and is then clipped, so "abc" gives 20 in a range of
  // 20 to 100.
  return Constrain(std::atof(text ? text : ""));
}
} // namespace iplug
