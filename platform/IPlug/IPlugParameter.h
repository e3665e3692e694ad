#pragma once
// A plug-in parameter: a real value in its own units, held atomically so that
// the audio thread and the user-interface thread may both read and write it.
#include <atomic>
#include <functional>
#include <memory>

#include "IPlugConstants.h"
#include "../WDL/wdlstring.h"

namespace iplug
{
class IParam
{
public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

  // Unit kinds; only kUnitCustom (21), which undeclared parameters also hold, is used here.
  enum EParamUnit
  {
    kUnitPercentage, kUnitSeconds, kUnitMilliseconds, kUnitSamples, kUnitDB, kUnitLinearGain,
    kUnitPan, kUnitPhase, kUnitDegrees, kUnitMeters, kUnitHz, kUnitRatio, kUnitBPM, kUnitBeats,
    kUnitOctaves, kUnitSemitones, kUnitCents, kUnitCounts, kUnitChannels, kUnitAbsCents,
    kUnitCoefficient, kUnitCustom
  };
  static_assert(kUnitCustom == 21, "unit kind 21 is the one this plug-in relies on");

  enum EFlags
  {
    kFlagsNone = 0,
    kFlagCannotAutomate = 0x1,
    kFlagStepped = 0x2,
    kFlagNegateDisplay = 0x4,
    kFlagSignDisplay = 0x8,
    kFlagMeta = 0x10
  };

  using DisplayFunc = std::function<void(double, WDL_String&)>;

  // Maps between normalised and plain values.
  struct Shape
  {
    virtual ~Shape() = default;
    virtual Shape* Clone() const = 0;
    virtual void Init(const IParam&) {}
    virtual double NormalizedToValue(double n, const IParam& p) const = 0;
    virtual double ValueToNormalized(double v, const IParam& p) const = 0;
  };

  struct ShapeLinear : Shape
  {
    Shape* Clone() const override { return new ShapeLinear(*this); }
    double NormalizedToValue(double n, const IParam& p) const override;
    double ValueToNormalized(double v, const IParam& p) const override;
  };

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = 0, const char* group = "",
                  const Shape& shape = ShapeLinear(), EParamUnit unit = kUnitCustom,
                  DisplayFunc displayFunc = nullptr);

  // Plain value, sequentially consistent.
  double Value() const { return mValue.load(std::memory_order_seq_cst); }
  // Stores Constrain(v); a NaN is refused and leaves the value as it was.
  void Set(double v);
  void SetNormalized(double n) { Set(FromNormalized(n)); }
  double GetNormalized() const { return ToNormalized(Value()); }

  // Clips to [min, max]; a NaN comes back unchanged.
  double Constrain(double v) const;
  double FromNormalized(double n) const;
  double ToNormalized(double v) const;
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }

  void GetDisplayForHost(double value, bool normalized, WDL_String& display, bool withDisplayText = true) const;
  void GetDisplayForHost(WDL_String& display, bool withDisplayText = true) const
  {
    GetDisplayForHost(Value(), false, display, withDisplayText);
  }
  void GetDisplayForHostWithLabel(WDL_String& display, bool withDisplayText = true) const;
  // The constrained value of atof(text); NaN when the text reads as not-a-number.
  double StringToValue(const char* text) const;

  const char* GetName() const { return mName; }
  const char* GetNameForHost() const { return mName; }
  const char* GetLabel() const { return mLabel; }
  const char* GetLabelForHost() const { return mLabel; }
  const char* GetGroup() const { return mGroup; }
  const char* GetGroupForHost() const { return mGroup; }
  EParamType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  int GetFlags() const { return mFlags; }
  bool GetCanAutomate() const { return !(mFlags & kFlagCannotAutomate); }
  bool GetStepped() const { return mFlags & kFlagStepped; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  const Shape* GetShape() const { return mShape.get(); }

private:
  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  std::atomic<double> mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  int mFlags = 0;
  char mName[MAX_PARAM_NAME_LEN] = {};
  char mLabel[MAX_PARAM_LABEL_LEN] = {};
  char mGroup[MAX_PARAM_GROUP_LEN] = {};
  std::unique_ptr<Shape> mShape;
  DisplayFunc mDisplayFunction;
};
} // namespace iplug
