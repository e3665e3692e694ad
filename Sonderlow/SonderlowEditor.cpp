#include "SonderlowEditor.h"

// Placeholder until the graphics layer exists: no editor opens.
iplug::igraphics::IGraphics* MakeGraphics(iplug::IGEditorDelegate&, int, int, int, float)
{
  return nullptr;
}

void LayoutEditor(iplug::igraphics::IGraphics*) {}
