#pragma once
// The editor: the graphics context and the layout of its controls.

namespace iplug
{
class IGEditorDelegate;
namespace igraphics
{
class IGraphics;
}
} // namespace iplug

// Makes the editor's graphics context for the delegate; the caller owns it.
iplug::igraphics::IGraphics* MakeGraphics(iplug::IGEditorDelegate& dlg, int width, int height, int fps, float scale);
// Attaches the resize handle, the background, the font and the nineteen knobs.
void LayoutEditor(iplug::igraphics::IGraphics* pGraphics);
