#pragma once
// The drawing back end on cairo: anti-aliased shapes and FreeType text drawn
// into a frame buffer that keeps its contents from tick to tick.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../IGraphics.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace iplug
{
namespace igraphics
{
class IGraphicsCairo : public IGraphics
{
public:
  IGraphicsCairo(IGEditorDelegate& dlg, int w, int h, int fps, float scale);
  ~IGraphicsCairo() override;

  void FillRect(const IColor& color, const IRECT& bounds) override;
  void DrawRect(const IColor& color, const IRECT& bounds, float thickness = 1.f) override;
  void FillCircle(const IColor& color, float cx, float cy, float r) override;
  void DrawCircle(const IColor& color, float cx, float cy, float r, float thickness = 1.f) override;
  void DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, float thickness = 1.f) override;
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness = 1.f) override;
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3) override;
  float MeasureText(const IText& text, const char* str, IRECT& bounds) override;
  void DrawText(const IText& text, const char* str, const IRECT& bounds) override;

  // True when a font is registered here under this id (else the fallback is used).
  bool FontIsLoaded(const char* fontID) const { return mFonts.count(fontID ? fontID : "") != 0; }

  // The kept frame buffer, WindowWidth() by WindowHeight() view points in
  // device pixels (ARGB32); null while the window is closed.
  cairo_surface_t* GetBackBuffer() const { return mSurface; }
  // A pixel of the buffer, in device pixels, with its alpha taken out.
  IColor GetPixel(int x, int y) const;
  // Draws what is pending, then writes the buffer to a PNG file.
  bool WritePNG(const char* path);

protected:
  void DrawResize() override;
  bool BeginFrame() override;
  void PrepareRegion(const IRECT& r) override;
  void CompleteRegion(const IRECT& r) override;
  void EndFrame(const IRECTList& areas) override;
  bool LoadAPIFont(const char* fontID, const std::shared_ptr<const std::vector<unsigned char>>& data) override;

  // Platform: shows the redrawn areas of the buffer, in device pixels.
  virtual void PresentBuffer(const IRECTList& pixelAreas) { (void)pixelAreas; }
  void DestroyBuffer();

private:
  struct FontMetrics
  {
    double ascent = 0.8, descent = 0.2, height = 1.0; // per unit of font size (em)
  };
  cairo_font_face_t* GetFontFace(const char* fontID, FontMetrics& metrics);
  cairo_font_face_t* GetFallbackFont();
  // The em size of a text whose line (ascent plus descent) is size units tall.
  static double EmSize(const IText& text, const FontMetrics& m);
  IRECT TextBox(const IText& text, double width, double height, const IRECT& bounds) const;
  void SetSource(const IColor& color);

  cairo_surface_t* mSurface = nullptr;
  cairo_t* mContext = nullptr;
  std::map<std::string, cairo_font_face_t*> mFonts;
  std::map<std::string, FontMetrics> mFontMetrics;
  cairo_font_face_t* mFallbackFont = nullptr;
  FontMetrics mFallbackMetrics;
};
} // namespace igraphics
} // namespace iplug
