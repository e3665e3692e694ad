// The nineteen parameters: declarations, value semantics, texts and parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "SonderlowProbe.h"

namespace
{
struct Decl
{
  int idx;
  const char* name;
  double def, min, max;
  const char* label;
  int precision;
  // (def - min) / (max - min), written as a fraction. For Gate that is 10.5 / 19 = 21/38, for F4
  // fade 8.5 / 30 = 17/60.
  double normDefault;
  // The default as text at the given precision, without the label.
  const char* display;
};

// The declaration test walks these rows and not the parameter indices, so a new parameter is
// checked once it has a row here.
const Decl kDecls[] = {
  {kF1, "F1", 25, 0, 100, "%", 2, 0.25, "25.00"},
  {kF2, "F2", 25, 0, 100, "%", 2, 0.25, "25.00"},
  {kF3, "F3", 25, 0, 100, "%", 2, 0.25, "25.00"},
  {kF4, "F4", 25, 0, 100, "%", 2, 0.25, "25.00"},
  {kGate, "Gate", 11.5, 1, 20, "", 1, 21.0 / 38.0, "11.5"},
  {kAttackSpeed, "Attack Speed", 3.5, 1, 10, "", 1, 5.0 / 18.0, "3.5"},
  {kReleaseSpeed, "Release Speed", 5.5, 1, 10, "", 1, 0.5, "5.5"},
  {kSlide, "Slide", 4, 1, 20, "", 1, 3.0 / 19.0, "4.0"},
  {kRangeLow, "RangeLow", 83, 20, 200, "", 0, 0.35, "83"},
  {kRangeHigh, "RangeHigh", 14, 5, 50, "", 0, 0.2, "14"},
  {kOctave, "Octave", 4, 1, 7, "", 0, 0.5, "4"},
  {kResponse, "Response", 0, 0, 100, "%", 0, 0.0, "0"},
  {kAttackLength, "Attack Length", 2, 1, 20, "", 1, 1.0 / 19.0, "2.0"},
  {kDecayLength, "Decay Length", 8, 1, 20, "", 1, 7.0 / 19.0, "8.0"},
  {kAttackPeak, "Attack Peak", 10, 0, 30, "", 1, 1.0 / 3.0, "10.0"},
  {kF1Fade, "F1 fade", 14, 0, 30, "", 2, 7.0 / 15.0, "14.00"},
  {kF2Fade, "F2 fade", 22, 0, 30, "", 2, 11.0 / 15.0, "22.00"},
  {kF3Fade, "F3 fade", 7.5, 0, 30, "", 2, 0.25, "7.50"},
  {kF4Fade, "F4 fade", 8.5, 0, 30, "", 2, 17.0 / 60.0, "8.50"},
};

// v is a plain value unless normalized is set; with the flag, 0.35 on RangeLow is first turned
// into 83.
std::string Display(const IParam& p, double v, bool normalized = false)
{
  WDL_String s;
  p.GetDisplayForHost(v, normalized, s);
  return s.Get();
}
} // namespace

TEST(Params, DeclarationsAndDefaults)
{
  auto plug = NewPlug();
  ASSERT_EQ(plug->NParams(), kNumParams);
  // The indices just outside the range at both ends answer null, so a caller can test the pointer
  // instead of the index.
  EXPECT_EQ(plug->GetParam(-1), nullptr);
  EXPECT_EQ(plug->GetParam(kNumParams), nullptr);
  for (const Decl& d : kDecls)
  {
    SCOPED_TRACE(d.name);
    const IParam* p = plug->GetParam(d.idx);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), d.name);
    EXPECT_STREQ(p->GetLabel(), d.label);
    EXPECT_STREQ(p->GetGroup(), "");
    EXPECT_EQ(p->Type(), IParam::kTypeDouble);
    EXPECT_EQ(p->Unit(), 21);
    EXPECT_EQ(p->GetFlags(), 0);
    EXPECT_TRUE(p->GetCanAutomate());
    EXPECT_EQ(p->GetMin(), d.min);
    EXPECT_EQ(p->GetMax(), d.max);
    EXPECT_EQ(p->GetDefault(), d.def);
    EXPECT_EQ(p->Value(), d.def);
    EXPECT_EQ(p->GetDisplayPrecision(), d.precision);
    // A small tolerance, because fractions such as 21/38 have no exact binary form and the two
    // ways of computing them may differ in the last bit.
    EXPECT_NEAR(p->GetDefault(true), d.normDefault, 1e-15);
    EXPECT_NEAR(p->GetNormalized(), d.normDefault, 1e-15);
    EXPECT_EQ(Display(*p, p->Value()), d.display);
  }
}

TEST(Params, TextWithLabel)
{
  auto plug = NewPlug();
  WDL_String s;
  plug->GetParam(kF1)->GetDisplayForHostWithLabel(s);
  EXPECT_STREQ(s.Get(), "25.00 %");
  plug->GetParam(kGate)->GetDisplayForHostWithLabel(s);
  // The space before the label is written even when the label is empty, which leaves it at the end
  // of the text.
  EXPECT_STREQ(s.Get(), "11.5 ");
  plug->GetParam(kResponse)->GetDisplayForHostWithLabel(s);
  EXPECT_STREQ(s.Get(), "0 %");
}

TEST(Params, UndeclaredObject)
{
  // An object that was never given a declaration still has a usable range, 0 to 1, and sits at 0.
  IParam p;
  EXPECT_EQ(p.Type(), IParam::kTypeNone);
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 1.0);
  EXPECT_EQ(p.GetStep(), 1.0);
  EXPECT_EQ(p.Value(), 0.0);
  EXPECT_EQ(p.Unit(), 21);
}

TEST(Params, DisplayPrecisionAndMaximumFromStep)
{
  IParam p;
  // The maximum of 0.1 is less than 0.0 + 1.0, so it becomes 1.0.
  p.InitDouble("x", 0.5, 0.0, 0.1, 1.0); // maximum below minimum + step is raised
  EXPECT_EQ(p.GetMax(), 1.0);
  IParam q;
  // The number of decimals follows from the step; 1e-9 would ask for nine.
  q.InitDouble("y", 0.0, 0.0, 1.0, 1e-9); // never more than 6 decimals
  EXPECT_EQ(q.GetDisplayPrecision(), 6);
}

TEST(Params, NormalisedRoundTrip)
{
  auto plug = NewPlug();
  IParam* rl = plug->GetParam(kRangeLow);
  rl->SetNormalized(0.35);
  EXPECT_EQ(rl->Value(), 83.0);
  rl->SetNormalized(0.351);
  // 20 + 0.351 * 180 = 83.18. The stored value keeps its fraction and the rounding happens in the
  // text, as the next line shows.
  EXPECT_NEAR(rl->Value(), 83.18, 1e-9); // not rounded to the step
  EXPECT_EQ(Display(*rl, rl->Value()), "83");
  EXPECT_EQ(Display(*rl, 83.6), "84");
  // A half is rounded away from zero. Rounding to even, the usual result of printf, would show 82.
  EXPECT_EQ(Display(*rl, 82.5), "83");
  EXPECT_EQ(Display(*rl, 0.35, true), "83");
  EXPECT_EQ(rl->ToNormalized(83.0), 0.35);
  EXPECT_EQ(rl->ToNormalized(200.0), 1.0);
  // 10 lies below the minimum of 20 and is clipped, not mapped to a negative number.
  // FromNormalized clips its argument in the same way further down.
  EXPECT_EQ(rl->ToNormalized(10.0), 0.0);
  EXPECT_EQ(rl->FromNormalized(0.5), 110.0);
  EXPECT_EQ(rl->FromNormalized(-3.0), 20.0);
  EXPECT_EQ(rl->FromNormalized(7.0), 200.0);
}

TEST(Params, NegativeZeroShownPositive)
{
  auto plug = NewPlug();
  // printf alone would write "-0" for a negative zero, so the sign has to be removed before or
  // after formatting.
  EXPECT_EQ(Display(*plug->GetParam(kResponse), -0.0), "0");
  EXPECT_EQ(Display(*plug->GetParam(kF1), -0.0), "0.00");
}

TEST(Params, SetClipsAndRefusesNaN)
{
  auto plug = NewPlug();
  IParam* f1 = plug->GetParam(kF1);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { double in; double expected; } cases[] = {
    {150.0, 100.0}, {-3.0, 0.0}, {inf, 100.0}, {-inf, 0.0}, {nan, 0.0 /* unchanged below */}, {42.5, 42.5}};
  // The value before each Set. A NaN must leave it as it was: the row before it ends at 0.0, and
  // so that is what remains.
  double last = f1->Value();
  for (const Case& c : cases)
  {
    f1->Set(c.in);
    // Asked with isnan because a NaN compares unequal to everything, itself included.
    if (std::isnan(c.in))
      EXPECT_EQ(f1->Value(), last);
    else
      EXPECT_EQ(f1->Value(), c.expected);
    last = f1->Value();
  }
  // The last row left 42.5, and the normalised setter must refuse NaN just as Set does.
  f1->SetNormalized(nan);
  EXPECT_EQ(f1->Value(), 42.5);
  f1->SetNormalized(inf);
  EXPECT_EQ(f1->Value(), 100.0);
}

TEST(Params, ParsingTexts)
{
  auto plug = NewPlug();
  // Text without a leading number reads as 0 and is then clipped, giving 0 for F1, 1 for Gate and
  // 20 for RangeLow. Leading blanks are skipped and trailing text is ignored. 12.345 keeps more
  // decimals than Gate displays.
  struct Case { int idx; const char* text; double value; } cases[] = {
    {kF1, "150", 100.0},      {kF1, "25.00 %", 25.0}, {kF1, "abc", 0.0},
    {kF1, "", 0.0},           {kGate, "abc", 1.0},    {kGate, "", 1.0},
    {kRangeLow, "abc", 20.0}, {kGate, "12.345", 12.345}, {kF1, "  7.5xyz", 7.5},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plug->GetParam(c.idx)->StringToValue(c.text), c.value);
  }
  EXPECT_EQ(plug->GetParam(kF1)->ToNormalized(plug->GetParam(kF1)->StringToValue("150")), 1.0);
  EXPECT_EQ(Display(*plug->GetParam(kGate), 12.345), "12.3");
  // A text that reads as not-a-number reports it, so that no caller stores it.
  EXPECT_TRUE(std::isnan(plug->GetParam(kF1)->StringToValue("nan")));
}
