#pragma once
// The editor delegate of the graphics layer: it makes, lays out, owns and
// closes the graphics context through two functions the plug-in stores.
#include <functional>

#include "../IPlug/IPlugEditorDelegate.h"

namespace iplug
{
namespace igraphics
{
class IGraphics;
}

class IGEditorDelegate : public IEditorDelegate
{
public:
  explicit IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}
  ~IGEditorDelegate() override;

  igraphics::IGraphics* CreateGraphics() { return mCreateGraphicsHook ? mCreateGraphicsHook() : nullptr; }
  void LayoutUI(igraphics::IGraphics* pGraphics) { if (mLayoutHook) mLayoutHook(pGraphics); }
  igraphics::IGraphics* GetUI() { return mGraphics; }

protected:
  std::function<igraphics::IGraphics*()> mCreateGraphicsHook;
  std::function<void(igraphics::IGraphics*)> mLayoutHook;
  igraphics::IGraphics* mGraphics = nullptr;
};
} // namespace iplug
