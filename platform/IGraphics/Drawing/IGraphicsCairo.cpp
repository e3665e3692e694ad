/*
 * Draws the editor into an ARGB image in memory and hands the changed pixel areas to
 * PresentBuffer. DrawResize builds the image and a context scaled so that the drawing methods work
 * in layout units. A frame runs from BeginFrame through PrepareRegion, the drawing calls and
 * CompleteRegion for a region, to EndFrame. Without a context the drawing methods do nothing.
 * Fonts take a separate path: LoadAPIFont gets a face from a process-wide cache and keeps a
 * reference with its metrics, and text can be measured before any image exists.
 */
#include "IGraphicsCairo.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace iplug
{
namespace igraphics
{
namespace
{
// Cairo font faces made from font data, by font id, shared by every context
// of the process and never freed (the FreeType faces under them need their
// library and data for as long as any context may draw).
struct FontFaceCache
{
  // Guards the library handle and the map. It is held while a face is made, so two editors loading
  // the same font cannot both create it.
  std::mutex mutex;
  FT_Library library = nullptr;
  struct Entry
  {
    // FreeType reads a memory face straight from these bytes without copying them, so the entry
    // shares their ownership.
    std::shared_ptr<const std::vector<unsigned char>> data;
    FT_Face ftFace = nullptr;
    cairo_font_face_t* face = nullptr;
  };
  std::map<std::string, Entry> faces;
};

FontFaceCache& GetFontFaceCache()
{
  // Held by pointer so that no destructor runs at process exit; initialising the static is
  // thread-safe.
  static FontFaceCache* cache = new FontFaceCache;
  return *cache;
}

// Outlines as designed, no hinting, metrics that scale linearly: the layout
// must not depend on the draw scale.
cairo_font_options_t* MakeFontOptions()
{
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  return o;
}

cairo_scaled_font_t* MakeScaledFont(cairo_font_face_t* face, double em)
{
  // The identity matrix keeps measurements in layout units, whatever the scale of the image. Cairo
  // reports failure through the returned object's status rather than by null, so callers check the
  // status and destroy the object either way.
  cairo_matrix_t fontMatrix, ctm;
  cairo_matrix_init_scale(&fontMatrix, em, em);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* o = MakeFontOptions();
  cairo_scaled_font_t* sf = cairo_scaled_font_create(face, &fontMatrix, &ctm, o);
  cairo_font_options_destroy(o);
  return sf;
}

constexpr double kDegToRad = M_PI / 180.0;
} // namespace

IGraphicsCairo::IGraphicsCairo(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
  : IGraphics(dlg, w, h, fps, scale)
{
}

cairo_font_face_t* IGraphicsCairo::GetFallbackFont()
{
  // Made only when a text needs it: the system's font lookup stays out of
  // the way while the editor's own font is there.
  if (mFallbackFont)
    return mFallbackFont;
  mFallbackFont = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // Measured at an em of 1, so that the metrics can be multiplied by any em size later. If this
  // fails, mFallbackMetrics keeps its earlier value.
  cairo_scaled_font_t* sf = MakeScaledFont(mFallbackFont, 1.0);
  if (cairo_scaled_font_status(sf) == CAIRO_STATUS_SUCCESS)
  {
    cairo_font_extents_t e;
    cairo_scaled_font_extents(sf, &e);
    if (e.ascent + e.descent > 0.0)
      mFallbackMetrics = FontMetrics{e.ascent, e.descent, e.height};
  }
  cairo_scaled_font_destroy(sf);
  return mFallbackFont;
}

IGraphicsCairo::~IGraphicsCairo()
{
  // The font calls below drop only this object's references; faces in the shared cache live on
  // through the cache's own.
  DestroyBuffer();
  for (auto& f : mFonts)
    cairo_font_face_destroy(f.second);
  if (mFallbackFont)
    cairo_font_face_destroy(mFallbackFont);
}

void IGraphicsCairo::DestroyBuffer()
{
  if (mContext)
    cairo_destroy(mContext);
  if (mSurface)
    cairo_surface_destroy(mSurface);
  // Null pointers mark the absence of a buffer, which BeginFrame, the drawing methods and GetPixel
  // test for.
  mContext = nullptr;
  mSurface = nullptr;
}

void IGraphicsCairo::DrawResize()
{
  // The old buffer goes first, so each early return below leaves both pointers null and not a
  // buffer of the wrong size.
  DestroyBuffer();
  const int w = WindowWidth() * GetScreenScale();
  const int h = WindowHeight() * GetScreenScale();
  if (w <= 0 || h <= 0)
    return;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
  {
    // Nothing is drawn until a later resize manages to make the buffer.
    cairo_surface_destroy(s);
    return;
  }
  cairo_t* cr = cairo_create(s);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
  {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return;
  }
  const double scale = GetTotalScale();
  cairo_scale(cr, scale, scale);
  cairo_font_options_t* o = MakeFontOptions();
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  // Stored only once both objects are good, so the members are either both set or both null.
  mSurface = s;
  mContext = cr;
}

bool IGraphicsCairo::BeginFrame()
{
  // PrepareRegion, CompleteRegion and EndFrame use the context or surface without testing it, so
  // they may run only after this has returned true.
  return mContext != nullptr;
}

void IGraphicsCairo::PrepareRegion(const IRECT& r)
{
  // Clipping can only shrink the current clip. The restore in CompleteRegion undoes it; without
  // that, the next region would be cut down to its overlap with this one.
  cairo_save(mContext);
  cairo_rectangle(mContext, r.L, r.T, r.W(), r.H());
  cairo_clip(mContext);
}

void IGraphicsCairo::CompleteRegion(const IRECT& r)
{
  (void)r;
  cairo_restore(mContext);
}

void IGraphicsCairo::EndFrame(const IRECTList& areas)
{
  // Finishes any pending drawing before the pixels are read.
  cairo_surface_flush(mSurface);
  const float scale = GetTotalScale();
  IRECTList pixels;
  for (const IRECT& a : areas)
  {
    // Edges are rounded outward so that partly covered pixels are presented too. At a scale of
    // 1.5, an area from 11 to 21 becomes 16.5 to 31.5 and is presented as 16 to 32.
    const IRECT p = a.GetScaled(scale);
    pixels.Add(IRECT(std::floor(p.L), std::floor(p.T), std::ceil(p.R), std::ceil(p.B)));
  }
  PresentBuffer(pixels);
}

void IGraphicsCairo::SetSource(const IColor& c)
{
  // Cairo takes colour that is not premultiplied here and applies the alpha itself.
  cairo_set_source_rgba(mContext, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

void IGraphicsCairo::FillRect(const IColor& color, const IRECT& b)
{
  if (!mContext)
    return;
  SetSource(color);
  cairo_rectangle(mContext, b.L, b.T, b.W(), b.H());
  cairo_fill(mContext);
}

void IGraphicsCairo::DrawRect(const IColor& color, const IRECT& b, float thickness)
{
  if (!mContext)
    return;
  SetSource(color);
  // The stroke is centred on the edge, so half the thickness falls outside the rectangle.
  cairo_set_line_width(mContext, thickness);
  cairo_rectangle(mContext, b.L, b.T, b.W(), b.H());
  cairo_stroke(mContext);
}

void IGraphicsCairo::FillCircle(const IColor& color, float cx, float cy, float r)
{
  if (!mContext)
    return;
  SetSource(color);
  // An arc is joined by a line to any current point, so the path has to start empty.
  cairo_new_path(mContext);
  cairo_arc(mContext, cx, cy, r, 0.0, 2.0 * M_PI);
  cairo_fill(mContext);
}

void IGraphicsCairo::DrawCircle(const IColor& color, float cx, float cy, float r, float thickness)
{
  if (!mContext)
    return;
  SetSource(color);
  cairo_set_line_width(mContext, thickness);
  cairo_new_path(mContext);
  cairo_arc(mContext, cx, cy, r, 0.0, 2.0 * M_PI);
  cairo_stroke(mContext);
}

void IGraphicsCairo::DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, float thickness)
{
  // Cairo raises an end angle below the start by full turns, so a range from 0 to -90 would be
  // drawn as 0 to 270. Such ranges are skipped instead.
  if (!mContext || a2 <= a1)
    return;
  SetSource(color);
  cairo_set_line_width(mContext, thickness);
  cairo_new_path(mContext);
  // Cairo's angles start at +x; ours start straight up. Both turn clockwise on screen.
  cairo_arc(mContext, cx, cy, r, (a1 - 90.0) * kDegToRad, (a2 - 90.0) * kDegToRad);
  cairo_stroke(mContext);
}

void IGraphicsCairo::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness)
{
  if (!mContext)
    return;
  SetSource(color);
  cairo_set_line_width(mContext, thickness);
  cairo_new_path(mContext);
  cairo_move_to(mContext, x1, y1);
  cairo_line_to(mContext, x2, y2);
  cairo_stroke(mContext);
}

void IGraphicsCairo::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3)
{
  if (!mContext)
    return;
  SetSource(color);
  cairo_new_path(mContext);
  cairo_move_to(mContext, x1, y1);
  cairo_line_to(mContext, x2, y2);
  cairo_line_to(mContext, x3, y3);
  cairo_close_path(mContext);
  cairo_fill(mContext);
}

bool IGraphicsCairo::LoadAPIFont(const char* fontID, const std::shared_ptr<const std::vector<unsigned char>>& data)
{
  // The id alone identifies a font: once it is known here or in the cache, the data passed in is
  // not looked at.
  if (mFonts.count(fontID))
    return true;

  FontFaceCache& cache = GetFontFaceCache();
  cairo_font_face_t* face = nullptr;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.faces.find(fontID);
    if (it != cache.faces.end())
    {
      face = it->second.face;
    }
    else
    {
      if (!cache.library && FT_Init_FreeType(&cache.library) != 0)
      {
        // Reset so that a later call tries to initialise the library again.
        cache.library = nullptr;
        return false;
      }
      FT_Face ftFace = nullptr;
      if (!data || data->empty() ||
          FT_New_Memory_Face(cache.library, data->data(), static_cast<FT_Long>(data->size()), 0, &ftFace) != 0)
        return false;
      // Text is scaled freely from the em size, so bitmap-only fonts are refused.
      if (!FT_IS_SCALABLE(ftFace) || ftFace->units_per_EM == 0)
      {
        FT_Done_Face(ftFace);
        return false;
      }
      // The Cairo face does not own the FreeType face. On failure both are released, the Cairo one
      // first because it refers to the other.
      face = cairo_ft_font_face_create_for_ft_face(ftFace, FT_LOAD_NO_HINTING);
      if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS)
      {
        cairo_font_face_destroy(face);
        FT_Done_Face(ftFace);
        return false;
      }
      // The cache keeps the reference from creation.
      cache.faces[fontID] = FontFaceCache::Entry{data, ftFace, face};
    }
  }

  FontMetrics m;
  cairo_scaled_font_t* sf = MakeScaledFont(face, 1.0);
  bool ok = cairo_scaled_font_status(sf) == CAIRO_STATUS_SUCCESS;
  if (ok)
  {
    cairo_font_extents_t e;
    cairo_scaled_font_extents(sf, &e);
    // EmSize divides by this sum, so a font without a positive height is refused.
    ok = e.ascent + e.descent > 0.0;
    m = FontMetrics{e.ascent, e.descent, e.height};
  }
  cairo_scaled_font_destroy(sf);
  if (!ok)
    return false;
  // This reference belongs to the object and is dropped in its destructor. Both maps are filled
  // together, so GetFontFace finds metrics for each face in mFonts.
  mFonts[fontID] = cairo_font_face_reference(face);
  mFontMetrics[fontID] = m;
  return true;
}

cairo_font_face_t* IGraphicsCairo::GetFontFace(const char* fontID, FontMetrics& metrics)
{
  auto it = mFonts.find(fontID);
  if (it == mFonts.end())
  {
    // An unknown id falls back to the system font instead of failing. Either way the caller
    // borrows the face and must not destroy it.
    cairo_font_face_t* fallback = GetFallbackFont();
    metrics = mFallbackMetrics;
    return fallback;
  }
  metrics = mFontMetrics[fontID];
  return it->second;
}

double IGraphicsCairo::EmSize(const IText& text, const FontMetrics& m)
{
  // A text's size means ascent plus descent, not the em. With an ascent of 0.9 and a descent of
  // 0.3, size 12 gives an em of 12 / 1.2 = 10.
  return text.mSize / (m.ascent + m.descent);
}

IRECT IGraphicsCairo::TextBox(const IText& text, double width, double height, const IRECT& b) const
{
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  float x = b.L, y = b.T;
  switch (text.mAlign)
  {
    case EAlign::Near: x = b.L; break;
    // Text wider than the bounds spills equally on both sides: 120 wide in 100 to 200 gives 90 to
    // 210.
    case EAlign::Center: x = b.MW() - 0.5f * w; break;
    case EAlign::Far: x = b.R - w; break;
  }
  switch (text.mVAlign)
  {
    case EVAlign::Top: y = b.T; break;
    case EVAlign::Middle: y = b.MH() - 0.5f * h; break;
    case EVAlign::Bottom: y = b.B - h; break;
  }
  return IRECT(x, y, x + w, y + h);
}

float IGraphicsCairo::MeasureText(const IText& text, const char* str, IRECT& bounds)
{
  // The bounds go in as the area to align within and come out as the text's box. Empty text gives
  // zero width but still a full line height, so a strip sized from it does not collapse.
  FontMetrics m;
  cairo_font_face_t* face = GetFontFace(text.mFont, m);
  const double em = EmSize(text, m);
  double width = 0.0;
  cairo_scaled_font_t* sf = MakeScaledFont(face, em);
  if (cairo_scaled_font_status(sf) == CAIRO_STATUS_SUCCESS && str && str[0])
  {
    cairo_text_extents_t te;
    cairo_scaled_font_text_extents(sf, str, &te);
    // The advance, unlike the inked extent, includes leading and trailing spaces.
    width = te.x_advance;
  }
  cairo_scaled_font_destroy(sf);
  bounds = TextBox(text, width, m.height * em, bounds);
  return static_cast<float>(width);
}

void IGraphicsCairo::DrawText(const IText& text, const char* str, const IRECT& bounds)
{
  if (!mContext || !str || !str[0])
    return;
  FontMetrics m;
  cairo_font_face_t* face = GetFontFace(text.mFont, m);
  const double em = EmSize(text, m);
  IRECT box = bounds;
  MeasureText(text, str, box);
  // The line height can exceed ascent plus descent, so the baseline is set separately for each
  // alignment. For the middle, with an ascent of 0.9, a descent of 0.3 and an em of 10, it lies 3
  // below the centre, and the text reaches 6 above and 6 below.
  double baseline = box.T + m.ascent * em;
  if (text.mVAlign == EVAlign::Bottom)
    baseline = box.B - m.descent * em;
  else if (text.mVAlign == EVAlign::Middle)
    baseline = box.MH() + 0.5 * (m.ascent - m.descent) * em;

  cairo_save(mContext);
  cairo_set_font_face(mContext, face);
  cairo_set_font_size(mContext, em);
  SetSource(text.mFGColor);
  cairo_move_to(mContext, box.L, baseline);
  cairo_show_text(mContext, str);
  // The path is not part of the saved state, so the point left after the text must be cleared by
  // hand.
  cairo_new_path(mContext);
  cairo_restore(mContext);
}

IColor IGraphicsCairo::GetPixel(int x, int y) const
{
  if (!mSurface)
    return IColor(0, 0, 0, 0);
  cairo_surface_flush(mSurface);
  const int w = cairo_image_surface_get_width(mSurface);
  const int h = cairo_image_surface_get_height(mSurface);
  if (x < 0 || y < 0 || x >= w || y >= h)
    return IColor(0, 0, 0, 0);
  // Rows are a stride apart, which may be more than four bytes per pixel times the width.
  const unsigned char* row = cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
  uint32_t px;
  std::memcpy(&px, row + 4 * x, 4);
  const int a = static_cast<int>(px >> 24);
  // Stored colours are premultiplied by alpha, so this divides it out with rounding: a stored 64
  // at alpha 128 gives (64 * 255 + 64) / 128 = 128. Zero alpha gives 0 and avoids dividing by
  // zero.
  auto un = [a](uint32_t c) { return a == 0 ? 0 : static_cast<int>((c * 255 + a / 2) / a); };
  return IColor(a, un((px >> 16) & 0xff), un((px >> 8) & 0xff), un(px & 0xff));
}

bool IGraphicsCairo::WritePNG(const char* path)
{
  // Run first so that pending changes reach the image before it is written.
  OnDrawTick();
  if (!mSurface || !path)
    return false;
  cairo_surface_flush(mSurface);
  return cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}
} // namespace igraphics
} // namespace iplug
