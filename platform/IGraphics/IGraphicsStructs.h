#pragma once
// Small value types of the graphics layer: rectangles, colours, patterns,
// texts, mouse modifiers and the vector-control style.
#include <algorithm>
#include <cmath>
#include <vector>

namespace iplug
{
namespace igraphics
{
constexpr int kNoParameter = -1;
constexpr int kNoTag = -1;

enum class EAlign { Near = 0, Center = 1, Far = 2 };
enum class EVAlign { Top = 0, Middle = 1, Bottom = 2 };
enum class EDirection { Vertical = 0, Horizontal = 1 };
enum class EUIResizerMode { Scale = 0, Size = 1 };

// Pointer shapes the platform can show.
enum class ECursor { ARROW, IBEAM, WAIT, CROSS, UPARROW, SIZENWSE, SIZENESW, SIZEWE, SIZENS, SIZEALL, INO, HAND };

// A rectangle as left, top, right, bottom; y grows downwards.
struct IRECT
{
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  IRECT() = default;
  IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }
  bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }
  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
  bool operator!=(const IRECT& o) const { return !(*this == o); }

  // Includes the left and top edges, excludes the right and bottom ones.
  bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  bool Contains(const IRECT& o) const { return o.L >= L && o.R <= R && o.T >= T && o.B <= B; }
  // True when the interiors overlap: neighbours sharing an edge do not.
  bool Intersects(const IRECT& o) const { return o.L < R && L < o.R && o.T < B && T < o.B; }
  IRECT Intersect(const IRECT& o) const
  {
    if (!Intersects(o))
      return IRECT();
    return IRECT(std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B));
  }
  IRECT Union(const IRECT& o) const
  {
    if (Empty())
      return o;
    if (o.Empty())
      return *this;
    return IRECT(std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B));
  }

  // A w by h rectangle centred in this one; a height of 0 or less makes a square.
  IRECT GetCentredInside(float w, float h = 0.f) const
  {
    if (h <= 0.f)
      h = w;
    const float x = MW(), y = MH();
    return IRECT(x - 0.5f * w, y - 0.5f * h, x + 0.5f * w, y + 0.5f * h);
  }
  IRECT GetHShifted(float x) const { return IRECT(L + x, T, R + x, B); }
  IRECT GetVShifted(float y) const { return IRECT(L, T + y, R, B + y); }
  IRECT GetFromTop(float h) const { return IRECT(L, T, R, T + h); }
  IRECT GetFromBottom(float h) const { return IRECT(L, B - h, R, B); }
  IRECT GetFromLeft(float w) const { return IRECT(L, T, L + w, B); }
  IRECT GetFromRight(float w) const { return IRECT(R - w, T, R, B); }
  IRECT GetReducedFromTop(float h) const { return IRECT(L, T + h, R, B); }
  IRECT GetReducedFromBottom(float h) const { return IRECT(L, T, R, B - h); }
  IRECT GetMidHPadded(float halfW) const { return IRECT(MW() - halfW, T, MW() + halfW, B); }
  // Scaled about its centre.
  IRECT GetScaledAboutCentre(float f) const
  {
    const float hw = 0.5f * W() * f, hh = 0.5f * H() * f;
    return IRECT(MW() - hw, MH() - hh, MW() + hw, MH() + hh);
  }
  IRECT GetScaled(float f) const { return IRECT(L * f, T * f, R * f, B * f); }
  // The smallest rectangle of whole pixels at this many pixels per unit that holds this one.
  IRECT GetPixelAligned(float scale) const
  {
    return IRECT(std::floor(L * scale) / scale, std::floor(T * scale) / scale,
                 std::ceil(R * scale) / scale, std::ceil(B * scale) / scale);
  }
};

// Rectangles to redraw; one that another already covers is not kept twice.
class IRECTList
{
public:
  void Add(const IRECT& r)
  {
    if (r.W() <= 0.f || r.H() <= 0.f)
      return;
    for (const IRECT& e : mRects)
      if (e.Contains(r))
        return;
    mRects.erase(std::remove_if(mRects.begin(), mRects.end(), [&r](const IRECT& e) { return r.Contains(e); }),
                 mRects.end());
    mRects.push_back(r);
  }
  int Size() const { return static_cast<int>(mRects.size()); }
  const IRECT& Get(int i) const { return mRects[static_cast<size_t>(i)]; }
  void Clear() { mRects.clear(); }
  IRECT Bounds() const
  {
    IRECT u;
    for (const IRECT& r : mRects)
      u = u.Union(r);
    return u;
  }
  std::vector<IRECT>::const_iterator begin() const { return mRects.begin(); }
  std::vector<IRECT>::const_iterator end() const { return mRects.end(); }

private:
  std::vector<IRECT> mRects;
};

// A colour as alpha, red, green, blue, each 0 to 255.
struct IColor
{
  int A = 255, R = 0, G = 0, B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  constexpr bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
  constexpr bool operator!=(const IColor& o) const { return !(*this == o); }
};

constexpr IColor COLOR_TRANSPARENT(0, 0, 0, 0);
constexpr IColor COLOR_TRANSLUCENT(10, 0, 0, 0);
constexpr IColor COLOR_BLACK(255, 0, 0, 0);
constexpr IColor COLOR_GRAY(255, 127, 127, 127);
constexpr IColor COLOR_LIGHT_GRAY(255, 240, 240, 240);
constexpr IColor COLOR_MID_GRAY(255, 200, 200, 200);
constexpr IColor COLOR_DARK_GRAY(255, 70, 70, 70);
constexpr IColor COLOR_WHITE(255, 255, 255, 255);
constexpr IColor COLOR_RED(255, 255, 0, 0);
constexpr IColor COLOR_GREEN(255, 0, 255, 0);
constexpr IColor COLOR_BLUE(255, 0, 0, 255);

constexpr IColor DEFAULT_BGCOLOR = COLOR_TRANSPARENT;
constexpr IColor DEFAULT_FGCOLOR = COLOR_MID_GRAY;
constexpr IColor DEFAULT_PRCOLOR = COLOR_LIGHT_GRAY;
constexpr IColor DEFAULT_FRCOLOR = COLOR_DARK_GRAY;
constexpr IColor DEFAULT_HLCOLOR = COLOR_TRANSLUCENT;
constexpr IColor DEFAULT_SHCOLOR(60, 0, 0, 0);
constexpr IColor DEFAULT_X1COLOR = COLOR_BLACK;
constexpr IColor DEFAULT_X2COLOR = COLOR_GREEN;
constexpr IColor DEFAULT_X3COLOR = COLOR_BLUE;
constexpr IColor DEFAULT_TEXT_FGCOLOR = COLOR_BLACK;
constexpr IColor DEFAULT_TEXTENTRY_BGCOLOR = COLOR_WHITE;
constexpr IColor DEFAULT_TEXTENTRY_FGCOLOR = COLOR_BLACK;

// How a shape is filled; only solid colours are drawn by this layer.
enum class EPatternType { Solid };

struct IPattern
{
  EPatternType mType = EPatternType::Solid;
  IColor mColor;

  IPattern(const IColor& color) : mColor(color) {} // NOLINT: a colour stands for its solid pattern
  static IPattern CreateSolid(const IColor& color) { return IPattern(color); }
  const IColor& GetStopColor() const { return mColor; }
};

constexpr float DEFAULT_TEXT_SIZE = 14.f;
constexpr const char* DEFAULT_FONT = "Roboto-Regular";

// How a text is drawn. The size is the font's line height (ascent plus
// descent) in editor units; a text without a font id uses DEFAULT_FONT.
struct IText
{
  float mSize = DEFAULT_TEXT_SIZE;
  IColor mFGColor = DEFAULT_TEXT_FGCOLOR;
  char mFont[64] = {};
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  float mAngle = 0.f;
  IColor mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
  IColor mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;

  IText(float size = DEFAULT_TEXT_SIZE, const IColor& color = DEFAULT_TEXT_FGCOLOR, const char* fontID = nullptr,
        EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, float angle = 0.f,
        const IColor& teBGColor = DEFAULT_TEXTENTRY_BGCOLOR, const IColor& teFGColor = DEFAULT_TEXTENTRY_FGCOLOR)
    : mSize(size), mFGColor(color), mAlign(align), mVAlign(valign), mAngle(angle), mTextEntryBGColor(teBGColor),
      mTextEntryFGColor(teFGColor)
  {
    SetFont(fontID && fontID[0] ? fontID : DEFAULT_FONT);
  }
  IText(float size, EVAlign valign, const IColor& color = DEFAULT_TEXT_FGCOLOR)
    : IText(size, color, nullptr, EAlign::Center, valign)
  {
  }

  void SetFont(const char* fontID)
  {
    size_t i = 0;
    for (; fontID[i] && i + 1 < sizeof(mFont); ++i)
      mFont[i] = fontID[i];
    mFont[i] = '\0';
  }
};

const IText DEFAULT_LABEL_TEXT{DEFAULT_TEXT_SIZE + 5.f, EVAlign::Top};
const IText DEFAULT_VALUE_TEXT{DEFAULT_TEXT_SIZE, EVAlign::Bottom};

// The buttons and keys held at a mouse event.
struct IMouseMod
{
  bool L = false; // left button
  bool R = false; // right button, or a click the platform counts as one
  bool S = false; // Shift
  bool C = false; // Control
  bool A = false; // Alt (Option)

  IMouseMod(bool l = false, bool r = false, bool s = false, bool c = false, bool a = false)
    : L(l), R(r), S(s), C(c), A(a)
  {
  }
};

// Indices into a vector control's colours.
enum EVColor { kBG = 0, kFG, kPR, kFR, kHL, kSH, kX1, kX2, kX3, kNumVColors };

struct IVColorSpec
{
  IColor mColors[kNumVColors];

  IVColorSpec()
    : mColors{DEFAULT_BGCOLOR, DEFAULT_FGCOLOR, DEFAULT_PRCOLOR, DEFAULT_FRCOLOR, DEFAULT_HLCOLOR,
              DEFAULT_SHCOLOR, DEFAULT_X1COLOR, DEFAULT_X2COLOR, DEFAULT_X3COLOR}
  {
  }
  const IColor& GetColor(EVColor c) const { return mColors[c]; }
};

constexpr bool DEFAULT_HIDE_CURSOR = true;
constexpr bool DEFAULT_SHOW_VALUE = true;
constexpr bool DEFAULT_SHOW_LABEL = true;
constexpr bool DEFAULT_DRAW_FRAME = true;
constexpr bool DEFAULT_DRAW_SHADOWS = true;
constexpr float DEFAULT_ROUNDNESS = 0.f;
constexpr float DEFAULT_FRAME_THICKNESS = 1.f;
constexpr float DEFAULT_SHADOW_OFFSET = 3.f;
constexpr float DEFAULT_WIDGET_FRAC = 1.f;
constexpr float DEFAULT_WIDGET_ANGLE = 0.f;
constexpr double DEFAULT_GEARING = 4.0;

// The look of a vector control.
struct IVStyle
{
  bool showLabel = DEFAULT_SHOW_LABEL;
  bool showValue = DEFAULT_SHOW_VALUE;
  IVColorSpec colorSpec;
  IText labelText = DEFAULT_LABEL_TEXT;
  IText valueText = DEFAULT_VALUE_TEXT;
  bool hideCursor = DEFAULT_HIDE_CURSOR;
  bool drawFrame = DEFAULT_DRAW_FRAME;
  bool drawShadows = DEFAULT_DRAW_SHADOWS;
  float roundness = DEFAULT_ROUNDNESS;
  float frameThickness = DEFAULT_FRAME_THICKNESS;
  float shadowOffset = DEFAULT_SHADOW_OFFSET;
  float widgetFrac = DEFAULT_WIDGET_FRAC;
  float angle = DEFAULT_WIDGET_ANGLE;

  IVStyle(bool showLabel_ = DEFAULT_SHOW_LABEL, bool showValue_ = DEFAULT_SHOW_VALUE,
          const IVColorSpec& colors = IVColorSpec(), const IText& labelText_ = DEFAULT_LABEL_TEXT,
          const IText& valueText_ = DEFAULT_VALUE_TEXT, bool hideCursor_ = DEFAULT_HIDE_CURSOR,
          bool drawFrame_ = DEFAULT_DRAW_FRAME, bool drawShadows_ = DEFAULT_DRAW_SHADOWS,
          float roundness_ = DEFAULT_ROUNDNESS, float frameThickness_ = DEFAULT_FRAME_THICKNESS,
          float shadowOffset_ = DEFAULT_SHADOW_OFFSET, float widgetFrac_ = DEFAULT_WIDGET_FRAC,
          float angle_ = DEFAULT_WIDGET_ANGLE)
    : showLabel(showLabel_), showValue(showValue_), colorSpec(colors), labelText(labelText_), valueText(valueText_),
      hideCursor(hideCursor_), drawFrame(drawFrame_), drawShadows(drawShadows_), roundness(roundness_),
      frameThickness(frameThickness_), shadowOffset(shadowOffset_), widgetFrac(widgetFrac_), angle(angle_)
  {
  }
};

const IVStyle DEFAULT_STYLE = IVStyle();
} // namespace igraphics
} // namespace iplug
