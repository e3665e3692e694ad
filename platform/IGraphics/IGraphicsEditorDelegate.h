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

  // Makes the graphics context when there is none and opens its window in
  // pParent (null: off-screen); returns the window, or null.
  void* OpenWindow(void* pParent) override;
  // Closes the window and destroys the context made by OpenWindow. A call
  // made while a closing is under way returns at once.
  void CloseWindow() override;
  // Sends every current value to the controls, restores the size kept in
  // the editor data, then tells the context that the editor is complete.
  void OnUIOpen() override;
  // Hands the value to every control bound to the parameter.
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

  igraphics::IGraphics* CreateGraphics() { return mCreateGraphicsHook ? mCreateGraphicsHook() : nullptr; }
  void LayoutUI(igraphics::IGraphics* pGraphics) { if (mLayoutHook) mLayoutHook(pGraphics); }
  igraphics::IGraphics* GetUI() { return mGraphics; }

  // The context has a new size: rewrites the editor data (width, height in
  // editor units, draw scale) and tells the plug-in and host the window size.
  bool EditorResize();
  // Reads width, height and scale from startPos and resizes the context to
  // them when all three are there; returns the position after them, or -1.
  int UpdateData(const IByteChunk& data, int startPos);

protected:
  std::function<igraphics::IGraphics*()> mCreateGraphicsHook;
  std::function<void(igraphics::IGraphics*)> mLayoutHook;
  igraphics::IGraphics* mGraphics = nullptr;

private:
  bool mIGraphicsOwned = false;
  bool mClosing = false;
};
} // namespace iplug
